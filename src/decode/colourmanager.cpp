/*
 * Decides for each picture whether and how its colours are converted, and does the conversion for
 * pixels already decoded. read() sends a CMYK JPEG with a usable profile to CmykJpeg; for other
 * pictures it decodes plainly, finds the profile with profileOf() and passes both to convert().
 * manage() takes the same last two steps for an image decoded elsewhere, while readForSaving()
 * leaves the pixels alone unless they come from CMYK. The state here is one switch; the display
 * profile and the transforms live in the classes it calls.
 */
#include "colourmanager.h"

#include "cmykjpeg.h"
#include "colourprofiles.h"
#include "colourtransform.h"
#include "displayprofile.h"
#include "guardedreader.h"
#include "iccprofile.h"
#include "rowbands.h"

#include <QColorSpace>
#include <QCryptographicHash>

#include <lcms2.h>

#include <atomic>

namespace {

// Relaxed order is enough, as no other data is published through the flag.
std::atomic<bool> enabled {true};

QImage plainRead(GuardedReader &reader, const QSize &scaledSize, int quality)
{
    return scaledSize.isValid() ? reader.readScaled(scaledSize, quality) : reader.read();
}

} // namespace

void ColourManager::setEnabled(bool on)
{
    enabled.store(on, std::memory_order_relaxed);
}

bool ColourManager::isEnabled()
{
    return enabled.load(std::memory_order_relaxed);
}

void ColourManager::setPlatform(const QString &platformName)
{
    DisplayProfile::setPlatform(platformName);
}

QByteArray ColourManager::displayProfile()
{
    return DisplayProfile::current();
}

// Transforms need no clearing here: the display profile's bytes are part of their key, so a new
// profile simply gets new ones.
void ColourManager::setDisplayProfile(const QByteArray &icc)
{
    DisplayProfile::set(icc);
}

QString ColourManager::thumbnailColours()
{
    if (!isEnabled())
        return QStringLiteral("off");
    const QByteArray icc = displayProfile();
    if (icc.isEmpty())
        return QStringLiteral("sRGB");
    // The first 16 hex digits (64 bits) of the hash tell displays apart, so a label made for
    // another profile no longer matches.
    return QString::fromLatin1(
            QCryptographicHash::hash(icc, QCryptographicHash::Md5).toHex().left(16));
}

QByteArray ColourManager::defaultCmykProfile()
{
    return ColourProfiles::defaultCmyk();
}

QByteArray ColourManager::profileOf(GuardedReader &reader, const QImage &image)
{
    const QByteArray found = image.colorSpace().iccProfile();
    if (!found.isEmpty())
        return found;
    switch (reader.format()) {
    case GuardedReader::Jpeg:
        return IccProfile::fromJpeg(ColourProfiles::fileHead(reader));
    case GuardedReader::Png:
        return IccProfile::fromPng(ColourProfiles::fileHead(reader));
    case GuardedReader::Tiff:
        // A TIFF's directory can lie anywhere in the file, so pieces are fetched by offset instead
        // of from a leading block.
        return IccProfile::fromTiff(
                [&reader](qint64 offset, qint64 count) { return reader.bytesAt(offset, count); });
    default:
        break;
    }
    return QByteArray();
}

bool ColourManager::convert(QImage &image, const QByteArray &icc, bool toSrgb)
{
    if (icc.isEmpty() || image.isNull() || icc.size() > IccProfile::maxBytes)
        return false;
    // Grey pixels need a grey profile: a profile of another colour space gives a transform that is
    // not usable, and the image stays as it is. 16-bit grey is reduced to 8 bits on conversion.
    const bool grey = image.format() == QImage::Format_Grayscale8
                      || image.format() == QImage::Format_Grayscale16;
    const QImage::Format format = grey                      ? QImage::Format_Grayscale8
                                  : image.hasAlphaChannel() ? QImage::Format_ARGB32
                                                            : QImage::Format_RGB32;
    const auto transform = ColourTransform::get(icc,
                                                grey ? cmsSigGrayData : cmsSigRgbData,
                                                grey ? TYPE_GRAY_8 : ColourTransform::pixel32,
                                                ColourTransform::pixel32,
                                                toSrgb);
    if (!transform->usable() || transform->identity)
        return false;
    // Colour pictures are converted in place: a decoder's picture has no
    // other owner, so no copy is made.
    QImage source = image.format() == format ? image : image.convertToFormat(format);
    // Grey grows from one byte to four a pixel, so it needs its own output; colour pixels share
    // source's buffer.
    QImage out = grey ? QImage(source.size(), QImage::Format_RGB32) : source;
    // The last way out with false: image is given up or replaced only after this.
    if (out.isNull() || source.isNull())
        return false;
    if (grey) {
        // The transform leaves the fourth byte of each pixel unwritten, so it is made opaque
        // beforehand.
        out.fill(0xFFFFFFFFu);
        out.setDotsPerMeterX(source.dotsPerMeterX());
        out.setDotsPerMeterY(source.dotsPerMeterY());
    } else {
        image = QImage(); // out its only owner: bits() makes no copy
        source = QImage();
    }
    uchar *outBits = out.bits();
    const int outStride = out.bytesPerLine();
    // A matrix is made only for RGB profiles, so grey pixels never come this way.
    if (const ShaperMatrix *matrix = transform->matrix.get()) {
        const int width = out.width();
        RowBands::run(width, out.height(), [=](int first, int rows) {
            for (int y = first; y < first + rows; ++y) {
                // The offset is computed in 64 bits: at 120000 bytes a line, row 19999 starts at
                // byte 2399880000, past the range of int.
                auto *line = reinterpret_cast<QRgb *>(outBits + qint64(y) * outStride);
                matrix->apply(line, line, width);
            }
        });
    } else if (grey) {
        transform->transformRows(source.constBits(),
                                 source.bytesPerLine(),
                                 outBits,
                                 outStride,
                                 out.width(),
                                 out.height());
    } else {
        transform->transformRows(outBits, outStride, outBits, outStride, out.width(), out.height());
    }
    // The pixels are in the display's colours now; nothing is to convert them again.
    out.setColorSpace(QColorSpace());
    image = out;
    return true;
}

QImage ColourManager::read(GuardedReader &reader,
                           const QSize &scaledSize,
                           int quality,
                           bool *converted)
{
    if (converted)
        *converted = false;
    if (!isEnabled() || !reader.open())
        return plainRead(reader, scaledSize, quality);
    const CmykJpeg jpeg = CmykJpeg::of(reader);
    // When the ink decode gives null, control falls through to the plain decode, and *converted
    // stays false.
    if (jpeg.isManaged()) {
        const QImage image = jpeg.read(reader, scaledSize, quality, false);
        if (!image.isNull()) {
            if (converted)
                *converted = true;
            return image;
        }
    }
    QImage image = plainRead(reader, scaledSize, quality);
    // A CMYK picture is left out, since its profile describes inks and not the RGB pixels the
    // plain decode gives.
    if (!jpeg.cmyk && !image.isNull()) {
        const bool done = convert(image, profileOf(reader, image));
        if (converted)
            *converted = done;
    }
    return image;
}

bool ColourManager::isCmykJpeg(GuardedReader &reader)
{
    if (!reader.open())
        return false;
    const CmykJpeg jpeg = CmykJpeg::of(reader);
    return jpeg.isManaged();
}

bool ColourManager::decodesItself(GuardedReader &reader)
{
    // The switch is tested first, so the file is not opened when management is off.
    return isEnabled() && isCmykJpeg(reader);
}

bool ColourManager::manage(GuardedReader &reader, QImage &image)
{
    if (!isEnabled() || image.isNull())
        return false;
    // Meant for one call per image: profileOf() falls back to the file's bytes, so a second call
    // can find the same profile and convert again.
    return convert(image, profileOf(reader, image));
}

QImage ColourManager::readForSaving(GuardedReader &reader, bool *toSrgb)
{
    *toSrgb = false;
    if (!reader.open())
        return QImage();
    const CmykJpeg jpeg = CmykJpeg::of(reader);
    if (jpeg.isManaged()) {
        // Whole and at the careful quality, and to sRGB so that the saved pixels do not depend on
        // this display. The switch is not consulted.
        const QImage image = jpeg.read(reader, QSize(), -1, true);
        if (!image.isNull()) {
            *toSrgb = true;
            return image;
        }
    }
    QImage image = reader.read();
    // Written with the profile the file's metadata carries, not a second one.
    image.setColorSpace(QColorSpace());
    return image;
}

int ColourManager::transformsMade()
{
    // Counts each lookup the cache could not answer, refused profiles included; clearTransforms()
    // does not reset it.
    return ColourTransform::madeCount();
}

void ColourManager::clearTransforms()
{
    // A transform in use elsewhere survives this, as its user shares ownership.
    ColourTransform::clearAll();
}
