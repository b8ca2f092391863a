#include "proxytoolbar.h"

#include "fstoolbar.h"
#include "imageview/picview.h"

#include <QAbstractScrollArea>
#include <QCursor>
#include <QEvent>
#include <QTimerEvent>

ProxyToolBar::ProxyToolBar(QWidget *view, int viewCurrent, QGraphicsItem *parent)
    : QGraphicsProxyWidget(parent)
    , view(view)
    , viewCurrent(viewCurrent != 0)
{
    if (view) {
        bar = new FSToolBar(view);
        bar->hide();
        view->installEventFilter(this);
    }
    setWidget(new FSToolBar(nullptr));
    setFlag(QGraphicsItem::ItemIgnoresTransformations);
    hide();
}

void ProxyToolBar::setViewCurrent(bool current)
{
    viewCurrent = current;
    setActive(viewCurrent && windowFullScreen);
}

void ProxyToolBar::setWindowFullScreen(bool fullScreen)
{
    windowFullScreen = fullScreen;
    setActive(viewCurrent && windowFullScreen);
}

// Right after the window goes full screen the view still has its windowed
// size; the full size arrives later from the event loop, so the geometry is
// taken again then (eventFilter), not only here.
void ProxyToolBar::layoutBar()
{
    if (!bar)
        return;
    const FSToolBar::Geometry g = bar->layout();
    edgeSign = g.edgeSign;
    barX = g.barX;
    hiddenY = g.hiddenY;
    shownY = g.shownY;
    triggerZone = g.triggerZone;
    barZone = g.barZone;
}

void ProxyToolBar::setActive(bool on)
{
    if (on == active || !bar || !view)
        return;
    if (on) {
        layoutBar();
        bar->move(barX, hiddenY); // just outside the view
        bar->show();
        bar->raise();
        active = true;
        QPoint pos;
        moveCursorForBar(true, pos);
    } else {
        active = false;
        stopSlide();
        bar->hide();
    }
}

bool ProxyToolBar::mouseMoved(const QPoint &viewPos)
{
    if (!active)
        return false;
    if (slideDir != -1) {
        // Shown or showing: it stays while the pointer is over its strip.
        if (barZone.contains(viewPos))
            return false;
        slideDir = -1;
    } else {
        // Hidden or hiding: only the top rows call it.
        if (!triggerZone.contains(viewPos))
            return false;
        slideDir = 1;
    }
    startSlide();
    return true;
}

void ProxyToolBar::moveCursorForBar(bool show, QPoint &pos)
{
    if (!active || !bar || !view)
        return;
    pos = view->mapFromGlobal(QCursor::pos());
    if (show == isCursorOverBar())
        return;
    if (show) {
        slideDir = 1;
        startSlide();
        // Onto the bar, also from the right of it.
        if (pos.x() < barX)
            pos.setX(barX + 100);
        else if (pos.x() >= barX + bar->width())
            pos.setX(barX + bar->width() - 100);
        pos.setY((barZone.top() + barZone.bottom()) / 2);
    } else {
        // The pointer goes below the bar; the bar slides up even where the
        // pointer cannot be moved and no mouse move follows.
        slideDir = -1;
        startSlide();
        pos.setY(barZone.bottom() + 20);
    }
    PicView::movePointer(view->mapToGlobal(pos));
}

bool ProxyToolBar::isCursorOverBar() const
{
    // A bar out of use is hidden wherever it was left: nothing is over it.
    if (!active || !bar || !view || !bar->isVisible())
        return false;
    return bar->geometry().contains(view->mapFromGlobal(QCursor::pos()));
}

void ProxyToolBar::startSlide()
{
    if (!slideTimerId)
        slideTimerId = startTimer(slideStepMs);
}

void ProxyToolBar::stopSlide()
{
    if (slideTimerId) {
        killTimer(slideTimerId);
        slideTimerId = 0;
    }
}

void ProxyToolBar::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != slideTimerId || !slideTimerId) {
        QGraphicsProxyWidget::timerEvent(event);
        return;
    }
    if (!bar) {
        stopSlide();
        return;
    }
    const int y = bar->y();
    if ((slideDir > 0 && y >= shownY) || (slideDir < 0 && y <= hiddenY) || slideDir == 0) {
        stopSlide();
        repaintUncovered(QRect());
        return;
    }
    // Never past the end: a bar of odd height still ends flush with the edge.
    const int next
            = slideDir > 0 ? qMin(y + slideStepPixels, shownY) : qMax(y - slideStepPixels, hiddenY);
    const QRect before = bar->geometry();
    bar->move(barX, next);
    repaintUncovered(before);
}

// At a fractional scale factor (1.25, 1.75, or Xvfb's 100 dpi) a step of the
// slide ends between device pixels, and the move's own repaint missed the
// row of the bar's edge it uncovered: the bar left stripes of itself behind.
// The view under the bar's old place, a pixel wider each way, is painted
// after each step, and the whole view once the slide ends (before null).
void ProxyToolBar::repaintUncovered(const QRect &before)
{
    auto *area = qobject_cast<QAbstractScrollArea *>(view.data());
    QWidget *port = area ? area->viewport() : nullptr;
    if (!port)
        return;
    if (before.isNull()) {
        port->update();
        return;
    }
    const QRect old(port->mapFrom(view, before.topLeft()), before.size());
    port->update(old.adjusted(-1, -1, 1, 1));
}

bool ProxyToolBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == view && event->type() == QEvent::Resize && active && bar) {
        layoutBar();
        bar->move(barX, qBound(hiddenY, bar->y(), shownY));
        // The pointer was sent onto the bar where it stood before; once the
        // view has its real size it is sent onto the bar again.
        if (slideDir > 0 && !isCursorOverBar()) {
            QPoint pos;
            moveCursorForBar(true, pos);
        }
    }
    return QGraphicsProxyWidget::eventFilter(watched, event);
}
