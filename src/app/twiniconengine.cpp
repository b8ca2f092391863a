/*
 * Serves an icon from two PNG files and an optional SVG, gathered on demand in one inner QIcon.
 * paint(), pixmap() and actualSize() all go through loadedFor(), which first adds what the
 * requested size needs; the inner icon then does the choosing, scaling and mode handling. Sizes
 * are device pixels, which paint() works out from the painter's device.
 */
#include "twiniconengine.h"

#include "resources.h"

#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

namespace {
constexpr int twinSize = 24; // pixels
constexpr int fileSize = 32;
// Larger requests (a broken caller) are scaled rather than drawn.
constexpr int largestDrawn = 1024;
} // namespace

TwinIconEngine::TwinIconEngine(const QString &file,
                               const QString &twinFile,
                               const QString &artworkFile)
    : file(file)
    , twinFile(twinFile)
    , artworkFile(artworkFile)
{ }

QString TwinIconEngine::artworkFor(const QString &file)
{
    const QFileInfo info(file);
    return QStringLiteral(":/artwork/") + info.completeBaseName() + QStringLiteral(".svg");
}

// The shorter side decides: 24 and 32 are left to the pictures, 36 or 48 are drawn, and 2000 is
// scaled from a picture.
bool TwinIconEngine::drawsFromArtwork(const QSize &size) const
{
    const int side = qMin(size.width(), size.height());
    return side > twinSize && side != fileSize && side <= largestDrawn && !artworkFile.isEmpty();
}

void TwinIconEngine::drawArtwork(const QSize &size)
{
    QSvgRenderer artwork(artworkFile);
    if (!artwork.isValid())
        return; // the pictures stand in, scaled
    // As the pictures were drawn from it, at this size.
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    artwork.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    painter.end();
    icon.addPixmap(QPixmap::fromImage(image), QIcon::Normal, QIcon::Off);
}

QIcon &TwinIconEngine::loadedFor(const QSize &size)
{
    if (drawsFromArtwork(size)) {
        const int side = qMin(size.width(), size.height());
        const QSize square(side, side);
        if (!drawn.contains(square)) {
            // Noted before drawing, so artwork that cannot be loaded is tried once per size rather
            // than at every paint.
            drawn.append(square);
            drawArtwork(square);
        }
        // False when the drawing failed; the choice between the two pictures below then serves the
        // size.
        if (icon.availableSizes().contains(square))
            return icon;
    }
    // The same choice the icon makes once both are read: the twin for sizes
    // it covers, the larger picture above them.
    const bool twin = size.width() <= twinSize && size.height() <= twinSize;
    // Both sides must fit the twin: a request of 30 by 20 takes the larger file.
    bool &read = twin ? twinRead : fileRead;
    if (!read) {
        // Set even if the read fails, so a missing file is not looked for again.
        read = true;
        const QPixmap pixmap = readPng(twin ? twinFile : file);
        if (!pixmap.isNull())
            icon.addPixmap(pixmap, QIcon::Normal, QIcon::Off);
    }
    return icon;
}

void TwinIconEngine::paint(QPainter *painter,
                           const QRect &rect,
                           QIcon::Mode mode,
                           QIcon::State state)
{
    // The painter's device decides the pixels: rect is in its logical units.
    const double ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    // A 24-unit rect at ratio 1.5 asks for 36 pixels, which the ratio set below shows as 24 units
    // again; a smaller pixmap is centred in rect.
    const QSize device = rect.size() * ratio;
    QPixmap shown = pixmap(device, mode, state);
    if (shown.isNull())
        return;
    shown.setDevicePixelRatio(ratio);
    const QSizeF logical = QSizeF(shown.size()) / ratio;
    const QPointF corner(rect.x() + (rect.width() - logical.width()) / 2,
                         rect.y() + (rect.height() - logical.height()) / 2);
    painter->drawPixmap(corner, shown);
}

QPixmap TwinIconEngine::pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state)
{
    return loadedFor(size).pixmap(size, mode, state);
}

QSize TwinIconEngine::actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state)
{
    return loadedFor(size).actualSize(size, mode, state);
}

QList<QSize> TwinIconEngine::availableSizes(QIcon::Mode mode, QIcon::State state) const
{
    Q_UNUSED(mode)
    Q_UNUSED(state)
    return {QSize(twinSize, twinSize), QSize(fileSize, fileSize)};
}

QIconEngine *TwinIconEngine::clone() const
{
    // The copy takes the loaded pictures along with their flags, so it does not read them again.
    return new TwinIconEngine(*this);
}
