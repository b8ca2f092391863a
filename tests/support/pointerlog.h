#pragma once

#include "imageview/picview.h"

#include <QCursor>
#include <QList>
#include <QPoint>

#include <functional>

// While alive, the program's requests to move the system pointer are recorded
// (global positions). The pointer stays where it is, as on window systems that
// do not let a program move it, or, with Follow, goes there as on X11. The
// full-screen tool bar and the crop tool send such requests.
class PointerLog
{
public:
    enum Mode { Stay, Follow };

    explicit PointerLog(Mode mode = Stay)
        : previous(PicView::movePointer)
    {
        PicView::movePointer = [this, mode](const QPoint &global) {
            requests.append(global);
            if (mode == Follow)
                QCursor::setPos(global);
        };
    }
    ~PointerLog() { PicView::movePointer = previous; }
    PointerLog(const PointerLog &) = delete;
    PointerLog &operator=(const PointerLog &) = delete;

    QList<QPoint> requests;

private:
    std::function<void(const QPoint &)> previous;
};
