/*
 * Makes the picture files that tests feed to decoders: ordinary ones, animated and multi-page
 * ones, rotated ones and deliberately bad ones. Functions named for data return bytes and give an
 * empty array when an encoder fails, while the write functions save such bytes and return whether
 * that worked. JPEG and PNG come from Qt's writers; GIF, TIFF, DNG, animated PNG and EXIF are put
 * together byte by byte with the endian helpers and crc32(). Formats Qt may not write go through
 * command-line encoders, run by runTool() on files in a temporary folder that is removed on
 * return.
 */
#include "fixtures.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QImageReader>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QtEndian>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <sys/types.h>
#endif

namespace Fixtures {

namespace {

// A short write counts as failure. The folder must exist already; writeBytes() is the one that
// creates it.
bool saveBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

void appendBE32(QByteArray &out, quint32 value)
{
    char bytes[4];
    qToBigEndian(value, bytes);
    out.append(bytes, 4);
}

void appendLE16(QByteArray &out, quint16 value)
{
    char bytes[2];
    qToLittleEndian(value, bytes);
    out.append(bytes, 2);
}

void appendLE32(QByteArray &out, quint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

// The table is computed on the first call and kept for later ones. The register starts with its
// bits set and is inverted at the end, as PNG requires: the four bytes IEND give 0xAE426082, and
// empty input gives 0.
quint32 crc32(const QByteArray &data)
{
    static quint32 table[256];
    static bool ready = false;
    if (!ready) {
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[n] = c;
        }
        ready = true;
    }
    quint32 c = 0xFFFFFFFFu;
    for (const char byte : data)
        c = table[(c ^ quint8(byte)) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

namespace {

// type must point at four bytes. The length counts the payload alone, while the checksum covers
// type and payload.
void pngChunk(QByteArray &out, const char *type, const QByteArray &payload)
{
    appendBE32(out, quint32(payload.size()));
    const QByteArray typed = QByteArray(type, 4) + payload;
    out.append(typed);
    appendBE32(out, crc32(typed));
}

// 6 x 6 x 6 colour cube followed by 40 greys.
QVector<QRgb> gifPalette()
{
    QVector<QRgb> palette;
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b)
                palette.append(qRgb(r * 51, g * 51, b * 51));
    while (palette.size() < 256) {
        // Entry 216 is black and entry 255 is 39 * 255 / 39 = 255, white, with even steps between
        // them.
        const int grey = (palette.size() - 216) * 255 / 39;
        palette.append(qRgb(grey, grey, grey));
    }
    return palette;
}

// Rounds each channel to the nearest of six levels 51 apart: 200, 100, 0 become levels 4, 2, 0 and
// index 4 * 36 + 2 * 6 = 156. The result stays within the cube's 216 entries, so the greys after
// it are never chosen, even for a grey pixel.
quint8 paletteIndex(QRgb pixel)
{
    const auto level = [](int value) { return (value + 25) / 51; };
    return quint8(level(qRed(pixel)) * 36 + level(qGreen(pixel)) * 6 + level(qBlue(pixel)));
}

// LZW bit writer with GIF's least-significant-bit-first packing.
class BitWriter
{
public:
    // Fewer than eight bits wait between calls, so a code of up to 12 bits fits the accumulator
    // easily. Code 256 in 9 bits gives a zero byte and leaves a single 1 waiting for the next
    // code.
    void put(int code, int bits)
    {
        accumulator |= quint32(code) << count;
        count += bits;
        while (count >= 8) {
            bytes.append(char(accumulator & 0xFF));
            accumulator >>= 8;
            count -= 8;
        }
    }
    // Fills up the last byte with zero bits. The waiting bits are not cleared, so call it once,
    // after the last code.
    QByteArray finish()
    {
        if (count > 0)
            bytes.append(char(accumulator & 0xFF));
        return bytes;
    }

private:
    QByteArray bytes;
    quint32 accumulator = 0;
    int count = 0;
};

// Finds the longest run already in the table, writes its code, and adds that run plus the next
// index as a new code. Codes below 256 stand for the indices themselves and are not in the table;
// 256 clears, 257 ends, and new ones start at 258. indices must not be empty, as the first is read
// before the loop.
QByteArray lzw(const QByteArray &indices)
{
    const int minCodeSize = 8;
    const int clearCode = 1 << minCodeSize;
    const int endCode = clearCode + 1;
    BitWriter out;
    QHash<quint32, int> table;
    int codeSize = minCodeSize + 1;
    int nextCode = endCode + 1;
    out.put(clearCode, codeSize);
    int prefix = quint8(indices.at(0));
    for (int i = 1; i < indices.size(); ++i) {
        const int c = quint8(indices.at(i));
        // A run is known by the code of all but its last index, so code and index together make a
        // unique key: prefix 300 and index 5 give 300 * 256 + 5.
        const quint32 key = (quint32(prefix) << 8) | quint32(c);
        const auto found = table.constFind(key);
        if (found != table.constEnd()) {
            prefix = found.value();
            continue;
        }
        out.put(prefix, codeSize);
        // Codes have at most 12 bits. Before they run out, a clear code goes out at the current
        // width, and only then do both the table and the width start again.
        if (nextCode >= 4095) {
            out.put(clearCode, codeSize);
            table.clear();
            codeSize = minCodeSize + 1;
            nextCode = endCode + 1;
        } else {
            table.insert(key, nextCode++);
            // The decoder builds its table one entry behind the encoder, so the width grows only
            // after code 512 has been given out, when nextCode is 513, and not at 512.
            if (nextCode > (1 << codeSize) && codeSize < 12)
                ++codeSize;
        }
        prefix = c;
    }
    // The run still being matched has not been written yet; without this the last pixels would be
    // missing.
    out.put(prefix, codeSize);
    out.put(endCode, codeSize);
    return out.finish();
}

} // namespace

QImage gradient(const QSize &size, const QColor &from, const QColor &to)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient fill(0, 0, size.width(), size.height());
    fill.setColorAt(0, from);
    fill.setColorAt(1, to);
    painter.fillRect(image.rect(), fill);
    // A white block in one corner makes the picture asymmetric, so turned and mirrored copies can
    // be told apart. It is at least one pixel, even in tiny pictures.
    painter.fillRect(QRect(0, 0, qMax(1, size.width() / 4), qMax(1, size.height() / 4)), Qt::white);
    return image;
}

bool write(const QString &path, const QImage &image, const QByteArray &format, int quality)
{
    // Qt has no GIF writer, so this format takes the path through gifData(), where quality plays
    // no part.
    if (format == "gif")
        return writeGif(path, {image});
    QImageWriter writer(path, format);
    writer.setQuality(quality);
    return writer.write(image);
}

bool writePicture(const QString &path, const QSize &size, const QByteArray &format)
{
    return write(path, gradient(size), format);
}

// The first frame sets the size of the picture, and later ones are stretched to it without keeping
// their proportions. Sides are stored in 16 bits, and delayCs counts hundredths of a second.
QByteArray gifData(const QVector<QImage> &frames, int delayCs)
{
    if (frames.isEmpty())
        return QByteArray();
    const QSize size = frames.first().size();
    QByteArray out("GIF89a");
    appendLE16(out, quint16(size.width()));
    appendLE16(out, quint16(size.height()));
    out.append(char(0xF7)); // global colour table of 256 entries
    out.append(char(0));
    out.append(char(0));
    for (const QRgb colour : gifPalette()) {
        out.append(char(qRed(colour)));
        out.append(char(qGreen(colour)));
        out.append(char(qBlue(colour)));
    }
    // Only an animation gets the looping block; its count of zero means forever. The explicit
    // length is needed because the literal holds zero bytes, at which a plain C string would end.
    if (frames.size() > 1)
        out.append(QByteArray("\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00", 19));

    for (const QImage &frame : frames) {
        const QImage pixels = frame.convertToFormat(QImage::Format_RGB32).scaled(size);
        out.append(QByteArray("\x21\xF9\x04\x00", 4)); // graphic control, no transparency
        appendLE16(out, quint16(delayCs));
        out.append(QByteArray("\x00\x00", 2));
        out.append(char(0x2C));
        appendLE16(out, 0);
        appendLE16(out, 0);
        appendLE16(out, quint16(size.width()));
        appendLE16(out, quint16(size.height()));
        out.append(char(0));

        QByteArray indices;
        indices.reserve(size.width() * size.height());
        for (int y = 0; y < size.height(); ++y) {
            const auto *line = reinterpret_cast<const QRgb *>(pixels.constScanLine(y));
            for (int x = 0; x < size.width(); ++x)
                indices.append(char(paletteIndex(line[x])));
        }
        out.append(char(8)); // LZW minimum code size
        const QByteArray data = lzw(indices);
        // GIF data comes in blocks of at most 255 bytes, each after its length: 600 bytes become
        // blocks of 255, 255 and 90. The zero written after the loop ends the series.
        for (int at = 0; at < data.size(); at += 255) {
            const int block = qMin(255, data.size() - at);
            out.append(char(block));
            out.append(data.mid(at, block));
        }
        out.append(char(0));
    }
    out.append(char(0x3B));
    return out;
}

bool writeGif(const QString &path, const QVector<QImage> &frames, int delayCs)
{
    return saveBytes(path, gifData(frames, delayCs));
}

QVector<QImage> colourFrames(const QSize &size, int count)
{
    static const QColor colours[]
            = {Qt::red, Qt::green, Qt::blue, Qt::yellow, Qt::cyan, Qt::magenta};
    QVector<QImage> frames;
    for (int i = 0; i < count; ++i) {
        QImage frame(size, QImage::Format_RGB32);
        // The colours start over after six frames, so frame 6 is red again, like frame 0.
        frame.fill(colours[i % 6]);
        frames.append(frame);
    }
    return frames;
}

QByteArray exifSegment(int orientation, const QByteArray &thumbnail)
{
    // A big-endian TIFF structure: IFD0 with the orientation, then IFD1
    // pointing at the thumbnail's JPEG stream, which follows the IFDs.
    // Offsets count from the TIFF header.
    const int ifd0Entries = orientation > 0 ? 1 : 0;
    const int ifd0Size = 2 + 12 * ifd0Entries + 4;
    const int ifd1Offset = 8 + ifd0Size;
    const int ifd1Size = 2 + 12 * 3 + 4;
    // With an orientation, IFD0 takes 18 bytes, IFD1 starts at 26 and takes 42, and the thumbnail
    // lies at 68. Without one, IFD0 shrinks to 6 bytes and the thumbnail moves to 56.
    const int thumbOffset = ifd1Offset + ifd1Size;
    const auto entry = [](QByteArray &out, quint16 tag, quint16 type, quint32 value) {
        out.append(char(tag >> 8)).append(char(tag & 0xFF));
        out.append(char(type >> 8)).append(char(type & 0xFF));
        appendBE32(out, 1);
        if (type == 3) { // SHORT, left-justified in the value field
            out.append(char(value >> 8)).append(char(value & 0xFF));
            out.append(QByteArray(2, '\0'));
        } else {
            appendBE32(out, value);
        }
    };
    QByteArray tiff("MM\x00\x2A", 4);
    appendBE32(tiff, 8);
    tiff.append(char(0)).append(char(ifd0Entries));
    if (orientation > 0)
        entry(tiff, 0x0112, 3, quint32(orientation));
    // This link ends IFD0. Zero says that no directory follows, so it must be zero when IFD1 is
    // left out.
    appendBE32(tiff, thumbnail.isEmpty() ? 0 : quint32(ifd1Offset));
    if (!thumbnail.isEmpty()) {
        tiff.append(char(0)).append(char(3));
        entry(tiff, 0x0103, 3, 6);                         // Compression: JPEG
        entry(tiff, 0x0201, 4, quint32(thumbOffset));      // JPEGInterchangeFormat
        entry(tiff, 0x0202, 4, quint32(thumbnail.size())); // ...Length
        appendBE32(tiff, 0);
        tiff.append(thumbnail);
    }
    const QByteArray payload = QByteArray("Exif\x00\x00", 6) + tiff;
    QByteArray segment("\xFF\xE1", 2);
    // The 16-bit length counts its own two bytes but not the marker, so at most 65533 bytes of
    // payload, thumbnail included, fit one segment.
    segment.append(char(((payload.size() + 2) >> 8) & 0xFF));
    segment.append(char((payload.size() + 2) & 0xFF));
    segment.append(payload);
    return segment;
}

QByteArray withExif(QByteArray jpeg, int orientation, const QByteArray &thumbnail)
{
    if (jpeg.size() < 2)
        return jpeg;
    // Goes straight after the two-byte start marker, ahead of the segments the encoder wrote.
    jpeg.insert(2, exifSegment(orientation, thumbnail));
    return jpeg;
}

QByteArray jpegData(const QImage &image, int quality, bool progressive)
{
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(quality);
    writer.setProgressiveScanWrite(progressive);
    return writer.write(image) ? jpeg : QByteArray();
}

QByteArray pngData(const QImage &image)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    return QImageWriter(&buffer, "png").write(image) ? png : QByteArray();
}

// stored is the size of the pixels in the file. They are not turned, only tagged, so for
// orientations 5 to 8 a reader that honours the tag shows width and height swapped.
bool writeJpegWithOrientation(const QString &path, const QSize &stored, int orientation)
{
    const QByteArray jpeg = jpegData(gradient(stored), 90);
    return !jpeg.isEmpty() && saveBytes(path, withExif(jpeg, orientation));
}

// The orientation is written once, for the main picture, and the thumbnail is stored as given. The
// thumbnail has to be small, since it shares one EXIF segment with the directories.
bool writeJpegWithThumbnail(const QString &path,
                            const QImage &picture,
                            const QImage &thumbnail,
                            int orientation)
{
    const QByteArray jpeg = jpegData(picture, 90);
    const QByteArray small = jpegData(thumbnail, 80);
    return !jpeg.isEmpty() && !small.isEmpty()
           && saveBytes(path, withExif(jpeg, orientation, small));
}

bool makeFifo(const QString &path)
{
#ifdef Q_OS_UNIX
    // mkfifo does not replace an existing file, so a path already in use gives false.
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
#else
    Q_UNUSED(path)
    return false;
#endif
}

bool writeEmpty(const QString &path)
{
    return saveBytes(path, QByteArray());
}

bool writePngHeaderBomb(const QString &path, int width, int height)
{
    return saveBytes(path, pngHeaderBombData(quint32(width), quint32(height)));
}

// The chunks carry correct lengths and checksums, so a reader gets as far as the size in the
// header. Only the dimensions are out of proportion to the few bytes of data.
QByteArray pngHeaderBombData(quint32 width, quint32 height)
{
    QByteArray png("\x89PNG\r\n\x1A\n", 8);
    QByteArray header;
    appendBE32(header, width);
    appendBE32(header, height);
    header.append(QByteArray("\x08\x06\x00\x00\x00", 5)); // 8-bit RGBA
    pngChunk(png, "IHDR", header);
    // A tiny stored-deflate stream: far less data than the header promises.
    pngChunk(png, "IDAT", QByteArray("\x78\x01\x01\x01\x00\xFE\xFF\x00\x00\x01\x00\x01", 12));
    pngChunk(png, "IEND", QByteArray());
    return png;
}

bool writeSvg(const QString &path)
{
    return saveBytes(path,
                     QByteArray("<svg xmlns='http://www.w3.org/2000/svg' width='20000' "
                                "height='20000'><rect width='20000' height='20000' "
                                "fill='red'/></svg>\n"));
}

bool writeManyScanJpeg(const QString &path, int scans)
{
    const QByteArray bytes = manyScanJpegData(scans);
    return !bytes.isEmpty() && saveBytes(path, bytes);
}

QByteArray manyScanJpegData(int scans)
{
    // Progressive coding spreads the picture over several scans, so the last one only refines what
    // is there and can be repeated.
    const QByteArray jpeg = jpegData(gradient(QSize(64, 64)), 75, true);
    if (jpeg.isEmpty())
        return QByteArray();
    // Repeat the last scan (its SOS segment and entropy data) before EOI.
    const int lastScan = jpeg.lastIndexOf(QByteArray("\xFF\xDA", 2));
    const int end = jpeg.lastIndexOf(QByteArray("\xFF\xD9", 2));
    if (lastScan < 0 || end < lastScan)
        return QByteArray();
    const QByteArray scan = jpeg.mid(lastScan, end - lastScan);
    // Keeps the file up to its end marker, original last scan included, then adds scans further
    // copies and a new end marker.
    QByteArray out = jpeg.left(end);
    for (int i = 0; i < scans; ++i)
        out.append(scan);
    out.append(QByteArray("\xFF\xD9", 2));
    return out;
}

// Makes the bad input called kind at path. The result tells whether path is now in the state asked
// for, and an unknown kind gives false.
bool writeHostile(const QString &path, const QString &kind)
{
    if (kind == QLatin1String("fifo"))
        return makeFifo(path);
    if (kind == QLatin1String("empty"))
        return writeEmpty(path);
    // At four bytes a pixel this is 2147395600 bytes, just under 2^31, so a signed 32-bit byte
    // count still holds it.
    if (kind == QLatin1String("bomb"))
        return writePngHeaderBomb(path, 23170, 23170);
    if (kind == QLatin1String("svg"))
        return writeSvg(path);
    if (kind == QLatin1String("scans"))
        return writeManyScanJpeg(path, 3000);
    if (kind == QLatin1String("folder"))
        return QDir().mkpath(path);
    // Starts with BM, the signature of a bitmap, so a check of the first bytes alone takes it for
    // one.
    if (kind == QLatin1String("text"))
        return saveBytes(path, QByteArray("BMnot really a bitmap at all, only text\n"));
    // Succeeds without creating anything, since the path is meant not to exist.
    return kind == QLatin1String("missing");
}

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    // The result is not checked, because opening the file fails anyway when its folder could not
    // be made.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
           && file.write(bytes) == bytes.size();
}

QByteArray readBytes(const QString &path)
{
    QFile file(path);
    // An unreadable file gives this text rather than an empty array, so a comparison can tell it
    // from an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

} // namespace Fixtures

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace Fixtures {

namespace {

// Runs tool with args; false when it is missing, fails or takes too long.
bool runTool(const QString &tool, const QStringList &args)
{
    if (QStandardPaths::findExecutable(tool).isEmpty())
        return false;
    QProcess process;
    // The tool's errors show up in the test's own output, while its normal output is dropped.
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(tool, args);
    // After 60 s this gives false, and the destructor of process then kills the tool, so none is
    // left running.
    return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit
           && process.exitCode() == 0;
}

// Adds one 12-byte entry to ifd. A value of up to four bytes sits in the entry, padded with zeros;
// a longer one goes to extra, and the entry holds its place in the file. extraAt is where extra
// will start once both arrays are written, so the caller must append extra right after ifd.
void appendTiffEntry(QByteArray &ifd,
                     QByteArray &extra,
                     quint32 extraAt,
                     quint16 tag,
                     quint16 type,
                     quint32 count,
                     const QByteArray &value)
{
    appendLE16(ifd, tag);
    appendLE16(ifd, type);
    appendLE32(ifd, count);
    if (value.size() <= 4) {
        ifd.append(value);
        ifd.append(QByteArray(4 - value.size(), '\0'));
        return;
    }
    appendLE32(ifd, extraAt + quint32(extra.size()));
    extra.append(value);
    // Padding keeps the next value at an even distance from extraAt, since TIFF wants offsets on
    // word boundaries.
    if (extra.size() % 2)
        extra.append('\0');
}

// count is the number of values, not of bytes: three bit depths of 16 bits have count 3 and a
// value six bytes long.
struct TiffTag
{
    quint16 tag, type;
    quint32 count;
    QByteArray value; // little-endian bytes
};

QByteArray le16s(std::initializer_list<quint16> values)
{
    QByteArray out;
    for (const quint16 v : values)
        appendLE16(out, v);
    return out;
}

// A rational takes two of these, numerator first, so {1, 1} is one.
QByteArray le32s(std::initializer_list<quint32> values)
{
    QByteArray out;
    for (const quint32 v : values)
        appendLE32(out, v);
    return out;
}

// Appends an IFD of tags (sorted) at the end of file, its values after it;
// returns its offset.
quint32 appendIfd(QByteArray &file, QVector<TiffTag> tags)
{
    // TIFF demands entries in rising tag order. Sorting here lets callers add tags in whatever
    // order suits them.
    std::sort(tags.begin(), tags.end(), [](const TiffTag &a, const TiffTag &b) {
        return a.tag < b.tag;
    });
    // A directory has to begin at an even offset, and what was appended before may have an odd
    // length.
    if (file.size() % 2)
        file.append('\0');
    const quint32 at = quint32(file.size());
    // Ten tags in a directory at 1000 take 2 + 120 + 4 bytes, so the long values start at 1126.
    const quint32 extraAt = at + 2 + 12 * quint32(tags.size()) + 4;
    QByteArray ifd, extra;
    appendLE16(ifd, quint16(tags.size()));
    for (const TiffTag &t : qAsConst(tags))
        appendTiffEntry(ifd, extra, extraAt, t.tag, t.type, t.count, t.value);
    // No further directory is chained on; each is found only through the offset returned here,
    // which the caller has to store somewhere.
    appendLE32(ifd, 0);
    file.append(ifd);
    file.append(extra);
    return at;
}

} // namespace

// Lets a caller see which tool a format needs. The names have to match those run by the encoding
// functions below. A format not listed gives a null string.
QString encoderFor(const QByteArray &format)
{
    if (format == "webp")
        return QStringLiteral("cwebp");
    if (format == "webp-animated")
        return QStringLiteral("img2webp");
    if (format == "avif")
        return QStringLiteral("avifenc");
    if (format == "heif")
        return QStringLiteral("heif-enc");
    if (format == "jxl")
        return QStringLiteral("cjxl");
    return QString();
}

// Saves image as a JPEG or PNG in a temporary folder, runs the format's tool on it and reads the
// result. A missing tool, a failed run and a format without a branch here give the same empty
// array, so callers cannot tell them apart.
QByteArray encodeWithTool(const QByteArray &format, const QImage &image, int orientation)
{
    QTemporaryDir dir;
    if (!dir.isValid())
        return QByteArray();
    const QString png = dir.filePath(QStringLiteral("in.png"));
    const QString jpg = dir.filePath(QStringLiteral("in.jpg"));
    const QString out = dir.filePath(QStringLiteral("out"));
    // The encoders that carry an orientation take it from a JPEG's EXIF.
    const bool fromJpeg = format == "avif" || format == "jxl" || format == "heif"
                          || (format == "webp" && orientation > 1);
    if (fromJpeg) {
        // The picture passes through a JPEG of quality 95 here, so decoded pixels come close to
        // those of image but need not equal them.
        if (!saveBytes(jpg, withExif(jpegData(image, 95), orientation)))
            return QByteArray();
    } else if (!image.save(png, "png")) {
        return QByteArray();
    }
    // The tools for AVIF and HEIF write a name with an extension, which is then renamed to out, so
    // the reading below opens the same path for each format.
    bool made = false;
    if (format == "webp")
        made = runTool(QStringLiteral("cwebp"),
                       {QStringLiteral("-quiet"),
                        QStringLiteral("-q"),
                        QStringLiteral("95"),
                        QStringLiteral("-metadata"),
                        QStringLiteral("exif"),
                        fromJpeg ? jpg : png,
                        QStringLiteral("-o"),
                        out});
    else if (format == "avif")
        made = runTool(QStringLiteral("avifenc"),
                       {QStringLiteral("-s"),
                        QStringLiteral("10"),
                        jpg,
                        out + QStringLiteral(".avif")})
               && QFile::rename(out + QStringLiteral(".avif"), out);
    else if (format == "heif")
        made = runTool(QStringLiteral("heif-enc"),
                       {QStringLiteral("-q"),
                        QStringLiteral("90"),
                        jpg,
                        QStringLiteral("-o"),
                        out + QStringLiteral(".heic")})
               && QFile::rename(out + QStringLiteral(".heic"), out);
    else if (format == "jxl")
        made = runTool(QStringLiteral("cjxl"),
                       {QStringLiteral("--quiet"), QStringLiteral("--lossless_jpeg=1"), jpg, out});
    if (!made)
        return QByteArray();
    // Has to be read before returning, because dir deletes the folder and the file when it goes
    // out of scope.
    QFile file(out);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray multiPictureHeifData(const QVector<QImage> &pages)
{
    QTemporaryDir dir;
    if (!dir.isValid() || pages.isEmpty())
        return QByteArray();
    // Lossless coding with full chroma keeps sharp colour edges from being blurred by subsampling.
    // Pages are stored in the order in which their files follow.
    QStringList args {QStringLiteral("-L"), QStringLiteral("-p"), QStringLiteral("chroma=444")};
    for (int i = 0; i < pages.size(); ++i) {
        const QString png = dir.filePath(QStringLiteral("p%1.png").arg(i));
        if (!pages.at(i).save(png, "png"))
            return QByteArray();
        args << png;
    }
    const QString out = dir.filePath(QStringLiteral("out.heic"));
    args << QStringLiteral("-o") << out;
    if (!runTool(QStringLiteral("heif-enc"), args))
        return QByteArray();
    QFile file(out);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray animatedWebpData(const QVector<QImage> &frames, int delayMs)
{
    QTemporaryDir dir;
    if (!dir.isValid() || frames.isEmpty())
        return QByteArray();
    QStringList args {QStringLiteral("-loop"), QStringLiteral("0"), QStringLiteral("-lossless")};
    for (int i = 0; i < frames.size(); ++i) {
        const QString png = dir.filePath(QStringLiteral("f%1.png").arg(i));
        if (!frames.at(i).save(png, "png"))
            return QByteArray();
        // A -d option holds for the file after it, so it has to stand before each frame.
        args << QStringLiteral("-d") << QString::number(delayMs) << png;
    }
    const QString out = dir.filePath(QStringLiteral("out.webp"));
    args << QStringLiteral("-o") << out;
    if (!runTool(QStringLiteral("img2webp"), args))
        return QByteArray();
    QFile file(out);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

namespace {

// The chunks of a PNG after its signature: type and payload, in order.
QVector<QPair<QByteArray, QByteArray>> pngChunks(const QByteArray &png)
{
    QVector<QPair<QByteArray, QByteArray>> chunks;
    // Starts after the 8-byte signature. A chunk takes 12 bytes besides its payload, so IHDR with
    // 13 bytes at 8 puts the next chunk at 33. Checksums are skipped over, not compared.
    for (int at = 8; at + 12 <= png.size();) {
        const int length = int(qFromBigEndian<quint32>(png.constData() + at));
        // A length of 2^31 or more turns negative as an int. That, or a payload running past the
        // end, stops the walk, and the chunks found so far are returned.
        if (length < 0 || at + 12 + length > png.size())
            break;
        chunks.append({png.mid(at + 4, 4), png.mid(at + 8, length)});
        at += 12 + length;
    }
    return chunks;
}

void appendChunk(QByteArray &out, const QByteArray &type, const QByteArray &payload)
{
    appendBE32(out, quint32(payload.size()));
    out += type + payload;
    appendBE32(out, crc32(type + payload));
}

void appendBE16(QByteArray &out, quint16 value)
{
    out.append(char(value >> 8));
    out.append(char(value & 0xff));
}

// Encodes each frame as a PNG of its own and moves its image data into one file. The header comes
// from the first frame, so the frames should share its size. A frame that cannot be encoded makes
// the whole result empty.
QByteArray apngData(const QVector<QImage> &frames, const QVector<int> &delaysMs)
{
    QByteArray out("\x89PNG\r\n\x1a\n", 8);
    // Frame controls and fdAT chunks count in one common series, while IDAT has no number. Two
    // frames with one data chunk each give control 0, IDAT, control 1, fdAT 2. A gap or a repeat
    // makes the file invalid.
    quint32 sequence = 0;
    for (int i = 0; i < frames.size(); ++i) {
        // One pixel format for the frames keeps their data in agreement with the single header.
        const QImage frame = frames.at(i).convertToFormat(QImage::Format_RGB32);
        const auto chunks = pngChunks(pngData(frame));
        if (chunks.isEmpty() || chunks.first().first != "IHDR")
            return QByteArray();
        if (i == 0) {
            appendChunk(out, "IHDR", chunks.first().second);
            QByteArray actl;
            appendBE32(actl, quint32(frames.size()));
            appendBE32(actl, 0); // plays forever
            appendChunk(out, "acTL", actl);
        }
        QByteArray fctl;
        appendBE32(fctl, sequence++);
        appendBE32(fctl, quint32(frame.width()));
        appendBE32(fctl, quint32(frame.height()));
        appendBE32(fctl, 0);
        appendBE32(fctl, 0);
        // The delay is a fraction of a second over 1000, so it counts milliseconds, up to 65535.
        // When delays run out the last one repeats: 40 and 80 for four frames give 40, 80, 80, 80.
        // With no delays at all each frame gets 100.
        appendBE16(fctl, quint16(delaysMs.value(i, delaysMs.isEmpty() ? 100 : delaysMs.last())));
        appendBE16(fctl, 1000);
        fctl.append(char(0)); // dispose: none
        fctl.append(char(0)); // blend: source
        appendChunk(out, "fcTL", fctl);
        for (const auto &chunk : chunks) {
            if (chunk.first != "IDAT")
                continue;
            // The first frame stays in plain IDAT chunks, so a reader that knows nothing of
            // animation still shows it.
            if (i == 0) {
                appendChunk(out, "IDAT", chunk.second);
            } else {
                QByteArray fdat;
                appendBE32(fdat, sequence++);
                appendChunk(out, "fdAT", fdat + chunk.second);
            }
        }
    }
    appendChunk(out, "IEND", QByteArray());
    return out;
}

} // namespace

// A PNG is built in this process. JPEG XL is made from such an animated PNG, and AVIF and WebP
// from one still PNG a frame with its delay. Other formats give an empty array, as does a missing
// tool.
QByteArray animationData(const QByteArray &format,
                         const QVector<QImage> &frames,
                         const QVector<int> &delaysMs)
{
    const auto delay
            = [&](int i) { return delaysMs.value(i, delaysMs.isEmpty() ? 100 : delaysMs.last()); };
    // Comes before the temporary folder is made, as it needs neither folder nor tool.
    if (format == "png")
        return apngData(frames, delaysMs);
    QTemporaryDir dir;
    if (!dir.isValid() || frames.isEmpty())
        return QByteArray();
    const QString out = dir.filePath(QStringLiteral("out.") + QString::fromLatin1(format));
    bool made = false;
    if (format == "jxl") {
        const QString apng = dir.filePath(QStringLiteral("in.png"));
        // cjxl takes frames and delays from the animated PNG, and a distance of 0 makes it
        // lossless.
        made = saveBytes(apng, apngData(frames, delaysMs))
               && runTool(QStringLiteral("cjxl"),
                          {QStringLiteral("--quiet"),
                           QStringLiteral("-d"),
                           QStringLiteral("0"),
                           QStringLiteral("-e"),
                           QStringLiteral("1"),
                           apng,
                           out});
    } else if (format == "avif" || format == "webp") {
        const bool avif = format == "avif";
        QStringList args;
        // The whole quantizer range for the (opaque) alpha plane: with
        // avifenc's lossless one, the AV1 encoder's rate control asserts on
        // a long run of frames.
        if (avif)
            args << QStringLiteral("-s") << QStringLiteral("10") << QStringLiteral("--minalpha")
                 << QStringLiteral("0") << QStringLiteral("--maxalpha") << QStringLiteral("63")
                 << QStringLiteral("--timescale") << QStringLiteral("1000");
        else
            args << QStringLiteral("-loop") << QStringLiteral("0") << QStringLiteral("-lossless");
        for (int i = 0; i < frames.size(); ++i) {
            const QString png = dir.filePath(QStringLiteral("f%1.png").arg(i));
            if (!frames.at(i).save(png, "png"))
                return QByteArray();
            // The delay goes before the file it belongs to. With the time scale of 1000 set above,
            // avifenc counts durations in milliseconds, like img2webp.
            args << (avif ? QStringLiteral("--duration") : QStringLiteral("-d"))
                 << QString::number(delay(i)) << png;
        }
        // img2webp names its output with -o, while avifenc takes the last plain argument.
        if (!avif)
            args << QStringLiteral("-o");
        args << out;
        made = runTool(avif ? QStringLiteral("avifenc") : QStringLiteral("img2webp"), args);
    }
    if (!made)
        return QByteArray();
    QFile file(out);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Writes each page as pixels, profile, directory and bit depths, then goes back to fill in the
// link that leads to that directory. brokenPage counts from 0, and an index outside the pages
// breaks none.
QByteArray multiPageTiffData(const QVector<QImage> &pages, int brokenPage, const QByteArray &icc)
{
    QByteArray out("II*\0", 4);
    appendLE32(out, 0); // the first page's directory, filled in below
    // Where the offset of the next directory has to be written: first the header's field at byte
    // 4, later the end of the directory before it.
    int nextLink = 4;
    const auto setLE32
            = [&out](int at, quint32 value) { qToLittleEndian<quint32>(value, out.data() + at); };
    for (int i = 0; i < pages.size(); ++i) {
        const QImage page = pages.at(i).convertToFormat(QImage::Format_RGB888);
        const int stripAt = out.size();
        for (int y = 0; y < page.height(); ++y)
            out.append(reinterpret_cast<const char *>(page.constScanLine(y)), page.width() * 3);
        // Keeps the profile, and below it the directory, at even offsets. The byte count in the
        // directory is computed from the page's size and leaves this padding out.
        if (out.size() % 2)
            out.append(char(0));
        const int iccAt = out.size();
        out += icc;
        if (out.size() % 2)
            out.append(char(0));
        const int directory = out.size();
        setLE32(nextLink, quint32(directory));
        const quint32 bytes = quint32(page.width() * page.height() * 3);
        // The broken page points its pixels almost 2 GB into the file, far past the end. Its
        // directory and the link to the next page stay valid, so the other pages can still be
        // reached.
        const quint32 strip = i == brokenPage ? 0x7ffffff0u : quint32(stripAt);
        const int entries = icc.isEmpty() ? 10 : 11;
        // The bit depths are written right after the directory: one at 1000 with ten entries ends
        // at 1126. The loop at the end of the page must stay the next thing written.
        const quint32 bitsAt = quint32(directory + 2 + entries * 12 + 4);
        struct Entry
        {
            quint16 tag, type;
            quint32 count, value;
        };
        // Entries stand in rising tag order. The profile comes last, so leaving it out only takes
        // a smaller entries count.
        const Entry table[11] = {{256, 4, 1, quint32(page.width())},
                                 {257, 4, 1, quint32(page.height())},
                                 {258, 3, 3, bitsAt},
                                 {259, 3, 1, 1},
                                 {262, 3, 1, 2},
                                 {273, 4, 1, strip},
                                 {277, 3, 1, 3},
                                 {278, 4, 1, quint32(page.height())},
                                 {279, 4, 1, bytes},
                                 {284, 3, 1, 1},
                                 {34675, 7, quint32(icc.size()), quint32(iccAt)}};
        appendLE16(out, quint16(entries));
        for (int k = 0; k < entries; ++k) {
            const Entry &e = table[k];
            appendLE16(out, e.tag);
            appendLE16(out, e.type);
            appendLE32(out, e.count);
            if (e.type == 3 && e.count == 1) {
                appendLE16(out, quint16(e.value));
                appendLE16(out, 0);
            } else {
                appendLE32(out, e.value);
            }
        }
        // The link written next stays zero on the last page, which ends the chain.
        nextLink = out.size();
        appendLE32(out, 0);
        for (int k = 0; k < 3; ++k)
            appendLE16(out, 8);
    }
    return out;
}

namespace {

quint32 be32At(const QByteArray &b, int at)
{
    return qFromBigEndian<quint32>(b.constData() + at);
}

// Offset of the first child box of type inside [from, end), -1 when none.
int childBox(const QByteArray &b, int from, int end, const char *type)
{
    for (int at = from; at + 8 <= end;) {
        const int size = int(be32At(b, at));
        // Sizes 0 (up to the end of the file) and 1 (a 64-bit size follows) have special meanings
        // and are not handled: they end the search like a damaged box.
        if (size < 8 || at + size > end)
            return -1;
        if (b.mid(at + 4, 4) == type)
            return at;
        at += size;
    }
    return -1;
}

// A box begins with its size, header included. After an insertion each box around that place must
// grow, or a reader would lose its way among the boxes that follow.
void growBox(QByteArray &b, int at, int by)
{
    qToBigEndian(quint32(int(be32At(b, at)) + by), b.data() + at);
}

// Reads a big-endian number of size bytes, so 01 02 gives 258. Size 0 gives 0, which suits fields
// that a file leaves out.
quint64 readSized(const QByteArray &b, int at, int size)
{
    quint64 v = 0;
    for (int i = 0; i < size; ++i)
        v = (v << 8) | uchar(b.at(at + i));
    return v;
}

// Overwrites the bytes in place from the last to the first and moves nothing. Bits that do not fit
// in size bytes are dropped.
void writeSized(QByteArray &b, int at, int size, quint64 v)
{
    for (int i = size - 1; i >= 0; --i, v >>= 8)
        b[at + i] = char(v & 0xFF);
}

} // namespace

// Adds a rotation property to the main picture of a HEIF file: an irot box at the end of the
// property list, a link from the item to it, larger sizes for the boxes around both, and corrected
// data offsets. The pixels are untouched. A layout that does not meet the checks below gives an
// empty array.
QByteArray withIrot(const QByteArray &source, int quarterTurns)
{
    QByteArray b = source;
    const int meta = childBox(b, 0, b.size(), "meta");
    if (meta < 0)
        return QByteArray();
    const int metaEnd = meta + int(be32At(b, meta));
    const int mdat = childBox(b, 0, b.size(), "mdat");
    if (mdat >= 0 && mdat < meta)
        return QByteArray(); // the data first: its offsets would not move
    // meta carries four bytes of version and flags after its 8-byte header, so its children start
    // at 12. iprp and ipco are plain boxes, whose children start at 8.
    const int pitm = childBox(b, meta + 12, metaEnd, "pitm");
    const int iloc = childBox(b, meta + 12, metaEnd, "iloc");
    const int iprp = childBox(b, meta + 12, metaEnd, "iprp");
    // Only version 0 of pitm is taken, as the item number is read below as 16 bits.
    if (pitm < 0 || iloc < 0 || iprp < 0 || b.at(pitm + 8) != 0)
        return QByteArray();
    const quint32 primary = qFromBigEndian<quint16>(b.constData() + pitm + 12);
    const int iprpEnd = iprp + int(be32At(b, iprp));
    const int ipco = childBox(b, iprp + 8, iprpEnd, "ipco");
    const int ipma = childBox(b, iprp + 8, iprpEnd, "ipma");
    // The positions found above are used again after the insertions. That works only when iloc
    // lies before iprp, and ipco before ipma, so that the bytes put in come after what is still to
    // be edited.
    if (ipco < 0 || ipma < ipco || iloc > iprp)
        return QByteArray();
    // Items refer to properties by their place in ipco, counted from 1, so the new one at the end
    // gets properties + 1.
    int properties = 0;
    const int ipcoEnd = ipco + int(be32At(b, ipco));
    for (int at = ipco + 8; at + 8 <= ipcoEnd; at += int(be32At(b, at)))
        ++properties;

    // The association goes in first (it lies after ipco), then the property.
    const int version = b.at(ipma + 8);
    // The lowest flag bit says whether a property index takes one byte or two.
    const bool wide = b.at(ipma + 11) & 1;
    const quint32 entries = be32At(b, ipma + 12);
    int at = ipma + 16;
    int added = 0;
    // An entry is an item number, a count byte and that many indexes. Entries of other items are
    // stepped over until the main picture's is found.
    for (quint32 e = 0; e < entries; ++e) {
        const int idBytes = version < 1 ? 2 : 4;
        const quint32 item
                = idBytes == 2 ? qFromBigEndian<quint16>(b.constData() + at) : be32At(b, at);
        at += idBytes;
        const int count = uchar(b.at(at));
        const int each = wide ? 2 : 1;
        if (item == primary) {
            b[at] = char(count + 1);
            // With five properties present the new one is number 6. In the one-byte form it is
            // stored as 0x86, where the top bit marks it as essential.
            QByteArray association;
            if (wide)
                association = QByteArray(1, char(((properties + 1) >> 8) & 0x7F))
                              + char((properties + 1) & 0xFF);
            else
                association = QByteArray(1, char(0x80 | (properties + 1)));
            // Goes after the item's existing indexes, because transformations apply in the order
            // listed and this one has to come last.
            b.insert(at + 1 + count * each, association);
            added = association.size();
            break;
        }
        at += 1 + count * each;
    }
    if (!added)
        return QByteArray();
    growBox(b, ipma, added);
    QByteArray irot;
    // Nine bytes are the whole box: four of size, four of type and one for the angle.
    appendBE32(irot, 9);
    irot.append("irot");
    // Only two bits are kept, so 5 turns count as 1. The standard counts them anticlockwise.
    irot.append(char(quarterTurns & 3));
    // ipcoEnd still holds, as the index added before lies further back in the file.
    b.insert(ipcoEnd, irot);
    growBox(b, ipco, irot.size());
    // iprp and meta contain both insertions, so they grow by the sum, while ipma and ipco grow by
    // their own part.
    growBox(b, iprp, added + irot.size());
    growBox(b, meta, added + irot.size());
    const int shift = added + irot.size();

    // Every item's data lies after the metadata now by shift more bytes.
    const int ilocVersion = b.at(iloc + 8);
    // Field widths are packed two to a byte: 0x44 means offsets of four bytes and lengths of four.
    // The fourth width has a meaning only from version 1 on.
    const int offsetSize = uchar(b.at(iloc + 12)) >> 4;
    const int lengthSize = uchar(b.at(iloc + 12)) & 15;
    const int baseSize = uchar(b.at(iloc + 13)) >> 4;
    const int indexSize = ilocVersion >= 1 ? (uchar(b.at(iloc + 13)) & 15) : 0;
    int p = iloc + 14;
    const quint32 items
            = ilocVersion < 2 ? qFromBigEndian<quint16>(b.constData() + p) : be32At(b, p);
    p += ilocVersion < 2 ? 2 : 4;
    for (quint32 i = 0; i < items; ++i) {
        p += ilocVersion < 2 ? 2 : 4; // item id
        int method = 0;
        if (ilocVersion >= 1) {
            method = qFromBigEndian<quint16>(b.constData() + p) & 15;
            p += 2;
        }
        p += 2; // data reference index
        const int baseAt = p;
        p += baseSize;
        const int extents = qFromBigEndian<quint16>(b.constData() + p);
        p += 2;
        // Method 0 counts offsets from the start of the file. The others count from a place inside
        // the metadata or another item, which moves along with its data.
        const bool moves = method == 0;
        // An item with a base offset has only that moved, and one without has each extent moved.
        // Doing both would shift the data twice.
        if (moves && baseSize)
            writeSized(b, baseAt, baseSize, readSized(b, baseAt, baseSize) + quint64(shift));
        for (int e = 0; e < extents; ++e) {
            p += indexSize;
            if (moves && !baseSize && offsetSize)
                writeSized(b, p, offsetSize, readSized(b, p, offsetSize) + quint64(shift));
            p += offsetSize + lengthSize;
        }
    }
    return b;
}

QByteArray dngData(const QImage &raw, int orientation, const QByteArray &previewJpeg)
{
    // The colour pattern repeats every two pixels, so odd sides lose their last row or column: 101
    // x 75 becomes 100 x 74.
    const int width = raw.width() & ~1;
    const int height = raw.height() & ~1;
    // RGGB: each 2 x 2 cell takes the red and blue of the picture's pixel there.
    QByteArray samples;
    samples.reserve(width * height * 2);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The four sites of a cell read the same pixel, its top left one, so a cell holds one
            // colour's red, green and blue and the other three pixels are ignored.
            const QColor c = raw.pixelColor(x & ~1, y & ~1);
            const bool redSite = !(y & 1) && !(x & 1);
            const bool blueSite = (y & 1) && (x & 1);
            const int level = redSite ? c.red() : blueSite ? c.blue() : c.green();
            // Level 0 becomes 64 and level 255 becomes 64 + 3825 = 3889. The black and white level
            // tags below state the same numbers, so a change here has to be made there too.
            appendLE16(samples, quint16(64 + level * 15)); // 12 bits above a black of 64
        }
    }
    QByteArray file("II*\0", 4);
    appendLE32(file, 0); // IFD0, set below
    const quint32 rawAt = quint32(file.size());
    file.append(samples);
    quint32 previewAt = 0;
    if (!previewJpeg.isEmpty()) {
        previewAt = quint32(file.size());
        file.append(previewJpeg);
    }

    // The preview gets a directory of its own, written first because the main one has to name its
    // offset.
    quint32 previewIfd = 0;
    if (!previewJpeg.isEmpty()) {
        QBuffer buffer;
        buffer.setData(previewJpeg);
        buffer.open(QIODevice::ReadOnly);
        // The size is read from the preview's own header, so the tags agree with the JPEG whatever
        // the size of raw.
        const QSize size = QImageReader(&buffer, "jpeg").size();
        previewIfd = appendIfd(file,
                               {
                                       {254, 4, 1, le32s({1})}, // a reduced picture
                                       {256, 4, 1, le32s({quint32(size.width())})},
                                       {257, 4, 1, le32s({quint32(size.height())})},
                                       {258, 3, 3, le16s({8, 8, 8})},
                                       {259, 3, 1, le16s({7})}, // JPEG
                                       {262, 3, 1, le16s({6})}, // YCbCr
                                       {273, 4, 1, le32s({previewAt})},
                                       {277, 3, 1, le16s({3})},
                                       {278, 4, 1, le32s({quint32(size.height())})},
                                       {279, 4, 1, le32s({quint32(previewJpeg.size())})},
                               });
    }
    const QByteArray identity = [] {
        QByteArray m;
        // Nine rationals, row by row. Places 0, 4 and 8 are the diagonal and become 1/1, the
        // others 0/1.
        for (int i = 0; i < 9; ++i)
            m.append(le32s({quint32(i % 4 == 0 ? 1 : 0), 1}));
        return m;
    }();
    QVector<TiffTag> tags = {
            {254, 4, 1, le32s({0})}, // the main picture
            {256, 4, 1, le32s({quint32(width)})},
            {257, 4, 1, le32s({quint32(height)})},
            {258, 3, 1, le16s({16})},
            {259, 3, 1, le16s({1})},
            {262, 3, 1, le16s({32803})}, // CFA
            {271, 2, 7, QByteArray("Varnel\0", 7)},
            {272, 2, 5, QByteArray("Test\0", 5)},
            {273, 4, 1, le32s({rawAt})},
            {274, 3, 1, le16s({quint16(orientation)})},
            {277, 3, 1, le16s({1})},
            {278, 4, 1, le32s({quint32(height)})},
            {279, 4, 1, le32s({quint32(samples.size())})},
            {284, 3, 1, le16s({1})},
            {33421, 3, 2, le16s({2, 2})},                     // CFA repeat
            {33422, 1, 4, QByteArray("\x00\x01\x01\x02", 4)}, // RGGB
            {50706, 1, 4, QByteArray("\x01\x04\x00\x00", 4)}, // DNG 1.4
            {50708, 2, 12, QByteArray("Varnel Test\0", 12)},
            {50714, 3, 1, le16s({64})},               // black level
            {50717, 3, 1, le16s({64 + 255 * 15})},    // white level
            {50721, 10, 9, identity},                 // colour matrix
            {50728, 5, 3, le32s({1, 1, 1, 1, 1, 1})}, // as-shot neutral
    };
    // Tag 330 belongs among the lower tags; appendIfd() sorts it into place.
    if (previewIfd)
        tags.append({330, 4, 1, le32s({previewIfd})}); // SubIFDs
    const quint32 ifd0 = appendIfd(file, tags);
    // The main directory is written last, so the header's link to it can be filled in only now.
    qToLittleEndian(ifd0, file.data() + 4);
    return file;
}

} // namespace Fixtures
