#include "proxytoolbar.h"

ProxyToolBar::ProxyToolBar(QWidget *view, int viewCurrent, QGraphicsItem *parent)
    : QGraphicsProxyWidget(parent)
    , view(view)
    , viewCurrent(viewCurrent != 0)
{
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

void ProxyToolBar::setActive(bool on)
{
    active = on;
}

bool ProxyToolBar::mouseMoved(const QPoint &viewPos)
{
    Q_UNUSED(viewPos)
    return false;
}

bool ProxyToolBar::isCursorOverBar() const
{
    return false;
}
