#pragma once

#include <QGraphicsProxyWidget>

// The image scene's item for the tool bar that slides in at the top of the
// image view in full-screen mode. It is in use only while the image view is
// current and the window is in full screen.
class ProxyToolBar : public QGraphicsProxyWidget
{
    Q_OBJECT

public:
    ProxyToolBar(QWidget *view, int viewCurrent, QGraphicsItem *parent = nullptr);

    void setViewCurrent(bool current);
    void setWindowFullScreen(bool fullScreen);
    void setActive(bool on);

    // The pointer moved in the view; true when that makes the bar slide.
    bool mouseMoved(const QPoint &viewPos);
    bool isCursorOverBar() const;

private:
    QWidget *view;
    bool viewCurrent;
    bool windowFullScreen = false;
    bool active = false;
};
