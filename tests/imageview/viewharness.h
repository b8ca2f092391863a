#pragma once

// What the image-view tests share: a real main window shown offscreen, its
// image scene and view, and a viewport of an exact size.

#include "app/mainwindow.h"
#include "app/viewids.h"
#include "app/viewstack.h"
#include "fixtures.h"
#include "imageview/picscene.h"
#include "imageview/picstate.h"
#include "imageview/picview.h"

#include <QCoreApplication>
#include <QtTest>

namespace ViewHarness {

// Shows the window and lets its zero-delay start-up step run (with an empty
// recent list the Open dialog is answered with Cancel by the prompt log).
inline bool start(MainWindow &window)
{
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return false;
    QCoreApplication::processEvents();
    return true;
}

inline PicScene *scene(MainWindow &window)
{
    return window.imageScene();
}

// The image page of the view stack, attached to its scene or not.
inline PicView *view(MainWindow &window)
{
    BaseView *page = window.views()->view(ViewId::Image);
    return page ? page->asPicView() : nullptr;
}

// Resizes the window until the image view widget (its viewport while no
// scroll bar shows) has the given size.
inline bool sizeView(MainWindow &window, const QSize &size)
{
    PicView *picView = view(window);
    for (int i = 0; i < 5 && picView->size() != size; ++i) {
        window.resize(window.size() + size - picView->size());
        QCoreApplication::processEvents();
    }
    return picView->size() == size;
}

// The shown picture most image-view tests start from: a gradient PNG of
// pictureSize written at path, the window shown, its image view sized to
// viewSize (when one is given) and the picture opened in it.
inline bool showPicture(MainWindow &window,
                        const QString &path,
                        const QSize &pictureSize,
                        const QSize &viewSize = QSize())
{
    if (!Fixtures::writePicture(path, pictureSize, "png") || !start(window))
        return false;
    if (viewSize.isValid() && !sizeView(window, viewSize))
        return false;
    window.openFile(path);
    return window.view() == ViewId::Image;
}

// Lets queued work run, such as the scroll bars showing or hiding after a
// change of range.
inline void settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// The record of the picture on show, without keeping a reference (the scene
// holds one for as long as the picture is shown).
inline PicState *shownState(PicScene *picScene)
{
    QString folder;
    PicState *state = picScene->currentState(folder);
    if (state)
        state->release();
    return state;
}

// A rectangle or point as text for failure messages, to 12 digits.
inline QString describe(const QRectF &r)
{
    return QStringLiteral("(%1, %2, %3 x %4)")
            .arg(r.x(), 0, 'g', 12)
            .arg(r.y(), 0, 'g', 12)
            .arg(r.width(), 0, 'g', 12)
            .arg(r.height(), 0, 'g', 12);
}

inline QString describe(const QPointF &p)
{
    return QStringLiteral("(%1, %2)").arg(p.x(), 0, 'g', 12).arg(p.y(), 0, 'g', 12);
}

inline double scaleOf(const PicView *picView)
{
    return std::abs(picView->transform().m11());
}

// Fuzzy comparison for view arithmetic, in the unit of the values compared.
inline bool near(double a, double b, double tolerance = 1e-9)
{
    return std::abs(a - b) <= tolerance;
}

} // namespace ViewHarness
