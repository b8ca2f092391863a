#include "thumbnailreader.h"

#include "colourmanager.h"
#include "embeddedjpeg.h"
#include "exifthumbnail.h"
#include "guardedreader.h"
#include "pictureformats.h"
#include "progressivedc.h"
#include "thumbcache.h"

#include <QImageReader>
#include <QSemaphore>
#include <QTransform>

#include <atomic>
#include <cmath>

namespace {

std::atomic<bool> cacheUsed {true};

// Largest embedded thumbnail decoded, per side (they are about 160 x 120).
constexpr int maxEmbeddedSide = 1024;

// GIF, BMP, TIFF, WebP, AVIF, HEIF and JPEG XL decoders cannot decode at a reduced size: the whole
// picture is decoded, then scaled. The reader's pixel budget bounds one such
// picture; this bounds all of them at once, whatever the number of pool
// threads, to the memory of the largest picture the reader lets through
// (32-bit pixels, in MiB).
constexpr int fullDecodeBudgetMiB = int(GuardedReader::maxPixels * 4 / (1024 * 1024));
QSemaphore fullDecodeBudget(fullDecodeBudgetMiB);

// A progressive JPEG that is decoded in full keeps every coefficient of the
// picture while it is read (about 6 bytes a pixel at most). Those decodes
// share a budget too, so that a run of them cannot take hundreds of
// megabytes at once (MiB). Most never get here: their thumbnails come from
// the DC scans alone.
constexpr int progressiveBudgetMiB = 192;
QSemaphore progressiveBudget(progressiveBudgetMiB);

// Holds the share of a memory budget that a decode of bytes needs (at most
// the whole budget, so one decode larger than it still runs, alone) for as
// long as it lives.
class BudgetShare
{
public:
    BudgetShare(QSemaphore &budget, int budgetMiB, qint64 bytes)
        : budget(budget)
    {
        if (bytes <= 0)
            return;
        units = int(qBound<qint64>(1, (bytes + (1 << 20) - 1) >> 20, budgetMiB));
        budget.acquire(units);
    }
    ~BudgetShare()
    {
        if (units)
            budget.release(units);
    }
    BudgetShare(const BudgetShare &) = delete;
    BudgetShare &operator=(const BudgetShare &) = delete;

private:
    QSemaphore &budget;
    int units = 0;
};

// Memory a whole decode of what the reader opened takes beyond the picture
// at the box's size (bytes), in the two budgets above.
qint64 fullDecodeBytes(const GuardedReader &reader)
{
    const GuardedReader::Format format = reader.format();
    const QSize stored = reader.storedSize();
    if (format == GuardedReader::Raw) {
        // The camera's preview, or else the raw data unpacked and demosaiced
        // (about 8 bytes a sensor pixel).
        const RawPicture *raw = reader.rawPicture();
        const QSize preview = raw->previewSize();
        if (preview.isValid())
            return qint64(preview.width()) * preview.height() * 4;
        return qint64(raw->rawSize().width()) * raw->rawSize().height() * 8;
    }
    const bool full = format != GuardedReader::Jpeg && format != GuardedReader::Png;
    return full ? qint64(stored.width()) * stored.height() * 4 : 0;
}

qint64 coefficientBytes(const GuardedReader &reader)
{
    const QSize stored = reader.storedSize();
    const bool progressive = reader.format() == GuardedReader::Jpeg && reader.isProgressive();
    return progressive ? qint64(stored.width()) * stored.height() * 6 : 0;
}

// Files read whole into memory for their DC scans at most (bytes); a larger
// one is decoded the usual way, which reads it piece by piece.
constexpr qint64 maxDcFileBytes = 64LL << 20;

// The decoder would decode a JPEG of stored size at an eighth for a box of
// that size (it takes the smallest eighth not below the box).
bool eighthIsEnough(const QSize &stored, const QSize &box)
{
    return stored.width() >= 8 * box.width() && stored.height() >= 8 * box.height();
}

// A progressive JPEG's thumbnail from its DC scans: the picture at an
// eighth, scaled into storedBox as the decoder scales its own eighth, then
// upright; null when the DC scans cannot be read alone.
QImage fromDcScans(GuardedReader &reader, const QSize &storedBox, int quality);

QByteArray mimeTypeOf(GuardedReader::Format format)
{
    const PictureFormat *row = PictureFormats::of(format);
    return row ? QByteArray(row->thumbnailMime) : QByteArray();
}

// The camera's thumbnail, decoded into storedBox (the cell's box in the
// picture's stored orientation) and turned upright; null when there is none,
// or it is too small for the box, or its shape is not the picture's (an
// editor that cropped or turned the picture may have left the old one).
QImage embeddedThumbnail(GuardedReader &picture, const QSize &storedBox, int quality)
{
    const QByteArray jpeg = ExifThumbnail::find(picture.leadingBytes(ExifThumbnail::headBytes));
    EmbeddedJpeg thumbnail(jpeg);
    if (!thumbnail.isReadable())
        return QImage();
    QImageReader &reader = thumbnail.reader();
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > maxEmbeddedSide || size.height() > maxEmbeddedSide)
        return QImage();
    if (size.width() < storedBox.width() || size.height() < storedBox.height())
        return QImage();
    // The same shape, to within a pixel of the thumbnail.
    const QSize stored = picture.storedSize();
    const double wide = double(size.height()) * stored.width() / stored.height();
    const double tall = double(size.width()) * stored.height() / stored.width();
    if (std::abs(size.width() - wide) > 1.0 || std::abs(size.height() - tall) > 1.0)
        return QImage();
    reader.setQuality(quality);
    reader.setScaledSize(storedBox);
    const QImage image = reader.read();
    if (image.size() != storedBox)
        return QImage();
    return GuardedReader::upright(image, picture.transformation());
}

QImage fromDcScans(GuardedReader &reader, const QSize &storedBox, int quality)
{
    const QSize stored = reader.storedSize();
    if (reader.format() != GuardedReader::Jpeg || !reader.isProgressive()
        || !eighthIsEnough(stored, storedBox) || reader.stamp().size > maxDcFileBytes)
        return QImage();
    const QImage eighth = ProgressiveDc::decodeEighth(reader.leadingBytes(reader.stamp().size));
    if (eighth.size() != QSize((stored.width() + 7) / 8, (stored.height() + 7) / 8))
        return QImage();
    // The JPEG decoder's own last step at this quality.
    const Qt::TransformationMode mode
            = quality >= 50 ? Qt::SmoothTransformation : Qt::FastTransformation;
    const QImage boxed = eighth.size() == storedBox
                                 ? eighth
                                 : eighth.scaled(storedBox, Qt::IgnoreAspectRatio, mode);
    return GuardedReader::upright(boxed, reader.transformation());
}

// The text field in which the program's own cache entries record the colours
// their cell was made in (ColourManager::thumbnailColours).
const QString coloursKey = QStringLiteral("X-Varnel-Colours");

// Whether a cache entry shows the colours a cell made now would: one of the
// program's own made for the same colours, or one without the field (another
// program's, in sRGB as the standard has it) where the cell's colours are
// sRGB or unmanaged.
bool usableColours(const QImage &entry, const QString &colours)
{
    const QString made = entry.text(coloursKey);
    if (!made.isEmpty())
        return made == colours;
    return colours == QLatin1String("sRGB") || colours == QLatin1String("off");
}

} // namespace

namespace ThumbnailReader {

void setCacheUsed(bool used)
{
    cacheUsed.store(used, std::memory_order_relaxed);
}

QSize entryBox(const QSize &shown, int side)
{
    if (side > ThumbCache::largeSide)
        return boxFor(shown, side);
    const int entrySide
            = side <= ThumbCache::normalSide ? ThumbCache::normalSide : ThumbCache::largeSide;
    if (shown.width() > 0 && shown.height() > 0 && shown.width() <= entrySide
        && shown.height() <= entrySide)
        return shown;
    return boxFor(shown, entrySide);
}

QSize boxFor(const QSize &shown, int side)
{
    const int w = shown.width();
    const int h = qAbs(shown.height());
    QSize box(side, side);
    if (w <= 0 || h <= 0)
        return box;
    if (h < w)
        box.setHeight(qMax(1, int(std::floor(double(side) / w * h))));
    else
        box.setWidth(qMax(1, int(std::floor(double(side) / h * w))));
    return box;
}

Result read(const QString &path, int side, int quality)
{
    Result result;
    const FileStamp stamp = FileStamp::of(path);
    if (!stamp.isValid())
        return result; // gone, or not a regular file: nothing is opened
    const bool cached = cacheUsed.load(std::memory_order_relaxed) && !ThumbCache::isInside(path);
    // Entries hold cells in the colours they were made for (see usableColours).
    const QString colours = ColourManager::thumbnailColours();
    QByteArray uri;
    if (cached) {
        uri = ThumbCache::uriOf(path);
        const ThumbCache::Entry entry = ThumbCache::find(uri, stamp, side);
        if (!entry.isNull() && usableColours(entry.image, colours)) {
            // The box from the picture's own size, when the entry gives it
            // (turned to the thumbnail's orientation), else from the thumbnail.
            QSize shown = entry.original.isValid() ? entry.original : entry.image.size();
            if ((shown.width() > shown.height()) != (entry.image.width() > entry.image.height())
                && shown.width() != shown.height())
                shown.transpose();
            const QSize box = boxFor(shown, side);
            result.image = entry.image.size() == box ? entry.image
                                                     : entry.image.scaled(box,
                                                                          Qt::IgnoreAspectRatio,
                                                                          Qt::SmoothTransformation);
            result.source = Cache;
            return result;
        }
        if (ThumbCache::isFailed(uri, stamp))
            return result;
    }

    GuardedReader reader(path);
    if (!reader.open()) {
        if (cached && reader.failedOnContent())
            ThumbCache::storeFailure(uri, reader.stamp().isValid() ? reader.stamp() : stamp);
        return result;
    }
    // The box follows the picture as shown; the decoder scales the picture
    // as stored, before turning it upright. With the cache in use, what is
    // made is the entry at the standard's size, drawn into the cell after.
    const QSize shown = reader.size();
    const QSize box = boxFor(shown, side);
    const QSize made = cached ? entryBox(shown, side) : box;
    const bool turned = reader.transformation() & QImageIOHandler::TransformationRotate90;
    const QSize storedBox = turned ? made.transposed() : made;
    // A CMYK JPEG's colours come from its samples only: no shortcut.
    const bool shortcuts = !ColourManager::decodesItself(reader);
    if (reader.format() == GuardedReader::Jpeg && shortcuts) {
        result.image = embeddedThumbnail(reader, storedBox, quality);
        result.source = Embedded;
    }
    if (result.image.isNull() && shortcuts) {
        result.image = fromDcScans(reader, storedBox, quality);
        result.source = Decoded;
    }
    if (!result.image.isNull()) {
        // The camera's thumbnail and the DC scans are in the picture's colours.
        ColourManager::manage(reader, result.image);
    } else {
        const BudgetShare full(fullDecodeBudget, fullDecodeBudgetMiB, fullDecodeBytes(reader));
        const BudgetShare coefficients(progressiveBudget,
                                       progressiveBudgetMiB,
                                       coefficientBytes(reader));
        result.image = ColourManager::read(reader, storedBox, quality);
        result.source = Decoded;
    }
    if (result.image.isNull()) {
        result.source = Nothing;
        if (cached && reader.failedOnContent())
            ThumbCache::storeFailure(uri, reader.stamp());
        return result;
    }
    if (cached) {
        QImage entry = result.image;
        entry.setText(coloursKey, colours);
        ThumbCache::store(uri, reader.stamp(), entry, shown, mimeTypeOf(reader.format()));
    }
    // Drawn into the cell as an entry read back from the cache is.
    if (result.image.size() != box)
        result.image = result.image.scaled(box, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return result;
}

} // namespace ThumbnailReader
