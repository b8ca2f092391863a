// Arbitrary bytes as a picture file. The first byte picks the name's suffix
// among those the program lists; the rest is the file. A file the guarded
// reader lets through is decoded every way the program decodes it: the
// image view's picture item, the browser's thumbnail (both through the
// colour profile the file carries, if any: its markers, chunks or tag read,
// a CMYK JPEG decoded to its inks), the frames of its movie when it is a
// GIF or an animation the reader plays (WebP, AVIF, JPEG XL), and each page
// of a TIFF or a HEIF file. Then the file as Save As takes it: its metadata
// read and written into a small JPEG, PNG and TIFF, and a JPEG's blocks
// turned and cut.

#include "decode/guardedreader.h"
#include "decodepaths.h"
#include "fileops/losslessjpeg.h"
#include "fileops/picturemetadata.h"
#include "fuzzsupport.h"
#include "hostilefiles.h"

#include <QBuffer>
#include <QImage>

#include <QMovie>

#include <memory>

namespace {

// Pixels an input may decode to: far below the reader's budget, so that a
// run spends its time on many inputs, not on a few big pictures.
constexpr qint64 pixelBudget = 1 << 20;
// Movie frames stepped through per input.
constexpr int movieFrames = 16;
// Pages of a TIFF or a HEIF file read per input.
constexpr int maxPages = 8;

// A small picture of each format that can carry metadata.
QByteArray encoded(const char *format)
{
    QImage image(24, 16, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// What Save As does with the file's own bytes.
void saveAsPaths(const QByteArray &bytes, GuardedReader::Format format)
{
    static const QByteArray targets[] = {encoded("jpeg"), encoded("png"), encoded("tiff")};
    PictureMetadata metadata;
    if (metadata.read(bytes)) {
        PictureMetadata::Corrections fix;
        fix.pixels = QSize(24, 16);
        for (const QByteArray &target : targets) {
            QByteArray out = target;
            metadata.writeInto(out, fix);
        }
    }
    if (format != GuardedReader::Jpeg)
        return;
    const LosslessJpeg::Header header = LosslessJpeg::readHeader(bytes);
    if (!header.ok || qint64(header.size.width()) * header.size.height() > pixelBudget)
        return;
    using Turn = LosslessJpeg::Turn;
    const QRect cut(header.size.height() / 3, 1, header.size.height() / 2, header.size.width());
    for (const auto &turn : {Turn {1, 0, 0, 1}, Turn {0, -1, 1, 0}, Turn {0, -1, -1, 0}}) {
        for (const QRect &rect : {QRect(), cut})
            LosslessJpeg::transform(bytes, LosslessJpeg::plan(header, turn, rect));
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QStringList suffixes = HostileFiles::suffixes();
    if (size < 1)
        return 0;
    const QString path = FuzzSupport::scratchPath(QStringLiteral("input.")
                                                  + suffixes.at(data[0] % suffixes.size()));
    if (!FuzzSupport::writeFile(path, data + 1, size - 1))
        return 0;

    GuardedReader::Format format;
    bool animated = false;
    {
        GuardedReader probe(path);
        if (!probe.open())
            return 0;
        const QSize stored = probe.storedSize();
        if (qint64(stored.width()) * stored.height() > pixelBudget)
            return 0;
        format = probe.format();
        animated = probe.isAnimated();
    }

    DecodePaths::pictureItem(path);
    DecodePaths::thumbnail(path);
    saveAsPaths(QByteArray(reinterpret_cast<const char *>(data + 1), int(size - 1)), format);

    if (format == GuardedReader::Tiff) {
        // The pages after the first, each as the picture item reads it.
        GuardedReader pages(path);
        const int count = pages.open() ? qMin(pages.pageCount(), maxPages) : 0;
        for (int page = 1; page < count; ++page) {
            GuardedReader reader(path);
            if (!reader.open() || !reader.selectPage(page))
                continue;
            const QSize stored = reader.storedSize();
            if (qint64(stored.width()) * stored.height() <= pixelBudget)
                reader.read();
        }
    }

    if (format == GuardedReader::Gif || animated) {
        // The picture item's movie, stepped frame by frame.
        GuardedReader reader(path);
        const QByteArray movieFormat = reader.open() ? reader.formatName() : QByteArray();
        std::unique_ptr<QFile> device = reader.open() ? reader.takeDevice() : nullptr;
        if (device) {
            QMovie movie;
            movie.setFormat(movieFormat);
            movie.setDevice(device.get());
            for (int i = 0; i < movieFrames && movie.jumpToNextFrame(); ++i)
                movie.currentImage();
            movie.setDevice(nullptr);
        }
    }
    return 0;
}
