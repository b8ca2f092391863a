/*
 * Places, draws and hit-tests a small picture of the scene rectangle. Geometry is worked out
 * afresh from the view at each call; only the pixmap is kept between paints. Painting takes the
 * corner from frame(), has makeOverview() renew the pixmap if its inputs changed, then lays the
 * marked part over it. scenePointAt() runs the same mapping backwards, so pointer and drawing
 * agree.
 */
#include "navigator.h"

#include "base/backdrop.h"
#include "browser/basescene.h"
#include "cropper.h"
#include "pic.h"
#include "picscene.h"
#include "picview.h"

#include <QPainter>
#include <QScrollBar>

#include <cmath>

Navigator::Navigator(PicView *view)
    : view(view)
{ }

namespace {
PicScene *sceneOf(const PicView *view)
{
    // The cast is unchecked: the view's scene must be a BaseScene, or absent.
    BaseScene *base = view->scene() ? static_cast<BaseScene *>(view->scene()) : nullptr;
    return base ? base->asPicScene() : nullptr;
}

// The view's flips alone (its transform without the scale).
QTransform flipsOf(const PicView *view)
{
    // Only the signs count: a mirrored view at half scale has m11 = -0.5 and gives -1.
    const QTransform t = view->transform();
    return QTransform::fromScale(t.m11() < 0 ? -1 : 1, t.m22() < 0 ? -1 : 1);
}
} // namespace

bool Navigator::isNeeded() const
{
    const PicScene *scene = sceneOf(view);
    if (!scene || scene->isPictureEmpty())
        return false;
    const QScrollBar *h = view->horizontalScrollBar();
    const QScrollBar *v = view->verticalScrollBar();
    return h->maximum() > h->minimum() || v->maximum() > v->minimum();
}

QSize Navigator::overviewSize() const
{
    const QSizeF shown = flipsOf(view).mapRect(view->sceneRect()).size();
    const QSize port = view->viewport()->size();
    // The longer side is a quarter of the viewport's shorter one, at most maxSide: 1200 x 800
    // gives 160, 400 x 300 gives 75. Below 64 pixels it falls under 16 and there is no overview.
    const double side = qMin<double>(maxSide, qMin(port.width(), port.height()) / 4.0);
    if (!(shown.width() > 0 && shown.height() > 0 && side >= 16))
        return QSize();
    // A 4000 x 3000 scene at side 160 has k = 0.04 and becomes 160 x 120. The floor of 1 keeps a
    // very thin picture from rounding to an empty size.
    const double k = side / qMax(shown.width(), shown.height());
    return QSize(qMax(1, qRound(shown.width() * k)), qMax(1, qRound(shown.height() * k)));
}

QRect Navigator::frame() const
{
    const QSize size = overviewSize();
    if (size.isEmpty())
        return QRect();
    const QRect port = view->viewport()->rect();
    // QRect::right() is the last pixel inside, hence the + 1: in a viewport 800 wide, an overview
    // of 160 starts at 630 and ends at 789, leaving 10 pixels.
    const QRect corners[] = {
            QRect(QPoint(port.right() - margin - size.width() + 1,
                         port.bottom() - margin - size.height() + 1),
                  size),
            QRect(QPoint(port.right() - margin - size.width() + 1, margin), size),
            QRect(QPoint(margin, margin), size),
            QRect(QPoint(margin, port.bottom() - margin - size.height() + 1), size),
    };
    // The crop handles while the rectangle is edited, on screen with a
    // pixel's room around the frame.
    QVector<QRect> handles;
    const PicScene *scene = sceneOf(view);
    const Cropper *crop = view->activeCropper();
    if (scene && crop && crop->mode() == Cropper::Editing && !crop->cropRect().isEmpty()) {
        for (int i = 0; i < Cropper::handleCount; ++i)
            handles.append(view->mapFromScene(crop->handleRect(i)).boundingRect());
    }
    for (const QRect &corner : corners) {
        const QRect room = corner.adjusted(-2, -2, 2, 2);
        bool free = true;
        for (const QRect &handle : qAsConst(handles))
            free = free && !room.intersects(handle);
        if (free)
            return corner;
    }
    return QRect();
}

QTransform Navigator::sceneToOverview(const QRect &at) const
{
    const QTransform flips = flipsOf(view);
    const QRectF shown = flips.mapRect(view->sceneRect());
    const double k = at.width() / shown.width();
    // Qt applies the left factor first. A mirrored scene 0..4000 lands on -4000..0, the shift
    // brings it back to 0..4000, k = 0.04 makes it 0..160, and the last step moves it to the
    // frame.
    return flips * QTransform::fromTranslate(-shown.left(), -shown.top())
           * QTransform::fromScale(k, k) * QTransform::fromTranslate(at.left(), at.top());
}

QRectF Navigator::marked() const
{
    const QRect at = frame();
    if (at.isEmpty())
        return QRectF();
    const QPolygonF visible = view->mapToScene(view->viewport()->rect());
    // The viewport can reach past the scene where the picture is narrower than the view, so the
    // result is cut to the frame.
    return sceneToOverview(at).map(visible).boundingRect().intersected(QRectF(at));
}

QPointF Navigator::scenePointAt(const QPointF &pos) const
{
    const QRect at = frame();
    if (at.isEmpty())
        return QPointF();
    // A position outside the frame is not clamped and maps to a point beyond the scene rectangle.
    return sceneToOverview(at).inverted().map(pos);
}

void Navigator::makeOverview(const QSize &size)
{
    const PicScene *scene = sceneOf(view);
    const Pic *pic = scene ? scene->picture() : nullptr;
    if (!pic)
        return;
    const QPixmap &source = pic->picture();
    const QTransform flips = flipsOf(view);
    const QRectF area = view->sceneRect();
    const QTransform placed = pic->sceneTransform();
    // The cache key changes with the pixmap's pixels, so a new decode of the same picture renews
    // the overview too.
    if (!overview.isNull() && madeFrom == source.cacheKey() && madeWith == placed * flips
        && madeFor == area && madeSize == size && madeBackdrop == Backdrop::mode())
        return;
    const double ratio = view->deviceRatio();
    QPixmap made(size * ratio);
    made.setDevicePixelRatio(ratio);
    made.fill(Qt::black);
    QPainter painter(&made);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // A large picture is first brought near the overview's size, roughly:
    // smoothing then samples enough of it.
    const QRectF item = pic->boundingRect();
    QPixmap small = source;
    // For an overview 160 wide, a 6000 x 4000 source is first cut to 640 x 427; smaller sources
    // are used as they are.
    const int near = 4 * qMax(size.width(), size.height());
    if (qMax(source.width(), source.height()) > near)
        small = source.scaled(QSize(near, near), Qt::KeepAspectRatio, Qt::FastTransformation);
    painter.setTransform(placed * sceneToOverview(QRect(QPoint(0, 0), size)));
    painter.setClipRect(area);
    if (source.hasAlphaChannel())
        Backdrop::paint(&painter, item);
    painter.drawPixmap(item, small, QRectF(small.rect()));
    painter.end();
    overview = made;
    madeFrom = source.cacheKey();
    madeWith = placed * flips;
    madeFor = area;
    madeSize = size;
    madeBackdrop = Backdrop::mode();
}

void Navigator::paint(QPainter *painter)
{
    const QRect at = frame();
    if (at.isEmpty())
        return;
    makeOverview(at.size());
    if (overview.isNull())
        return;
    painter->save();
    // The frame is in viewport pixels, so the painter's own transform must not apply; restore()
    // brings it back.
    painter->resetTransform();
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->drawPixmap(at.topLeft(), overview);
    // Outside the part on show the overview is dimmed; the part has a
    // light frame, legible on dark and light pictures alike.
    const QRectF part = marked();
    QRegion dim(at);
    dim -= QRegion(part.toAlignedRect());
    painter->setClipRegion(dim);
    painter->fillRect(at, QColor(0, 0, 0, 128));
    painter->setClipping(false);
    painter->setPen(QPen(QColor(255, 255, 255), 1));
    painter->setBrush(Qt::NoBrush);
    // A one-pixel pen draws a rectangle one pixel wider and higher than given, hence the -1.
    painter->drawRect(part.toAlignedRect().adjusted(0, 0, -1, -1));
    painter->setPen(QPen(QColor(0, 0, 0, 160), 1));
    // By the same rule this outline runs just outside the overview on all four sides, within the
    // two pixels frame() keeps clear of the handles.
    painter->drawRect(at.adjusted(-1, -1, 0, 0));
    painter->restore();
}
