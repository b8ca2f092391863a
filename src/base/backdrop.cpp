/*
 * Fills the area behind a picture with checks or one colour, according to two process-wide values.
 * paint() works without the painter's transform: it maps the rectangle to a polygon first and
 * fills that, so a turned picture keeps its outline while the checks stay upright and unscaled.
 */
#include "backdrop.h"

#include "settingskeys.h"

#include <QBrush>
#include <QPainter>
#include <QPixmap>
#include <QPolygonF>

#include <cmath>

namespace {
// Two checks across and down, made once.
const QPixmap &checkTile()
{
    static const QPixmap tile = [] {
        QPixmap p(2 * Backdrop::checkSide, 2 * Backdrop::checkSide);
        p.fill(QColor::fromRgba(Backdrop::lightCheck));
        QPainter painter(&p);
        const QColor dark = QColor::fromRgba(Backdrop::darkCheck);
        painter.fillRect(Backdrop::checkSide, 0, Backdrop::checkSide, Backdrop::checkSide, dark);
        painter.fillRect(0, Backdrop::checkSide, Backdrop::checkSide, Backdrop::checkSide, dark);
        return p;
    }();
    return tile;
}
} // namespace

void Backdrop::load()
{
    set(Keys::TransparencyBackdrop.read(), QRgb(Keys::TransparencyColour.read()));
}

void Backdrop::set(int mode, QRgb colour)
{
    // An unknown mode, such as a stored 7, falls back to painting nothing.
    current = mode == Checkerboard || mode == Colour ? mode : ViewBackground;
    chosen = colour | 0xff000000u; // opaque: what shows through is the colour itself
}

void Backdrop::paint(QPainter *painter, const QRectF &rect)
{
    if (current == ViewBackground || rect.isEmpty())
        return;
    painter->save();
    // Mapped before the transform is reset, since the position on screen is lost afterwards.
    const QPolygonF onScreen = painter->worldTransform().map(QPolygonF(rect));
    painter->resetTransform();
    painter->setPen(Qt::NoPen);
    if (current == Colour) {
        painter->setBrush(colour());
    } else {
        QBrush checks(checkTile());
        // Whole pixels keep the check edges sharp: a corner at 10.4 starts the tile at 10.
        const QPointF corner = onScreen.boundingRect().topLeft();
        checks.setTransform(
                QTransform::fromTranslate(std::round(corner.x()), std::round(corner.y())));
        painter->setBrush(checks);
    }
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->drawPolygon(onScreen);
    painter->restore();
}
