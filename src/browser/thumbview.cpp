/*
 * The grid's view: it gives the thumbnails the screen's pixel ratio, has the scene lay out its
 * cells on every resize, and keeps the central cell in place when the window mode changes.
 */
#include "thumbview.h"

#include "thumb.h"
#include "thumbscene.h"

#include <QScrollBar>

ThumbView::ThumbView(ThumbScene *scene, QWidget *parent)
    : BaseView(scene, parent)
{
    horizontalScrollBar()->setCursor(QCursor(Qt::ArrowCursor));
    verticalScrollBar()->setCursor(QCursor(Qt::ArrowCursor));
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Thumb::setDeviceRatio(devicePixelRatioF());
}

void ThumbView::setShown(bool shown)
{
    if (shown)
        Thumb::setDeviceRatio(viewport()->devicePixelRatioF());
    if (sceneBase && shown)
        sceneBase->setViewCursor(-1);
}

void ThumbView::setWindowMode(bool fullScreen, bool before)
{
    if (!sceneBase)
        return;
    // Called twice per switch: the first call notes the cell at the viewport's centre, the second
    // centres on it. If the centre falls between cells, itemAt gives null and nothing is centred.
    if (before) {
        BaseView::setWindowMode(fullScreen, true);
        const QRect area = viewport()->rect();
        anchor = itemAt((area.width() - 1) / 2, (area.height() - 1) / 2);
        return;
    }
    if (anchor)
        centerOn(anchor);
    BaseView::setWindowMode(fullScreen, false);
    sceneBase->setViewCursor(-1);
}

void ThumbView::resizeEvent(QResizeEvent *event)
{
    if (sceneBase)
        sceneBase->layoutItems();
    QGraphicsView::resizeEvent(event);
}
