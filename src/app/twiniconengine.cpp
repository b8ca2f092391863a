#include "twiniconengine.h"

#include "resources.h"

#include <QPainter>
#include <QPixmap>

namespace {
constexpr int twinSize = 24; // pixels
constexpr int fileSize = 32;
} // namespace

TwinIconEngine::TwinIconEngine(const QString &file, const QString &twinFile)
    : file(file)
    , twinFile(twinFile)
{}

QIcon &TwinIconEngine::loadedFor(const QSize &size)
{
    // The same choice the icon makes once both are read: the twin for sizes
    // it covers, the larger picture above them.
    const bool twin = size.width() <= twinSize && size.height() <= twinSize;
    bool &read = twin ? twinRead : fileRead;
    if (!read) {
        read = true;
        const QPixmap pixmap = readPng(twin ? twinFile : file);
        if (!pixmap.isNull())
            icon.addPixmap(pixmap, QIcon::Normal, QIcon::Off);
    }
    return icon;
}

void TwinIconEngine::paint(QPainter *painter, const QRect &rect, QIcon::Mode mode,
                           QIcon::State state)
{
    loadedFor(rect.size()).paint(painter, rect, Qt::AlignCenter, mode, state);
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
    return new TwinIconEngine(*this);
}
