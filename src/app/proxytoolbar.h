#pragma once

#include "fstoolbar.h"

#include <QGraphicsProxyWidget>
#include <QPointer>
#include <QRect>

// The image scene's item for the tool bar that slides in at the top of the
// image view in full-screen mode. It owns the sliding: the bar (a child
// widget of the view, so the view owns it) waits just above the view's top
// edge, slides down 2 pixels every 10 ms when the pointer touches the top 8
// rows, and slides back up when the pointer leaves it. It is in use only
// while the image view is current and the window is in full screen; the
// bar is laid out again whenever it comes into use and whenever the view is
// resized while it is in use, so it stays centred on the view's real width.
class ProxyToolBar : public QGraphicsProxyWidget
{
    Q_OBJECT

public:
    ProxyToolBar(QWidget *view, int viewCurrent, QGraphicsItem *parent = nullptr);

    void setViewCurrent(bool current);
    void setWindowFullScreen(bool fullScreen);
    // Puts the bar in use (laid out, hidden above the edge, then called in
    // with the pointer onto it) or out of use (hidden).
    void setActive(bool on);
    bool inUse() const { return active; }

    // The pointer moved in the view (viewport pixels); true when that makes
    // the bar slide.
    bool mouseMoved(const QPoint &viewPos);
    // Slides the bar in (show) or out and sends the pointer onto it or below
    // it; pos gets the position asked for, in view pixels. The slide starts
    // whether or not the pointer can be moved (it cannot everywhere).
    void moveCursorForBar(bool show, QPoint &pos);
    // The pointer is over the bar while the bar is in use.
    bool isCursorOverBar() const;

    FSToolBar *slidingBar() const { return bar; }
    // +1 showing or shown, -1 hiding or hidden, 0 not slid yet.
    int slideDirection() const { return slideDir; }
    bool isSliding() const { return slideTimerId != 0; }
    QRect triggerRect() const { return triggerZone; }
    QRect barRect() const { return barZone; }

protected:
    void timerEvent(QTimerEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void layoutBar();
    void startSlide();
    void stopSlide();
    void repaintUncovered(const QRect &before);

    static constexpr int slideStepMs = 10;
    static constexpr int slideStepPixels = 2;

    QPointer<FSToolBar> bar; // the sliding bar, a child widget of the view
    QPointer<QWidget> view;  // the image view
    int slideTimerId = 0;
    bool viewCurrent;
    bool windowFullScreen = false;
    bool active = false;
    int slideDir = 0;
    int edgeSign = 0;
    int barX = 0;
    int hiddenY = 0;
    int shownY = 0;
    QRect triggerZone;
    QRect barZone;
};
