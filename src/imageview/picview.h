#pragma once

#include "browser/baseview.h"
#include "navigator.h"
#include "rotationdial.h"

#include <QBasicTimer>
#include <QCursor>
#include <QEvent>
#include <QPointF>
#include <QRect>
#include <QSizeF>

#include <functional>

class Cropper;
class PicScene;
class QNativeGestureEvent;
class QTouchEvent;
class QScrollBar;
class TwundoCmd;

// The page of the Image View (id 2 of the view stack), created once by the
// main window on the image scene. It owns the zoom arithmetic: the scale of
// its transform and the picture's zoom ratios, which let a remembered zoom
// fill windows of other sizes alike. It maps the wheel to the configured
// action, applies the configured scroll-bar policy, re-applies the zoom when
// resized or shown again, hides the pointer in full-screen mode after a pause,
// and routes the mouse to the current tool or to the crop item.
//
// Zoom ratio: viewport width ÷ (picture width × scale), and the same for the
// height, each at most 1 (a picture smaller than the window counts as filling
// it). The scale is |m11| of the view transform; its sign holds the flip.
class PicView : public BaseView
{
    Q_OBJECT

public:
    // Bits of flags().
    enum Flag {
        Dragging = 1, // a tool drag runs
        AutoHide = 2, // the pointer hides after a pause (full-screen mode)
        Busy = 4,     // showing a state or running a drag step: mouse paths stay out
    };
    // The drag tool bits (ToolId::Move, Zoom, Rotate) are kept in the flags too.

    // Limits of the view scale: 7 % and 10 000 %.
    static constexpr double minScale = 0.07;
    static constexpr double maxScale = 100.0;
    // Pointer-hide delays, ms.
    static constexpr int hideDelayMs = 2000;
    static constexpr int slideshowHideDelayMs = 400;

    PicView(PicScene *scene, QWidget *parent);
    ~PicView() override;

    void setShown(bool shown) override;
    void setWindowMode(bool fullScreen, bool before) override;
    PicView *asPicView() override { return this; }
    // Re-reads the five view preferences and applies the scroll-bar policy.
    void loadPrefs() override;

    // Process-wide preference values read by loadPrefs.
    static int wheelAction() { return wheelCode; }
    static int shiftWheelAction() { return shiftWheelCode; }
    static int scrollBarsFullScreen() { return policyFull; }
    static int scrollBarsWindowed() { return policyWindowed; }
    static double maxInitialZoom() { return maxZoom; } // a scale factor
    // "Prefs/ShowNavigator".
    static bool isNavigatorOn() { return navigatorOn; }

    QPointF zoomRatios() const { return QPointF(zoomx, zoomy); }
    // Which scroll bars (x horizontal, y vertical; 1 showing, 0 not) the
    // viewport had for the ratios: the state records these with the ratios,
    // so that showing it again gives the viewport the same size. Bars that
    // come or go after a change of scale do so later, from the event loop.
    QPoint ratioScrollBars() const { return ratioBars; }
    void setZoomRatios(const QPointF &ratios);
    // Turns the ratios back into a scale for the viewport's size or the given one.
    void applyZoomRatios();
    void applyZoomRatios(const QSizeF &size);
    // Measures the ratios; extra (pixels) is added to the viewport's size.
    void updateZoomRatios(int extra);
    // Scales so that rect (scene units) fits the viewport and centres it;
    // limited: never above the maximum initial zoom.
    void fitToRect(const QRectF &rect, bool limited);
    // Scales so that rect's width (FitWidth), height (FitHeight) or both
    // (Fill: the picture covers the viewport) span the viewport, without the
    // margin of fitToRect, and centres it. A scroll bar that the running-past
    // side will need is taken off the viewport first, so the fitted side
    // still spans it once the bar shows; within the scale limits. kind: a ZoomKind.
    void fitSide(const QRectF &rect, int kind);
    // The scale fitSide gives: view pixels per scene unit, or 0 when there is
    // nothing to fit.
    double fitSideScale(const QRectF &rect, int kind) const;
    // Refused outside the scale limits. An absolute factor counts device
    // pixels per picture pixel: 1.0 is Actual Size on a screen of any factor.
    void scaleBy(double factor, bool relative);
    // Brings back a scale the view had (flips kept) and measures the ratios
    // for it: an undone zoom comes back at its scale even when the scroll
    // bars now differ from those its ratios were measured with.
    void setScale(double s);
    // The scene point at the viewport's exact middle (width / 2, height / 2),
    // and the scroll that brings a scene point there, to the nearest whole
    // view pixel. Read and applied with this one convention, a centre read
    // back puts the view exactly where it was.
    QPointF exactCenter() const;
    void centerExactlyOn(const QPointF &scenePoint);
    // Device pixels per view pixel of the screen the view is on (1, 1.25,
    // 1.5, 2...), and the view's scale in device pixels per picture pixel.
    double deviceRatio() const;
    double deviceScale() const;

    // The number of visible scroll bars; with widthWhenBoth, the vertical
    // bar's width (pixels) when both show, else 0.
    int scrollBarExtent(bool widthWhenBoth) const;

    int flags() const { return viewFlags; }
    void setFlags(int bits, bool on);
    void restartHideTimer(bool start);
    void updatePointerHiding();
    bool isHideTimerRunning() const { return hideTimer != 0; }
    int hideDelay() const { return hideDelayValue; }
    void setHideDelay(int ms) { hideDelayValue = ms; }

    // The crop item while the Crop tool is current, else null (set by the scene).
    void setCropper(Cropper *item) { cropper = item; }
    Cropper *activeCropper() const { return cropper; }

    // The key that starts a crop rectangle from the keyboard while the Crop
    // tool is current. Then, until Return keeps it or Escape drops it, the
    // arrow keys move it and Shift + arrows move its right and bottom edges,
    // by cropKeyStep view pixels, or one picture pixel with Ctrl.
    static constexpr int cropStartKey = Qt::Key_N;
    static constexpr int cropKeyStep = 10;

    // The picture changed under a running drag: its command is dropped, so
    // that no step made on one picture acts on another.
    void dropPendingCommand();
    bool hasPendingCommand() const { return pendingCmd != nullptr; }

    // The navigator shows (while the picture is larger than the view, from
    // a move or zoom of the view until Navigator::hideDelayMs after the last
    // one, or while it is dragged), where, and what it marks.
    bool isNavigatorShown() const { return navShown; }
    const Navigator &navigator() const { return nav; }
    // The view moved or zoomed: the navigator shows, or hides when the
    // picture no longer runs past the view.
    void viewMoved();

    // Touch and touchpad gestures. Two fingers on a touch screen zoom about
    // their centre and follow it; once they have turned by more than
    // pinchTurnThreshold degrees they turn the picture too, as the Rotate
    // tool does. Three or more fingers swiped across the view by more than
    // swipeDistance view pixels (mostly sideways) step to the next picture
    // (fingers moving left) or the previous one. One finger acts as the
    // mouse's left button. The touchpad's zoom, rotate and swipe gestures of
    // the window system do the same. A gesture that zooms makes one "Zoom"
    // undo step and one that turns one "Rotation" step, at its end, as the
    // Zoom and Rotate tools' drags do.
    static constexpr double pinchTurnThreshold = 10;
    static constexpr double swipeDistance = 80;
    // Zooms by factor (relative) keeping the scene point under pos (viewport
    // pixels) where it is; refused outside the scale limits.
    void zoomAbout(const QPointF &pos, double factor);

    // A line drawn across the middle of the view, over whatever it shows:
    // why the picture asked for is not on show. Empty: none.
    void setNotice(const QString &text);
    QString notice() const { return noticeText; }

    // The info overlay: a line in the bottom-left corner naming the picture,
    // its place in the folder, its size and the zoom, read afresh at each
    // paint so that it follows every zoom and step. Off by default.
    void setInfoShown(bool on);
    bool isInfoShown() const { return infoShown; }
    // The overlay's line as it would be drawn now; empty while it is off or
    // nothing is on show.
    QString infoText() const;

    // Moves the system pointer to a global position where the window system
    // lets a program move it (canMovePointer). Tests replace it to see where
    // the pointer is sent.
    static std::function<void(const QPoint &)> movePointer;
    // False on Wayland, where the pointer is the user's alone: a request
    // there moves nothing and only prints a warning.
    static bool canMovePointer();
    // False on Wayland too, where only the window system gives a window the
    // keyboard (a request prints a warning).
    static bool canActivateWindows();

protected:
    bool event(QEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void timerEvent(QTimerEvent *event) override;
    void drawForeground(QPainter *painter, const QRectF &rect) override;
    // A scroll moves the painted pixels, the lines drawn over the picture
    // with them: with one on show the viewport is drawn again.
    void scrollContentsBy(int dx, int dy) override;
    void showEvent(QShowEvent *event) override;

private:
    PicScene *picScene() const;
    bool isBusy() const { return viewFlags & Busy; }
    bool isAutoHiding() const { return viewFlags & AutoHide; }
    void applyScrollBarPolicy(int policy);
    QPoint visibleScrollBars() const;
    static double scaleOf(const QTransform &transform);
    // The window went to a screen of another factor.
    void screenChanged();
    void restoreActualSize();
    // One line of text on a dark band over the view: in the bottom-left
    // corner (the picture's information) or across the middle (why no
    // picture is shown).
    void drawBand(QPainter *painter, const QString &text, bool inCorner);

    // Cropping from the keyboard: whether the key belongs to it now (then it
    // goes to the view even where a command has it), and doing what it says.
    bool isCropKey(const QKeyEvent *event) const;
    bool cropKey(const QKeyEvent *event);

    // Tool drags of the Move, Zoom and Rotate tools.
    void beginDrag(QMouseEvent *event);
    void dragStep(QMouseEvent *event);
    void endDrag();
    // Gestures: touch points and the window system's touchpad gestures.
    bool touch(QTouchEvent *event);
    bool nativeGesture(QNativeGestureEvent *event, const QPointF &viewportPos);
    // Opens the zoom and the rotation steps a gesture may make, and pushes
    // those that changed something (a step that changed nothing is dropped).
    void openGestureSteps();
    void closeGestureSteps();
    // One finger as the mouse's left button.
    void sendTouchMouse(QEvent::Type type, const QPointF &pos);
    enum class Touching { None, Mouse, Pinch, Swipe };
    Touching touching = Touching::None;
    QPointF touchMousePos;
    QPointF pinchCentre;      // viewport pixels, at the last step
    QPointF pinchAnchor;      // the scene point under the fingers' centre at the start
    double pinchDistance = 0; // between the first two fingers, at the last step
    double pinchAngle = 0;    // their line's angle, degrees, at the last step
    double pinchTurned = 0;   // degrees turned since the gesture began
    bool pinchTurning = false;
    QPointF swipeStart; // the fingers' centre when the swipe began
    QPointF swipeLast;
    TwundoCmd *gestureZoom = nullptr;
    TwundoCmd *gestureTurn = nullptr;
    double gestureScale = 0;    // the scale when the steps opened
    double gestureRotation = 0; // the rotation then, degrees
    bool nativeOpen = false;    // a touchpad gesture runs

    // Scrolls a bar by delta view pixels, or not at all when the whole step
    // does not fit.
    static void scrollBarBy(QScrollBar *bar, double delta);

    static inline int policyFull = 0;     // Qt::ScrollBarPolicy in full-screen mode
    static inline int policyWindowed = 0; // Qt::ScrollBarPolicy in windowed mode
    static inline int wheelCode = 8;      // wheel action without modifiers
    static inline int shiftWheelCode = 16;
    static inline double maxZoom = 1.25;
    static inline bool navigatorOn = true;
    Navigator nav {this};
    bool navShown = false;
    bool navDragging = false;
    QBasicTimer navTimer;
    void navigatorDrag(const QPointF &pos);

    RotationDial dial; // angles of a Rotate drag
    // The zoom or rotation command opened at the press of a drag (owned here
    // until it is pushed at the release).
    TwundoCmd *pendingCmd = nullptr;
    QSizeF windowedSize {-1, -1}; // viewport size when full screen was entered
    // The zoom ratios (and their scroll bars) when full screen was entered,
    // given back on leaving unless the zoom was changed meanwhile: sizes of
    // other shapes on the way rewrite the ratios.
    QPointF windowedRatios {0, 0};
    QPoint windowedRatioBars {0, 0};
    int zoomChanges = 0; // zoom set, scaled or fitted (not by resizing)
    int zoomChangesAtEntering = -1;
    double zoomx = 0;
    double zoomy = 0;
    QPoint ratioBars {0, 0};
    QPointF dragOrigin {0, 0}; // view position of the scene rectangle's centre at a drag's press
    QPointF lastPos {0, 0};    // mouse position at the press or the last drag step
    Cropper *cropper = nullptr;
    QPoint cropPressPos; // view position of the last press handed to the cropper
    int barCount = 0;    // visible scroll bars at the last resize
    int viewFlags = 0;
    int hideTimer = 0;
    int hideDelayValue = hideDelayMs;
    QRect hiddenRect; // viewport rectangle when the view was last hidden
    QString noticeText;
    bool infoShown = false;
    // The factor the view was last drawn at, and whether the window's screen
    // changes are followed yet.
    double shownRatio = 0;
    bool screenWatched = false;
    // Actual Size is to be given back after the next resize of the widget
    // from keptSize (the one a move to another screen brings), unless the
    // zoom changes before it; keptCentre is the scene point to centre it on.
    bool keepActualSize = false;
    int keptAtChanges = 0;
    QSize keptSize;
    QPointF keptCentre;
};
