#include "picview.h"

#include "app/mainactions.h"
#include "app/proxytoolbar.h"
#include "base/appglobals.h"
#include "base/settingskeys.h"
#include "cropper.h"
#include "pic.h"
#include "picscene.h"
#include "toolids.h"
#include "twundocmd.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QTimerEvent>
#include <QTouchEvent>
#include <QUndoStack>
#include <QWheelEvent>
#include <QWindow>

#include <cmath>

namespace {
bool onWayland()
{
    // "wayland", "wayland-egl", "wayland-xcomposite-glx"...
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}
} // namespace

std::function<void(const QPoint &)> PicView::movePointer = [](const QPoint &global) {
    if (canMovePointer())
        QCursor::setPos(global);
};

bool PicView::canMovePointer()
{
    return !onWayland();
}

bool PicView::canActivateWindows()
{
    return !onWayland();
}

namespace {
// Wheel: eighths of a degree per factor-1.1 step of the zoom (two notches).
constexpr double wheelZoomBase = 1.1;
constexpr double wheelZoomDelta = 240.0;
// Wheel: degrees turned per notch.
constexpr double wheelRotationStep = 3.0;
// Wheel: scroll steps are the bar's maximum / 20, within [1, 24] (pixels).
constexpr int scrollDivisor = 20;
constexpr int minScrollStep = 1;
constexpr int maxScrollStep = 24;
// Margin (pixels) the fit leaves free within the viewport.
constexpr int fitMargin = 4;
// Context menu kind of the Image View.
constexpr int imageContextMenu = 1;
// Zoom drags: presses this close to the picture's centre (Manhattan length,
// view pixels) do not zoom.
constexpr double zoomDragDeadZone = 4;
// Rotate drags: presses this close to the centre never turn the picture.
constexpr double rotateDragDeadZone = 40;

Qt::ScrollBarPolicy toPolicy(int value)
{
    switch (value) {
    case Qt::ScrollBarAlwaysOff:
    case Qt::ScrollBarAlwaysOn:
        return Qt::ScrollBarPolicy(value);
    default:
        return Qt::ScrollBarAsNeeded;
    }
}
} // namespace

PicView::PicView(PicScene *scene, QWidget *parent)
    : BaseView(scene, parent)
{
    horizontalScrollBar()->setCursor(QCursor(Qt::ArrowCursor));
    verticalScrollBar()->setCursor(QCursor(Qt::ArrowCursor));
    viewport()->setMouseTracking(true);
    viewport()->setAttribute(Qt::WA_AcceptTouchEvents);
    loadPrefs();
}

PicView::~PicView()
{
    delete pendingCmd; // a drag that never ended
    delete gestureZoom;
    delete gestureTurn;
}

PicScene *PicView::picScene() const
{
    return sceneBase ? sceneBase->asPicScene() : nullptr;
}

double PicView::scaleOf(const QTransform &transform)
{
    return std::abs(transform.m11());
}

double PicView::deviceRatio() const
{
    const double ratio = viewport()->devicePixelRatioF();
    return ratio > 0 && std::isfinite(ratio) ? ratio : 1.0;
}

double PicView::deviceScale() const
{
    return scaleOf(transform()) * deviceRatio();
}

void PicView::showEvent(QShowEvent *event)
{
    BaseView::showEvent(event);
    if (shownRatio == 0)
        shownRatio = deviceRatio();
    QWindow *handle = window()->windowHandle();
    if (!screenWatched && handle) {
        screenWatched = true;
        connect(handle, &QWindow::screenChanged, this, &PicView::screenChanged);
    }
}

void PicView::screenChanged()
{
    const double ratio = deviceRatio();
    if (ratio == shownRatio)
        return;
    // Actual Size stays one picture pixel per device pixel; any other zoom
    // keeps filling the window as it did. The X11 platform keeps the
    // window's size in device pixels, so its size in view pixels changes
    // with the resize that follows the move: Actual Size is given back
    // after that resize too.
    const bool actualSize = std::abs(scaleOf(transform()) * shownRatio - 1) < 1e-9;
    shownRatio = ratio;
    PicScene *scene = picScene();
    keepActualSize = actualSize && scene && !scene->isPictureEmpty();
    if (keepActualSize) {
        keptCentre = exactCenter();
        keptAtChanges = zoomChanges;
        keptSize = size();
        restoreActualSize();
    }
    viewport()->update();
}

void PicView::restoreActualSize()
{
    setScale(1.0 / deviceRatio());
    centerExactlyOn(keptCentre);
    if (PicScene *scene = picScene())
        scene->zoomRecorded();
}

void PicView::loadPrefs()
{
    policyFull = Keys::ScrollBarsFull.read();
    policyWindowed = Keys::ScrollBarsWin.read();
    wheelCode = Keys::WheelAction.read();
    shiftWheelCode = Keys::ShiftWheelAction.read();
    // A stored maximum that is no positive number would fit pictures at scale 0.
    const double percent = Keys::MaxInitialZoom.read();
    maxZoom = percent > 0 && std::isfinite(percent) ? percent / 100.0
                                                    : Keys::MaxInitialZoom.fallback / 100.0;
    navigatorOn = Keys::ShowNavigator.read();
    if (!navigatorOn && navShown) {
        navShown = false;
        navTimer.stop();
        viewport()->update();
    }
    applyScrollBarPolicy(windowMode() == FullScreen ? policyFull : policyWindowed);
}

void PicView::applyScrollBarPolicy(int policy)
{
    setVerticalScrollBarPolicy(toPolicy(policy));
    setHorizontalScrollBarPolicy(toPolicy(policy));
}

void PicView::setZoomRatios(const QPointF &ratios)
{
    // Ratios that are no numbers (a damaged store) count as never shown.
    const auto usable = [](double r) { return std::isfinite(r) && r > 0 ? r : 0.0; };
    ++zoomChanges;
    zoomx = usable(ratios.x());
    zoomy = usable(ratios.y());
    ratioBars = visibleScrollBars();
    applyZoomRatios();
}

void PicView::applyZoomRatios()
{
    applyZoomRatios(QSizeF(viewport()->size()));
}

void PicView::applyZoomRatios(const QSizeF &size)
{
    PicScene *scene = picScene();
    if (!scene)
        return;
    const QSizeF content = scene->contentRect().size();
    if (!(content.width() > 0 && content.height() > 0 && size.width() > 0 && size.height() > 0)
        || zoomx == 0 || zoomy == 0)
        return;
    const double s = qMin(size.width() / (content.width() * zoomx),
                          size.height() / (content.height() * zoomy));
    const double current = scaleOf(transform());
    if (!(s > 0 && std::isfinite(s) && current > 0 && std::isfinite(current)))
        return;
    // Back to magnitude 1 with the flip signs kept, then the new scale.
    scale(1 / current, 1 / current);
    scale(s, s);
}

void PicView::updateZoomRatios(int extra)
{
    // Every change of scale ends here.
    viewMoved();
    PicScene *scene = picScene();
    if (!scene)
        return;
    const QSizeF content = scene->contentRect().size();
    double vw = viewport()->width();
    double vh = viewport()->height();
    if (!(content.width() > 0 && content.height() > 0 && vw > 0 && vh > 0))
        return;
    vw += extra;
    vh += extra;
    const double s = scaleOf(transform());
    if (!(s > 0 && std::isfinite(s)))
        return;
    zoomx = vw / (s * content.width());
    zoomy = vh / (s * content.height());
    // extra stands for both bars, which are about to go away.
    ratioBars = extra != 0 ? QPoint(0, 0) : visibleScrollBars();
    // A picture smaller than the window counts as filling it.
    if (zoomx > 1 && zoomy > 1)
        zoomx = zoomy = qMin(zoomx, zoomy);
    else if (zoomx > 1)
        zoomx = 1;
    else if (zoomy > 1)
        zoomy = 1;
}

QPoint PicView::visibleScrollBars() const
{
    return QPoint(horizontalScrollBar()->isVisibleTo(this) ? 1 : 0,
                  verticalScrollBar()->isVisibleTo(this) ? 1 : 0);
}

QPointF PicView::exactCenter() const
{
    const QPointF middle(viewport()->width() / 2.0, viewport()->height() / 2.0);
    return viewportTransform().inverted().map(middle);
}

void PicView::centerExactlyOn(const QPointF &scenePoint)
{
    const QPointF middle(viewport()->width() / 2.0, viewport()->height() / 2.0);
    const QPointF off = viewportTransform().map(scenePoint) - middle;
    // A bar without a range is a direction in which the scene fits and Qt
    // centres it by itself. Rounding, not truncating, makes a centre read
    // back from any scroll position bring back that same position.
    QScrollBar *bars[] = {horizontalScrollBar(), verticalScrollBar()};
    const double offsets[] = {off.x(), off.y()};
    for (int i = 0; i < 2; ++i) {
        if (bars[i]->maximum() > bars[i]->minimum())
            bars[i]->setValue(bars[i]->value() + qRound(offsets[i]));
    }
}

int PicView::scrollBarExtent(bool widthWhenBoth) const
{
    const QPoint bars = visibleScrollBars();
    const int n = bars.x() + bars.y();
    if (!widthWhenBoth)
        return n;
    return n == 2 ? verticalScrollBar()->width() : 0;
}

void PicView::fitToRect(const QRectF &rect, bool limited)
{
    const QRectF unit = transform().mapRect(QRectF(0, 0, 1, 1));
    if (!(unit.width() > 0 && unit.height() > 0))
        return;
    ++zoomChanges;
    scale(1 / unit.width(), 1 / unit.height()); // magnitude 1, flip signs kept

    double availableWidth = viewport()->width() - fitMargin;
    double availableHeight = viewport()->height() - fitMargin;
    if (!(availableWidth > 0 && availableHeight > 0))
        return;
    // Both bars showing now go away once the picture fits.
    const int extent = scrollBarExtent(true);
    availableWidth += extent;
    availableHeight += extent;

    const QRectF mapped = transform().mapRect(rect);
    if (!(mapped.width() > 0 && mapped.height() > 0))
        return;
    double s = qMin(availableWidth / mapped.width(), availableHeight / mapped.height());
    // The limit is a zoom on the screen's device pixels, as Actual Size is.
    const double limit = maxZoom / deviceRatio();
    if (limited && s > limit)
        s = limit;
    scale(s, s);
    centerOn(rect.x() + rect.width() * 0.5, rect.y() + rect.height() * 0.5);
    updateZoomRatios(extent);
}

double PicView::fitSideScale(const QRectF &rect, int kind) const
{
    const QRectF unit = transform().mapRect(QRectF(0, 0, 1, 1));
    const double current = scaleOf(transform());
    if (!(unit.width() > 0 && current > 0))
        return 0;
    // The rectangle at scale 1 (a turn is in the scene already).
    const QSizeF size = transform().mapRect(rect).size() / current;
    if (!(size.width() > 0 && size.height() > 0))
        return 0;
    // The whole area the bars and the viewport share, and each bar's
    // thickness where it comes and goes with the picture's size.
    const QPoint bars = visibleScrollBars();
    const double barV = verticalScrollBar()->sizeHint().width();
    const double barH = horizontalScrollBar()->sizeHint().height();
    const bool vNeeded = verticalScrollBarPolicy() == Qt::ScrollBarAsNeeded;
    const bool hNeeded = horizontalScrollBarPolicy() == Qt::ScrollBarAsNeeded;
    const double fullW
            = viewport()->width() + (vNeeded && bars.y() ? verticalScrollBar()->width() : 0);
    const double fullH
            = viewport()->height() + (hNeeded && bars.x() ? horizontalScrollBar()->height() : 0);
    if (!(fullW > 0 && fullH > 0))
        return 0;
    bool byWidth = kind == ZoomKind::FitWidth;
    if (kind == ZoomKind::Fill)
        byWidth = fullW / size.width() >= fullH / size.height();
    const double full = byWidth ? fullW : fullH;
    const double along = byWidth ? size.width() : size.height();
    const double otherFull = byWidth ? fullH : fullW;
    const double other = byWidth ? size.height() : size.width();
    const bool barComes = byWidth ? vNeeded : hNeeded;
    const double bar = byWidth ? barV : barH;
    double s = full / along;
    // Half a pixel of tolerance: a side that spans the view to the rounding
    // brings no bar.
    if (barComes && other * s > otherFull + 0.5) {
        s = (full - bar) / along;
        // Without the bar's room the other side no longer runs past: no bar
        // comes, and that side spans the view exactly.
        if (other * s <= otherFull + 0.5)
            s = otherFull / other;
    }
    // A thin strip would otherwise be enlarged beyond the zoom limits.
    return qBound(minScale, s, maxScale);
}

void PicView::fitSide(const QRectF &rect, int kind)
{
    const double s = fitSideScale(rect, kind);
    if (!(s > 0 && std::isfinite(s)))
        return;
    ++zoomChanges;
    const double current = scaleOf(transform());
    scale(1 / current, 1 / current);
    scale(s, s);
    centerOn(rect.center());
    updateZoomRatios(0);
}

void PicView::scaleBy(double factor, bool relative)
{
    if (!scene())
        return;
    QTransform next = transform();
    next.scale(factor, factor);
    const double width = next.mapRect(QRectF(0, 0, 1, 1)).width();
    if (!(width >= minScale && width <= maxScale))
        return;
    ++zoomChanges;
    if (relative) {
        scale(factor, factor);
    } else {
        const double current = scaleOf(transform());
        if (!(current > 0))
            return;
        scale(1 / current, 1 / current);
        const double s = factor / deviceRatio();
        scale(s, s);
    }
    updateZoomRatios(0);
}

void PicView::setScale(double s)
{
    const double current = scaleOf(transform());
    if (!scene() || !(s > 0 && std::isfinite(s) && current > 0))
        return;
    scale(1 / current, 1 / current);
    scale(s, s);
    updateZoomRatios(0);
}

void PicView::wheelEvent(QWheelEvent *event)
{
    event->accept(); // never passed on: the view does not scroll by itself
    const int delta = event->angleDelta().y();
    // A turn of the horizontal wheel only (or a zero report) carries no direction.
    if (delta == 0)
        return;
    const Qt::KeyboardModifiers modifiers = QGuiApplication::keyboardModifiers();
    int action = 0;
    if (modifiers == Qt::NoModifier)
        action = wheelCode;
    else if (modifiers == Qt::ShiftModifier)
        action = shiftWheelCode;
    const int sign = delta < 0 ? 1 : -1; // +1: turned toward the user
    PicScene *scene = picScene();

    switch (action) {
    case WheelAction::NextPrevious:
        if (scene)
            scene->navigate(sign > 0 ? NavCode::Next : NavCode::Previous);
        break;
    case WheelAction::Zoom: {
        // Not an undo step, but remembered like any other zoom: the centre
        // it moves is remembered too, and one without the other would bring
        // the picture back at the old zoom around the new centre.
        const double before = scaleOf(transform());
        scaleBy(std::pow(wheelZoomBase, -delta / wheelZoomDelta), true);
        if (scene && scaleOf(transform()) != before)
            scene->zoomRecorded();
        break;
    }
    case WheelAction::Rotate:
        if (scene)
            scene->setRotation(wheelRotationStep * sign, false);
        break;
    case WheelAction::ScrollVertically:
    case WheelAction::ScrollHorizontally: {
        QScrollBar *bar = action == WheelAction::ScrollVertically ? verticalScrollBar()
                                                                  : horizontalScrollBar();
        const int step = qBound(minScrollStep, bar->maximum() / scrollDivisor, maxScrollStep);
        bar->setValue(bar->value() + sign * step);
        break;
    }
    default:
        break;
    }
}

void PicView::resizeEvent(QResizeEvent *event)
{
    if (scene() && windowMode() != Switching) {
        const int n = scrollBarExtent(false);
        if (n != barCount) {
            // Scroll bars came or went after a change of scale: the scale
            // stays, and the ratios are measured again for the viewport as
            // it is now, so that a later fit to another size (full screen,
            // showing the page again) starts from the scale on show.
            barCount = n;
            if (zoomx != 0)
                updateZoomRatios(0);
        } else if (zoomx != 0) {
            applyZoomRatios(QSizeF(viewport()->size()));
        }
    }
    BaseView::resizeEvent(event);
    // Scroll bars that come or go resize only the viewport; the move's own
    // resize changes the widget.
    if (keepActualSize && size() != keptSize) {
        keepActualSize = false;
        if (zoomChanges == keptAtChanges && scene())
            restoreActualSize();
    }
}

void PicView::setWindowMode(bool fullScreen, bool before)
{
    if (!scene())
        return;
    if (before) {
        BaseView::setWindowMode(fullScreen, true);
        if (fullScreen) {
            windowedSize = QSizeF(viewport()->size());
            windowedRatios = QPointF(zoomx, zoomy);
            windowedRatioBars = ratioBars;
            zoomChangesAtEntering = zoomChanges;
        }
        if ((viewFlags & Dragging) && !isBusy())
            endDrag();
        return;
    }
    if (policyFull != policyWindowed)
        applyScrollBarPolicy(fullScreen ? policyFull : policyWindowed);
    if (fullScreen) {
        applyZoomRatios();
    } else {
        if (zoomChanges == zoomChangesAtEntering && windowedRatios.x() > 0) {
            zoomx = windowedRatios.x();
            zoomy = windowedRatios.y();
            ratioBars = windowedRatioBars;
        }
        zoomChangesAtEntering = -1;
        applyZoomRatios(windowedSize);
    }
    BaseView::setWindowMode(fullScreen, false);
    updatePointerHiding();
}

void PicView::setShown(bool shown)
{
    if (shown) {
        updatePointerHiding();
        if (hiddenRect.isNull() || viewport()->size() != hiddenRect.size())
            applyZoomRatios(QSizeF(viewport()->size()));
        if (proxy)
            proxy->setViewCurrent(true);
    } else {
        hiddenRect = QRect(0, 0, viewport()->width(), viewport()->height());
        if (proxy)
            proxy->setViewCurrent(false);
    }
}

namespace {
// Arrow keys as view directions; (0, 0) for any other key.
QPoint arrowDirection(int key)
{
    switch (key) {
    case Qt::Key_Left:
        return QPoint(-1, 0);
    case Qt::Key_Right:
        return QPoint(1, 0);
    case Qt::Key_Up:
        return QPoint(0, -1);
    case Qt::Key_Down:
        return QPoint(0, 1);
    default:
        return QPoint(0, 0);
    }
}
} // namespace

bool PicView::isCropKey(const QKeyEvent *event) const
{
    if (!cropper || cropper->mode() != Cropper::Editing)
        return false;
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    const int key = event->key();
    if (key == cropStartKey)
        return mods == Qt::NoModifier;
    if (!cropper->isKeyEditing())
        return false;
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape)
        return mods == Qt::NoModifier;
    return arrowDirection(key) != QPoint(0, 0)
           && (mods & ~(Qt::ShiftModifier | Qt::ControlModifier)) == 0;
}

bool PicView::cropKey(const QKeyEvent *event)
{
    if (!isCropKey(event))
        return false;
    const int key = event->key();
    if (key == cropStartKey) {
        // The part of the scene the viewport shows, about its exact middle.
        const double s = scaleOf(transform());
        if (s <= 0)
            return false;
        QRectF visible(QPointF(0, 0), QSizeF(viewport()->size()) / s);
        visible.moveCenter(exactCenter());
        return cropper->keyStart(visible.center(), visible);
    }
    if (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter) {
        cropper->keyFinish(key != Qt::Key_Escape);
        return true;
    }
    // A step of cropKeyStep view pixels in scene units, or one scene unit (a
    // picture pixel) with Ctrl. A move follows the arrow on screen, through
    // the flips of the view's transform; Shift + Right and Down always make
    // the rectangle wider and taller.
    const QPoint direction = arrowDirection(key);
    const QTransform t = transform();
    const double s = scaleOf(t);
    const double unit
            = (event->modifiers() & Qt::ControlModifier) || s <= 0 ? 1.0 : cropKeyStep / s;
    const double dx = direction.x() * unit;
    const double dy = direction.y() * unit;
    const bool resizing = event->modifiers() & Qt::ShiftModifier;
    const bool changed = resizing
                                 ? cropper->keyResize(dx, dy)
                                 : cropper->keyMove(t.m11() < 0 ? -dx : dx, t.m22() < 0 ? -dy : dy);
    if (changed) {
        // The edge that moved stays in sight when the picture is larger than
        // the view: the bottom-right corner of a resize, the leading edge of
        // a move (on screen, so through the flips).
        const QRectF r = cropper->cropRect();
        const QPointF screenMiddle = mapFromScene(r.center());
        const QRectF onScreen = mapFromScene(r).boundingRect();
        QPointF lead = screenMiddle;
        if (resizing)
            lead = mapFromScene(r.bottomRight());
        else if (direction.x() != 0)
            lead.setX(direction.x() > 0 ? onScreen.right() : onScreen.left());
        else
            lead.setY(direction.y() > 0 ? onScreen.bottom() : onScreen.top());
        ensureVisible(QRectF(mapToScene(lead.toPoint()), QSizeF(1, 1) / s),
                      cropKeyStep * 2,
                      cropKeyStep * 2);
    }
    return true;
}

bool PicView::event(QEvent *event)
{ // A touchpad gesture sent to the view rather than its viewport.
    if (event->type() == QEvent::NativeGesture && scene()) {
        auto *gesture = static_cast<QNativeGestureEvent *>(event);
        if (nativeGesture(gesture, viewport()->mapFrom(this, gesture->localPos().toPoint()))) {
            event->accept();
            return true;
        }
    }
    // Taken before the window's commands see it: while a rectangle is edited
    // from the keyboard, the arrows, Return and Escape are the crop's.
    if (event->type() == QEvent::ShortcutOverride && isCropKey(static_cast<QKeyEvent *>(event))) {
        event->accept();
        return true;
    }
    return BaseView::event(event);
}

void PicView::keyPressEvent(QKeyEvent *event)
{
    if (cropKey(event)) {
        event->accept();
        return;
    }
    BaseView::keyPressEvent(event);
}

void PicView::mousePressEvent(QMouseEvent *event)
{
    if (!scene()) {
        BaseView::mousePressEvent(event);
        return;
    }
    if (!isBusy() && isAutoHiding())
        restartHideTimer(false); // the pointer shows and stays while a button is down
    if (event->button() == Qt::RightButton) {
        if (AppGlobals::mainActions)
            AppGlobals::mainActions->execContextMenu(event->globalPos(), imageContextMenu);
        return;
    }
    if (proxy && proxy->isCursorOverBar()) {
        BaseView::mousePressEvent(event);
        return;
    }
    // The navigator takes a press on it before any tool.
    if (event->button() == Qt::LeftButton && navShown && !isBusy()
        && nav.frame().contains(event->pos())) {
        navDragging = true;
        navTimer.stop();
        navigatorDrag(event->localPos());
        return;
    }
    if (event->button() != Qt::LeftButton) {
        BaseView::mousePressEvent(event);
        return;
    }
    PicScene *scene = picScene();
    if (!scene)
        return;
    scene->picture()->setAnimationRunning(false);
    if (!isBusy() && (viewFlags & ToolId::DragTools)) {
        beginDrag(event);
        return;
    }
    if (cropper) {
        // A press outside the picture is pulled to its edge; the pointer follows.
        QPointF p = mapToScene(event->pos());
        cropPressPos = event->pos();
        if (cropper->mousePress(p)) {
            cropPressPos = mapFromScene(p);
            movePointer(viewport()->mapToGlobal(cropPressPos));
        }
        return;
    }
    BaseView::mousePressEvent(event);
}

void PicView::mouseMoveEvent(QMouseEvent *event)
{
    if (!scene()) {
        BaseView::mouseMoveEvent(event);
        return;
    }
    if (!picScene())
        return;
    if (navDragging) {
        navigatorDrag(event->localPos());
        return;
    }
    if (!isBusy() && (viewFlags & Dragging)) {
        dragStep(event);
        return;
    }
    // A press that moves less than the drag threshold is still a click.
    if (cropper
        && !(cropper->awaitsDrag()
             && (event->pos() - cropPressPos).manhattanLength()
                        < QApplication::startDragDistance()))
        cropper->mouseMove(mapToScene(event->pos()));
    if (event->buttons() != Qt::NoButton) {
        BaseView::mouseMoveEvent(event);
        return;
    }
    if (proxy && proxy->mouseMoved(event->pos()))
        updatePointerHiding();
    else if (!isBusy() && isAutoHiding())
        restartHideTimer(true);
    BaseView::mouseMoveEvent(event);
}

void PicView::mouseReleaseEvent(QMouseEvent *event)
{
    if (navDragging && event->button() == Qt::LeftButton) {
        navDragging = false;
        viewMoved(); // stays for the delay from here
        // The view's centre is remembered like any move of the view.
        return;
    }
    bool dragEnded = false;
    if (scene() && !isBusy()) {
        if (isAutoHiding() && !hideTimer)
            hideTimer = startTimer(hideDelayValue);
        if ((viewFlags & Dragging) && event->button() == Qt::LeftButton) {
            endDrag();
            dragEnded = true;
        }
    }
    if (!dragEnded && cropper)
        cropper->mouseRelease();
    BaseView::mouseReleaseEvent(event);
    if (PicScene *scene = picScene())
        scene->picture()->setAnimationRunning(true);
}

void PicView::beginDrag(QMouseEvent *event)
{
    // A press while a drag still runs (its release never came) ends it first.
    if (viewFlags & Dragging)
        endDrag();
    PicScene *scene = picScene();
    const QRectF area = sceneRect();
    dragOrigin
            = QPointF(mapFromScene(area.x() + area.width() * 0.5, area.y() + area.height() * 0.5));
    lastPos = event->localPos();
    viewFlags |= Dragging;
    if (viewFlags & ToolId::Zoom) {
        // Captures the zoom ratios before the drag.
        pendingCmd = new TwundoCmd(scene, TwundoCmd::Zoom, TwundoCmd::ZoomDragParam);
    } else if (viewFlags & ToolId::Rotate) {
        dial.begin(dragOrigin, lastPos);
        pendingCmd = new TwundoCmd(scene, TwundoCmd::Rotation, TwundoCmd::RotateDragParam);
    } else if (viewFlags & ToolId::Move) {
        scene->setViewCursor(Qt::ClosedHandCursor);
    }
}

void PicView::dragStep(QMouseEvent *event)
{
    const QPointF p = event->localPos();
    const double m0 = (lastPos - dragOrigin).manhattanLength();
    const double m1 = (p - dragOrigin).manhattanLength();
    if (viewFlags & ToolId::Zoom) {
        // Away from the centre zooms in, toward it zooms out, by the ratio
        // of the distances.
        if (m0 != m1 && m0 > zoomDragDeadZone) {
            setFlags(Busy, true);
            scaleBy((m1 - m0) / m0 + 1, true);
            setFlags(Busy, false);
        }
        lastPos = p;
    } else if (viewFlags & ToolId::Rotate) {
        const double degrees = dial.step(p);
        // lastPos stays the press point: a drag begun near the centre never turns.
        if (m0 > rotateDragDeadZone && m1 > rotateDragDeadZone) {
            setFlags(Busy, true);
            if (PicScene *scene = picScene())
                scene->setRotation(degrees, false);
            setFlags(Busy, false);
        }
    } else if (viewFlags & ToolId::Move) {
        // The picture follows the pointer: the bars move the other way.
        scrollBarBy(horizontalScrollBar(), lastPos.x() - p.x());
        scrollBarBy(verticalScrollBar(), lastPos.y() - p.y());
        lastPos = p;
    }
}

void PicView::scrollBarBy(QScrollBar *bar, double delta)
{
    if (delta == 0)
        return;
    const int v = int(bar->value() + delta);
    if (v < bar->minimum() || v > bar->maximum())
        return; // no partial step
    bar->setValue(v);
}

void PicView::endDrag()
{
    viewFlags &= ~Dragging;
    PicScene *scene = picScene();
    if ((viewFlags & ToolId::Move) && !isBusy() && scene)
        scene->setViewCursor(Qt::OpenHandCursor);
    // A Move drag opened no command; a Zoom or Rotate drag makes one step.
    TwundoCmd *step = pendingCmd;
    pendingCmd = nullptr;
    if (!step)
        return;
    const bool zoomed = step->id() == TwundoCmd::Zoom;
    // Its first redo records the zoom ratios or the rotation reached.
    if (AppGlobals::undoStack)
        AppGlobals::undoStack->push(step);
    else
        delete step;
    if (zoomed && scene)
        scene->zoomRecorded();
}

void PicView::dropPendingCommand()
{
    delete pendingCmd;
    pendingCmd = nullptr;
    // A gesture running across the change makes no step either; its fingers
    // go on acting on the new picture.
    delete gestureZoom;
    gestureZoom = nullptr;
    delete gestureTurn;
    gestureTurn = nullptr;
    if (touching == Touching::Pinch || nativeOpen)
        openGestureSteps();
}

void PicView::zoomAbout(const QPointF &pos, double factor)
{
    const QPointF anchor = viewportTransform().inverted().map(pos);
    const double before = scaleOf(transform());
    scaleBy(factor, true);
    if (scaleOf(transform()) == before)
        return;
    const QPointF off = viewportTransform().map(anchor) - pos;
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() + qRound(off.x()));
    verticalScrollBar()->setValue(verticalScrollBar()->value() + qRound(off.y()));
}

void PicView::openGestureSteps()
{
    PicScene *scene = picScene();
    if (!scene || scene->isPictureEmpty())
        return;
    if (!gestureZoom) {
        gestureZoom = new TwundoCmd(scene, TwundoCmd::Zoom, TwundoCmd::ZoomDragParam);
        gestureScale = scaleOf(transform());
    }
    if (!gestureTurn) {
        gestureTurn = new TwundoCmd(scene, TwundoCmd::Rotation, TwundoCmd::RotateDragParam);
        gestureRotation = scene->rotation();
    }
}

void PicView::closeGestureSteps()
{
    PicScene *scene = picScene();
    TwundoCmd *zoomStep = gestureZoom;
    TwundoCmd *turnStep = gestureTurn;
    gestureZoom = nullptr;
    gestureTurn = nullptr;
    const bool zoomed = zoomStep && scene && scaleOf(transform()) != gestureScale;
    const bool turned = turnStep && scene && scene->rotation() != gestureRotation;
    // Their first redo records the zoom or the rotation reached.
    if (zoomed && AppGlobals::undoStack) {
        AppGlobals::undoStack->push(zoomStep);
        scene->zoomRecorded();
    } else {
        delete zoomStep;
        if (zoomed)
            scene->zoomRecorded();
    }
    if (turned && AppGlobals::undoStack)
        AppGlobals::undoStack->push(turnStep);
    else
        delete turnStep;
}

void PicView::sendTouchMouse(QEvent::Type type, const QPointF &pos)
{
    touchMousePos = pos;
    const Qt::MouseButtons held
            = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    const QPointF global = viewport()->mapToGlobal(QPoint(0, 0)) + pos;
    QMouseEvent mouse(type,
                      pos,
                      window()->mapFromGlobal(global.toPoint()),
                      global,
                      Qt::LeftButton,
                      held,
                      QGuiApplication::keyboardModifiers(),
                      Qt::MouseEventSynthesizedByApplication);
    switch (type) {
    case QEvent::MouseButtonPress:
        mousePressEvent(&mouse);
        break;
    case QEvent::MouseMove:
        mouseMoveEvent(&mouse);
        break;
    default:
        mouseReleaseEvent(&mouse);
        break;
    }
}

namespace {
// The points of a touch event still on the screen.
QList<QTouchEvent::TouchPoint> pointsDown(const QTouchEvent *event)
{
    QList<QTouchEvent::TouchPoint> down;
    for (const QTouchEvent::TouchPoint &p : event->touchPoints()) {
        if (p.state() != Qt::TouchPointReleased)
            down.append(p);
    }
    return down;
}

QPointF centreOf(const QList<QTouchEvent::TouchPoint> &points)
{
    QPointF sum;
    for (const QTouchEvent::TouchPoint &p : points)
        sum += p.pos();
    return points.isEmpty() ? sum : sum / points.size();
}
} // namespace

bool PicView::touch(QTouchEvent *event)
{
    PicScene *scene = picScene();
    const QList<QTouchEvent::TouchPoint> down = pointsDown(event);
    const bool ending = event->type() == QEvent::TouchEnd || event->type() == QEvent::TouchCancel
                        || down.isEmpty();
    if (!scene || isBusy()) {
        if (ending)
            touching = Touching::None;
        return true;
    }
    // More fingers turn a one-finger press into a pinch, and a pinch into a swipe.
    if (!ending && down.size() >= 2 && touching == Touching::Mouse)
        sendTouchMouse(QEvent::MouseButtonRelease, touchMousePos);
    if (!ending && down.size() >= 3 && touching != Touching::Swipe) {
        if (touching == Touching::Pinch)
            closeGestureSteps();
        touching = Touching::Swipe;
        swipeStart = swipeLast = centreOf(down);
        return true;
    }
    if (!ending && down.size() == 2 && touching != Touching::Pinch && touching != Touching::Swipe) {
        touching = Touching::Pinch;
        const QLineF line(down.at(0).pos(), down.at(1).pos());
        pinchCentre = centreOf(down);
        pinchDistance = line.length();
        pinchAngle = line.angle();
        pinchTurned = 0;
        pinchTurning = false;
        pinchAnchor = viewportTransform().inverted().map(pinchCentre);
        openGestureSteps();
        return true;
    }
    switch (touching) {
    case Touching::None:
        if (!ending && down.size() == 1) {
            touching = Touching::Mouse;
            sendTouchMouse(QEvent::MouseButtonPress, down.first().pos());
        }
        break;
    case Touching::Mouse:
        if (ending) {
            sendTouchMouse(QEvent::MouseButtonRelease, touchMousePos);
            touching = Touching::None;
        } else if (down.first().pos() != touchMousePos) {
            sendTouchMouse(QEvent::MouseMove, down.first().pos());
        }
        break;
    case Touching::Pinch:
        if (ending || down.size() < 2) {
            closeGestureSteps();
            // The finger left on the screen does nothing until all are lifted.
            touching = ending ? Touching::None : Touching::Pinch;
            if (!ending)
                pinchDistance = 0;
            break;
        }
        {
            const QLineF line(down.at(0).pos(), down.at(1).pos());
            const QPointF centre = centreOf(down);
            if (pinchDistance == 0) {
                openGestureSteps(); // a second finger down again: a new gesture
                pinchAnchor = viewportTransform().inverted().map(centre);
                pinchAngle = line.angle();
                pinchTurned = 0;
                pinchTurning = false;
            }
            if (pinchDistance > 0 && line.length() > 0) {
                setFlags(Busy, true);
                // The scene point first under the fingers' centre follows
                // it, wherever the picture has room to move.
                scaleBy(line.length() / pinchDistance, true);
                // QLineF angles run counter-clockwise on screen.
                double turn = pinchAngle - line.angle();
                turn = std::remainder(turn, 360.0);
                pinchTurned += turn;
                if (!pinchTurning && std::abs(pinchTurned) > pinchTurnThreshold) {
                    pinchTurning = true;
                    turn = pinchTurned; // the turn made below the threshold too
                }
                if (pinchTurning)
                    scene->setRotation(turn, false);
                const QPointF off = viewportTransform().map(pinchAnchor) - centre;
                horizontalScrollBar()->setValue(horizontalScrollBar()->value() + qRound(off.x()));
                verticalScrollBar()->setValue(verticalScrollBar()->value() + qRound(off.y()));
                // A turn moves the picture in the scene: the fingers hold
                // the point now under them.
                if (pinchTurning)
                    pinchAnchor = viewportTransform().inverted().map(centre);
                setFlags(Busy, false);
            }
            pinchCentre = centre;
            pinchDistance = line.length();
            pinchAngle = line.angle();
        }
        break;
    case Touching::Swipe:
        if (!ending) {
            swipeLast = centreOf(down);
            break;
        }
        {
            touching = Touching::None;
            const QPointF moved = swipeLast - swipeStart;
            if (std::abs(moved.x()) > swipeDistance
                && std::abs(moved.x()) > 2 * std::abs(moved.y()))
                scene->navigate(moved.x() < 0 ? NavCode::Next : NavCode::Previous);
        }
        break;
    }
    return true;
}

bool PicView::nativeGesture(QNativeGestureEvent *event, const QPointF &viewportPos)
{
    PicScene *scene = picScene();
    if (!scene || isBusy())
        return true;
    switch (event->gestureType()) {
    case Qt::BeginNativeGesture:
        if (nativeOpen)
            closeGestureSteps();
        nativeOpen = true;
        openGestureSteps();
        break;
    case Qt::EndNativeGesture:
        closeGestureSteps();
        nativeOpen = false;
        break;
    case Qt::ZoomNativeGesture:
        // The value is the change of scale since the last event (0.1: 10 % larger).
        if (!nativeOpen) {
            nativeOpen = true;
            openGestureSteps();
        }
        if (event->value() > -1 && std::isfinite(event->value()))
            zoomAbout(viewportPos, 1 + event->value());
        break;
    case Qt::RotateNativeGesture:
        // Degrees since the last event, counter-clockwise as the window
        // systems report them; the scene turns clockwise.
        if (!nativeOpen) {
            nativeOpen = true;
            openGestureSteps();
        }
        if (std::isfinite(event->value()))
            scene->setRotation(-event->value(), false);
        break;
    case Qt::SwipeNativeGesture: {
        // The direction the fingers went, in degrees: 180 left, 0 right.
        const double angle = std::remainder(event->value(), 360.0);
        if (std::abs(std::abs(angle) - 180) < 45)
            scene->navigate(NavCode::Next);
        else if (std::abs(angle) < 45)
            scene->navigate(NavCode::Previous);
        break;
    }
    default:
        return false;
    }
    return true;
}

bool PicView::viewportEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
        if (scene()) {
            event->accept();
            return touch(static_cast<QTouchEvent *>(event));
        }
        break;
    case QEvent::NativeGesture:
        if (scene()) {
            auto *gesture = static_cast<QNativeGestureEvent *>(event);
            if (nativeGesture(gesture, gesture->localPos())) {
                event->accept();
                return true;
            }
        }
        break;
    default:
        break;
    }
    return BaseView::viewportEvent(event);
}

void PicView::setFlags(int bits, bool on)
{
    const bool wasBusy = isBusy();
    if (on)
        viewFlags |= bits;
    else
        viewFlags &= ~bits;
    if (wasBusy && !isBusy())
        viewMoved();
    if ((bits & ToolId::DragTools) && scene() && !isBusy() && isAutoHiding())
        restartHideTimer(true);
    if (hideTimer && bits == AutoHide && !on) {
        killTimer(hideTimer);
        hideTimer = 0;
    }
}

void PicView::restartHideTimer(bool start)
{
    if (hideTimer) {
        killTimer(hideTimer);
        hideTimer = 0;
    }
    if (PicScene *scene = picScene())
        scene->setViewCursor(CursorCode::Current);
    if (start)
        hideTimer = startTimer(hideDelayValue);
}

void PicView::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == navTimer.timerId()) {
        navTimer.stop();
        navShown = false;
        viewport()->update();
        return;
    }
    if (hideTimer == 0 || event->timerId() != hideTimer) {
        BaseView::timerEvent(event);
        return;
    }
    killTimer(hideTimer);
    hideTimer = 0;
    if (cursor().shape() != Qt::BlankCursor) {
        if (PicScene *scene = picScene())
            scene->setViewCursor(CursorCode::Blank);
    }
}

void PicView::setNotice(const QString &text)
{
    if (text == noticeText)
        return;
    noticeText = text;
    viewport()->update();
}

void PicView::setInfoShown(bool on)
{
    if (on == infoShown)
        return;
    infoShown = on;
    viewport()->update();
}

QString PicView::infoText() const
{
    const PicScene *scene = picScene();
    if (!infoShown || !scene)
        return QString();
    return scene->info().line();
}

void PicView::scrollContentsBy(int dx, int dy)
{
    BaseView::scrollContentsBy(dx, dy);
    if (infoShown || !noticeText.isEmpty() || navShown)
        viewport()->update();
    viewMoved();
}

void PicView::viewMoved()
{
    // While a state is applied the view passes through scales and scrolls
    // that are not the user's; the one it settles on counts (setFlags).
    if (!navigatorOn || isBusy())
        return;
    if (!nav.isNeeded()) {
        if (navShown) {
            navShown = false;
            navTimer.stop();
            viewport()->update();
        }
        return;
    }
    if (!navShown)
        viewport()->update();
    navShown = true;
    if (!navDragging)
        navTimer.start(Navigator::hideDelayMs, this);
}

void PicView::navigatorDrag(const QPointF &pos)
{
    const QRect at = nav.frame();
    if (at.isEmpty())
        return;
    // The part on show follows the pointer, kept within the overview.
    const QPointF inside(qBound<double>(at.left(), pos.x(), at.right() + 1),
                         qBound<double>(at.top(), pos.y(), at.bottom() + 1));
    centerExactlyOn(nav.scenePointAt(inside));
    viewport()->update();
}

void PicView::drawBand(QPainter *painter, const QString &text, bool inCorner)
{
    // In the viewport's own pixels, so zoom, turn and flip leave the line
    // alone; the font and the margins grow with the screen's factor.
    painter->save();
    painter->resetTransform();
    const QRect port = viewport()->rect();
    const QFontMetrics metrics(font());
    const int margin = metrics.height() / 2;
    const QString line
            = metrics.elidedText(text, Qt::ElideMiddle, qMax(0, port.width() - 4 * margin));
    QRect band(0, 0, metrics.horizontalAdvance(line) + 2 * margin, metrics.height() + margin);
    // The corner is the bottom-left one: full screen's sliding tool bar
    // comes in at the top.
    if (inCorner)
        band.moveBottomLeft(QPoint(margin, port.height() - 1 - margin));
    else
        band.moveCenter(port.center());
    // White on a dark, half-clear band: legible on light and dark pictures.
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(QColor(0, 0, 0, 160));
    painter->drawRoundedRect(band, margin / 2.0, margin / 2.0);
    painter->setFont(font());
    painter->setPen(Qt::white);
    painter->drawText(band, Qt::AlignCenter, line);
    painter->restore();
}

void PicView::drawForeground(QPainter *painter, const QRectF &rect)
{
    BaseView::drawForeground(painter, rect);
    if (navShown && navigatorOn && nav.isNeeded())
        nav.paint(painter);
    const QString info = infoText();
    if (!info.isEmpty())
        drawBand(painter, info, true);
    if (!noticeText.isEmpty())
        drawBand(painter, noticeText, false);
}

void PicView::updatePointerHiding()
{
    const bool overBar = proxy && proxy->isCursorOverBar();
    const bool wanted = windowMode() == FullScreen && !overBar;
    const bool active = isAutoHiding() && !isBusy() && scene();
    if (wanted != active) {
        setFlags(AutoHide, wanted);
        restartHideTimer(wanted);
    } else if (PicScene *scene = picScene()) {
        scene->setViewCursor(CursorCode::Current);
    }
    if (overBar)
        setCursor(QCursor(Qt::ArrowCursor));
}
