#include "cropper.h"

#include "picscene.h"
#include "toolids.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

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
        handleSize = 8.0 / s;
}

void Cropper::hoverMove(const QPointF &p)
{
    Q_UNUSED(p)
}

bool Cropper::mousePress(QPointF &p)
{
    Q_UNUSED(p)
    return false;
}

void Cropper::mouseMove(const QPointF &p)
{
    Q_UNUSED(p)
}

void Cropper::mouseRelease()
{
    anchor = QPointF(0, 0);
}

void Cropper::reset()
{
    if (hover == 0 || !picScene)
        return;
    crop = QRectF(0, 0, 0, 0);
    hover = 0;
    invalidateBounds();
    picScene->setViewCursor(CursorCode::Crop);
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
    QPainterPath outside;
    outside.setFillRule(Qt::OddEvenFill);
    outside.addRect(picScene->visibleRect());
    outside.addRect(crop);
    painter->fillPath(outside, QBrush(Qt::black, Qt::SolidPattern));
}

void Cropper::invalidateBounds()
{
    if (picScene)
        picScene->invalidate(bounds, QGraphicsScene::AllLayers);
}
