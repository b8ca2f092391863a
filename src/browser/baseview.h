#pragma once

#include <QGraphicsView>

class BaseScene;
class PicView;
class ProxyToolBar;
class ThumbView;

// What the image view and the browser view share: one page of the view stack
// showing its scene on black, and the operations the view stack calls when the
// page becomes current or the window changes between windowed and full screen.
class BaseView : public QGraphicsView
{
    Q_OBJECT

public:
    // Process-wide window mode.
    enum WindowMode { Switching = 0, FullScreen = 1, Windowed = 2 };
    static int windowMode() { return mode; }
    static void setWindowModeValue(int value) { mode = value; }

    BaseView(BaseScene *scene, QWidget *parent);

    BaseScene *baseScene() const { return sceneBase; }
    ProxyToolBar *toolBarProxy() const { return proxy; }
    void setToolBarProxy(ProxyToolBar *toolBar) { proxy = toolBar; }

    // The page stops being (false) or becomes (true) the current page.
    virtual void setShown(bool shown) = 0;
    // Called with before = true ahead of a switch and before = false after it.
    virtual void setWindowMode(bool fullScreen, bool before);
    virtual PicView *asPicView() { return nullptr; }
    virtual ThumbView *asThumbView() { return nullptr; }
    virtual void loadPrefs() { }

protected:
    // Drags and drops belong to the main window.
    void dragEnterEvent(QDragEnterEvent *event) override;

    BaseScene *sceneBase;
    ProxyToolBar *proxy = nullptr; // not owned

private:
    static inline int mode = Windowed;
};
