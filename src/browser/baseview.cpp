/*
 * Sets up a page that paints its scene smoothly on black, and carries the shared window mode
 * through Switching to its final value.
 */
#include "baseview.h"

#include "app/proxytoolbar.h"
#include "basescene.h"

#include <QDragEnterEvent>

BaseView::BaseView(BaseScene *scene, QWidget *parent)
    : QGraphicsView(scene, parent)
    , sceneBase(scene)
{
    setBackgroundBrush(QBrush(Qt::black, Qt::SolidPattern));
    setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing
                   | QPainter::SmoothPixmapTransform);
    setResizeAnchor(QGraphicsView::AnchorViewCenter);
    setFrameShape(QFrame::NoFrame);
}

void BaseView::setWindowMode(bool fullScreen, bool before)
{
    if (before) {
        mode = Switching;
        return;
    }
    // The tool bar learns of the new state after the switch; the call ahead of it has returned
    // above.
    if (proxy)
        proxy->setWindowFullScreen(fullScreen);
    mode = fullScreen ? FullScreen : Windowed;
}

void BaseView::dragEnterEvent(QDragEnterEvent *event)
{
    event->ignore();
}
