#include "cropper.h"

#include "base/prompts.h"
#include "base/settingskeys.h"
#include "picscene.h"
#include "picview.h"
#include "toolids.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {
// Handle rectangles are handleSize wide, drawn 8 pixels on screen.
constexpr double handlePixels = 8.0;
// Points this close (scene units) count as not moved.
constexpr double samePointTolerance = 1e-12;

struct HandleKind
{
    int flags;
    Qt::CursorShape cursor;
};

// Per handle index: the edges it drags and the cursor over it.
constexpr HandleKind handleKinds[Cropper::handleCount] = {
        {Cropper::Top | Cropper::Left, Qt::SizeFDiagCursor},
        {Cropper::Top | Cropper::Right, Qt::SizeBDiagCursor},
        {Cropper::Bottom | Cropper::Right, Qt::SizeFDiagCursor},
        {Cropper::Bottom | Cropper::Left, Qt::SizeBDiagCursor},
        {Cropper::Top, Qt::SizeVerCursor},
        {Cropper::Right, Qt::SizeHorCursor},
        {Cropper::Bottom, Qt::SizeVerCursor},
        {Cropper::Left, Qt::SizeHorCursor},
};

bool hasHorizontal(int flags)
{
    return flags & (Cropper::Left | Cropper::Right);
}

bool hasVertical(int flags)
{
    return flags & (Cropper::Top | Cropper::Bottom);
}

// The cursor code (a Qt::CursorShape or a CursorCode) for edge flags.
int cursorFor(int flags)
{
    switch (flags) {
    case Cropper::Top:
    case Cropper::Bottom:
        return Qt::SizeVerCursor;
    case Cropper::Left:
    case Cropper::Right:
        return Qt::SizeHorCursor;
    case Cropper::Top | Cropper::Left:
    case Cropper::Bottom | Cropper::Right:
        return Qt::SizeFDiagCursor;
    case Cropper::Top | Cropper::Right:
    case Cropper::Bottom | Cropper::Left:
        return Qt::SizeBDiagCursor;
    case Cropper::Inside:
        return CursorCode::SizeAll;
    default:
        return CursorCode::Crop;
    }
}
} // namespace

Cropper::Cropper(PicScene *scene)
    : picScene(scene)
{
    // Above the picture item, which the scene adds first.
    setZValue(1);
}

void Cropper::setBounds(const QRectF &rect)
{
    if (cropMode != NoCrop) {
        // The picture turns about its middle, so its rectangle grows or
        // shrinks by half the difference on each side.
        const QPointF shift((rect.width() - bounds.width()) * 0.5,
                            (rect.height() - bounds.height()) * 0.5);
        if (cropMode == Editing)
            crop.translate(shift);
        else
            offset += shift;
        prepareGeometryChange();
    }
    bounds = rect;
}

void Cropper::setMode(int newMode, QGraphicsItem *picture)
{
    if (!picScene || newMode == cropMode)
        return;
    if (newMode == Cropped && crop.isEmpty())
        newMode = NoCrop;
    prepareGeometryChange();
    cropMode = newMode;
    keyEditing = false;

    if (offset != QPointF(0, 0)) {
        if (picture)
            picture->moveBy(offset.x(), offset.y());
        if (cropMode == Editing)
            crop.translate(offset);
        offset = QPointF(0, 0);
    }
    if (cropMode == Editing && !crop.isEmpty() && !bounds.contains(crop)) {
        const double left = qBound(bounds.left(), crop.left(), bounds.right());
        const double right = qBound(bounds.left(), crop.right(), bounds.right());
        const double top = qBound(bounds.top(), crop.top(), bounds.bottom());
        const double bottom = qBound(bounds.top(), crop.bottom(), bounds.bottom());
        crop = QRectF(left, top, right - left, bottom - top);
    }
    if (cropMode != NoCrop) {
        picScene->setSceneRect(cropMode == Cropped ? crop : bounds);
        invalidateBounds();
    }
    setAcceptHoverEvents(cropMode == Editing);
}

void Cropper::setCrop(const QRectF &rect, QGraphicsItem *picture)
{
    crop = rect;
    keyEditing = false;
    if (cropMode == NoCrop) {
        if (rect.isEmpty())
            return;
        setMode(Cropped, picture);
        if (cropMode == NoCrop)
            return;
    }
    hover = crop.isEmpty() ? 0 : Outside;
    if (cropMode == Editing) {
        picScene->setViewCursor(CursorCode::Crop);
    } else if (crop.isEmpty()) {
        setMode(NoCrop, picture);
        picScene->setSceneRect(bounds);
    } else {
        picScene->setSceneRect(crop);
    }
    invalidateBounds();
}

QRectF Cropper::cropRect() const
{
    return crop.translated(offset);
}

void Cropper::setHandleScale(double s)
{
    // A view scale that is not a positive number leaves the handles as they are.
    if (s > 0 && std::isfinite(s))
        handleSize = handlePixels / s;
}

QRectF Cropper::handleRect(int index) const
{
    if (index < 0 || index >= handleCount)
        return QRectF();
    // Offset by half the size truncated to whole scene units: a handle
    // smaller than 2 units starts on the rectangle's edge.
    const int k = int(handleSize * 0.5);
    const double left = crop.left();
    const double top = crop.top();
    const double right = crop.right();
    const double bottom = crop.bottom();
    const double midX = left + crop.width() * 0.5;
    const double midY = top + crop.height() * 0.5;
    const QPointF topLeft[handleCount] = {
            {left - k, top - k},
            {right - k, top - k},
            {right - k, bottom - k},
            {left - k, bottom - k},
            {midX - k, top - k},
            {right - k, midY - k},
            {midX - k, bottom - k},
            {left - k, midY - k},
    };
    return QRectF(topLeft[index], QSizeF(handleSize, handleSize));
}

void Cropper::layoutHandles()
{
    for (int i = 0; i < handleCount; ++i)
        handles[i] = handleRect(i);
}

QPointF Cropper::clamped(const QPointF &p) const
{
    return QPointF(qBound(bounds.left(), p.x(), bounds.right()),
                   qBound(bounds.top(), p.y(), bounds.bottom()));
}

void Cropper::hoverMove(const QPointF &p)
{
    if (crop.isEmpty() || !picScene)
        return;
    // The handles as the rectangle is now, also when no paint has run since
    // it changed.
    layoutHandles();
    hover = 0;
    for (int i = 0; i < handleCount; ++i) {
        if (handles[i].contains(p)) {
            hover = handleKinds[i].flags;
            break;
        }
    }
    if (hover == 0)
        hover = crop.contains(p) ? Inside : Outside;
    picScene->setViewCursor(cursorFor(hover));
}

void Cropper::hoverLeaveEvent(QGraphicsSceneHoverEvent *event)
{
    Q_UNUSED(event)
    hover = Outside;
    if (picScene)
        picScene->setViewCursor(CursorCode::Crop);
}

bool Cropper::mousePress(QPointF &p)
{
    if (cropMode != Editing || !picScene)
        return false;
    keyEditing = false;
    bool wasClamped = false;
    switch (hover) {
    case Top:
    case Top | Right:
        anchor = crop.bottomLeft();
        break;
    case Bottom:
    case Right:
    case Bottom | Right:
        anchor = crop.topLeft();
        break;
    case Left:
    case Bottom | Left:
        anchor = crop.topRight();
        break;
    case Top | Left:
        anchor = crop.bottomRight();
        break;
    case Inside:
        anchor = p;
        break;
    default:
        // Outside, nothing, or no handle: a new rectangle, dragged by its
        // bottom-right corner. The rectangle there is given up only when
        // the pointer really moves (startNewRectangle): a click, or the
        // double click that opens the browser, leaves it as it was.
        awaitingDrag = true;
        hoverAtPress = hover;
        picScene->setViewCursor(Qt::SizeFDiagCursor);
        hover = Bottom | Right;
        if (!bounds.contains(p)) {
            p = clamped(p);
            wasClamped = true;
        }
        anchor = p;
        break;
    }
    moving = anchor;
    if (!hasHorizontal(hover))
        moving.setX(crop.right());
    if (!hasVertical(hover))
        moving.setY(crop.bottom());
    lastRect = crop;
    dragging = true;
    return wasClamped;
}

void Cropper::mouseMove(const QPointF &point)
{
    if (!picScene)
        return;
    if (!dragging) {
        hoverMove(point);
        return;
    }
    if (awaitingDrag)
        startNewRectangle();
    if (hover == Inside) {
        // Moving the rectangle: a step that would leave the picture is not
        // taken, but the next step is measured from here.
        const QRectF before = crop;
        crop.translate(point - anchor);
        if (!bounds.contains(crop))
            crop = before;
        else
            invalidateBounds();
        anchor = point;
        return;
    }

    const QPointF p = clamped(point);
    if (std::abs(p.x() - moving.x()) <= samePointTolerance
        && std::abs(p.y() - moving.y()) <= samePointTolerance)
        return;
    if (hasHorizontal(hover))
        moving.setX(p.x());
    if (hasVertical(hover))
        moving.setY(p.y());
    const QRectF r(anchor.x(), anchor.y(), moving.x() - anchor.x(), moving.y() - anchor.y());
    crop = r.normalized();

    // Crossing the anchor: the dragged corner becomes the one it now is.
    if ((r.height() > 0) != (lastRect.height() > 0) || (r.width() > 0) != (lastRect.width() > 0)) {
        lastRect = r;
        if (hasVertical(hover) && hasHorizontal(hover)) {
            hover = (moving.x() > anchor.x() ? Right : Left)
                    | (moving.y() > anchor.y() ? Bottom : Top);
            const bool forward = hover == (Top | Left) || hover == (Bottom | Right);
            picScene->setViewCursor(forward ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor);
        }
    }
    invalidateBounds();
}

void Cropper::startNewRectangle()
{
    awaitingDrag = false;
    if (!crop.isEmpty()) {
        crop = QRectF(0, 0, 0, 0);
        invalidateBounds();
    }
    moving = anchor;
    lastRect = crop;
}

void Cropper::mouseRelease()
{
    anchor = QPointF(0, 0);
    // Only the release of a press made here ends an edit (not, say, that of
    // another mouse button).
    if (!dragging)
        return;
    dragging = false;
    if (awaitingDrag) {
        // Pressed and released without a drag: nothing was edited.
        awaitingDrag = false;
        hover = hoverAtPress;
        picScene->setViewCursor(cursorFor(hover));
        return;
    }
    // A rectangle smaller than the minimum removes the crop.
    if (crop.width() < minimumSide || crop.height() < minimumSide) {
        reset();
        return;
    }
    showHintOnce();
}

void Cropper::showHintOnce()
{
    if (!Keys::HintCropTool.read())
        return;
    // The box belongs to the window, which the window system gives the
    // keyboard back to when it closes (a box of its own left the keyboard
    // with no window under Wayland, and the next key was lost); where the
    // program may, it asks for the keyboard back itself.
    QWidget *window = picScene->picView() ? picScene->picView()->window() : nullptr;
    Prompts::information(
            window,
            QCoreApplication::translate("Cropper", "Hint"),
            QCoreApplication::translate(
                    "Cropper",
                    "<span style='font-weight: normal'>To display only the cropped area, "
                    "select a different tool.<br/><br/>Reselect the Crop Tool to edit "
                    "further.</span>"));
    Keys::HintCropTool.write(false);
    if (window && PicView::canActivateWindows())
        window->activateWindow();
}

void Cropper::reset()
{
    keyEditing = false;
    if (hover == 0 || !picScene)
        return;
    crop = QRectF(0, 0, 0, 0);
    hover = 0;
    invalidateBounds();
    picScene->setViewCursor(CursorCode::Crop);
}

bool Cropper::keyStart(const QPointF &centre, const QRectF &visible)
{
    if (cropMode != Editing || !picScene || bounds.isEmpty())
        return false;
    const QRectF shown = visible.intersected(bounds);
    const QRectF area = shown.isEmpty() ? bounds : shown;
    const double w = qBound(keySide(bounds.width()), area.width() * 0.5, bounds.width());
    const double h = qBound(keySide(bounds.height()), area.height() * 0.5, bounds.height());
    // Whole scene units, so that the rectangle saves as it shows.
    const double left = std::round(qBound(bounds.left(), centre.x() - w * 0.5, bounds.right() - w));
    const double top = std::round(qBound(bounds.top(), centre.y() - h * 0.5, bounds.bottom() - h));
    crop = QRectF(left, top, std::round(w), std::round(h)).intersected(bounds);
    hover = Inside;
    keyEditing = true;
    awaitingDrag = false;
    dragging = false;
    invalidateBounds();
    return true;
}

bool Cropper::keyMove(double dx, double dy)
{
    if (!keyEditing)
        return false;
    // Moves as far as the picture's edge, keeping the size.
    const double left = qBound(bounds.left(), crop.left() + dx, bounds.right() - crop.width());
    const double top = qBound(bounds.top(), crop.top() + dy, bounds.bottom() - crop.height());
    if (left == crop.left() && top == crop.top())
        return false;
    crop.moveTo(left, top);
    invalidateBounds();
    return true;
}

bool Cropper::keyResize(double dx, double dy)
{
    if (!keyEditing)
        return false;
    const double w
            = qBound(keySide(bounds.width()), crop.width() + dx, bounds.right() - crop.left());
    const double h
            = qBound(keySide(bounds.height()), crop.height() + dy, bounds.bottom() - crop.top());
    if (w == crop.width() && h == crop.height())
        return false;
    crop.setSize(QSizeF(w, h));
    invalidateBounds();
    return true;
}

void Cropper::keyFinish(bool keep)
{
    if (!keyEditing)
        return;
    keyEditing = false;
    if (!keep || crop.width() < minimumSide || crop.height() < minimumSide) {
        reset();
        return;
    }
    showHintOnce();
}

QRectF Cropper::boundingRect() const
{
    return cropMode == NoCrop ? QRectF() : bounds;
}

void Cropper::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget)
{
    Q_UNUSED(option)
    Q_UNUSED(widget)
    if (cropMode == NoCrop || hover == 0 || crop.isEmpty() || !picScene)
        return;
    if (cropMode == Editing)
        painter->setOpacity(0.5);
    // Everything visible outside the crop rectangle: darkened while editing,
    // hidden once cropped.
    const QRectF visible = picScene->visibleRect();
    QPainterPath outside;
    outside.setFillRule(Qt::OddEvenFill);
    outside.addRect(visible);
    outside.addRect(crop);
    painter->fillPath(outside, QBrush(Qt::black, Qt::SolidPattern));
    if (cropMode != Editing)
        return;

    layoutHandles();
    painter->setOpacity(0.8);
    painter->setBrush(QBrush(Qt::lightGray, Qt::SolidPattern));
    // One view pixel at any zoom: as many device pixels as the screen's factor.
    const double ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    QPen outline(Qt::white, ratio > 1 ? ratio : 0);
    outline.setCosmetic(true);
    painter->setPen(outline);
    for (const QRectF &handle : handles)
        painter->drawEllipse(handle);
    // Handles that stick out of the picture are cut off at its edge.
    const QRectF withHandles = crop.adjusted(-handleSize, -handleSize, handleSize, handleSize);
    if (!bounds.contains(withHandles)) {
        painter->setOpacity(1.0);
        QPainterPath beyond;
        beyond.setFillRule(Qt::OddEvenFill);
        beyond.addRect(visible);
        beyond.addRect(bounds);
        painter->fillPath(beyond, QBrush(Qt::black, Qt::SolidPattern));
    }
}

void Cropper::invalidateBounds()
{
    if (picScene)
        picScene->invalidate(bounds, QGraphicsScene::AllLayers);
}
