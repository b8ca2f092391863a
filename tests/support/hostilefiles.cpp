/*
 * Builds a table of damaged, lying and oversized picture files, each row with the outcome expected
 * of it. A row holds a function that writes its files into a given folder and returns their paths,
 * so the bytes are made when the row is used and not when table() runs. sample() delivers a
 * well-formed file per kind; the helpers patch it at known field offsets or assemble small files
 * by hand. An empty path list means that a file could not be written or that no sample could be
 * made, and the rows pass this on instead of failing.
 */
#include "hostilefiles.h"

#include "decode/guardedreader.h"
#include "decode/pictureformats.h"
#include "fixtures.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImageWriter>
#include <QMutex>
#include <QRandomGenerator>
#include <QtEndian>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace HostileFiles {

namespace {

// Suffix each format's own files carry.
QString ownSuffix(const QByteArray &format)
{
    // The listed formats differ from their suffix; the rest, such as "png" or "webp", fall through
    // and use their own name.
    if (format == "jpeg")
        return QStringLiteral("jpg");
    if (format == "tiff")
        return QStringLiteral("tif");
    if (format == "heif")
        return QStringLiteral("heic");
    if (format == "raw")
        return QStringLiteral("dng");
    return QString::fromLatin1(format);
}

// An empty array succeeds as well: write() returns 0, which equals the size. The empty-file row
// depends on that.
bool save(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Writes each variant as "<prefix>-<n>.<suffix>" and returns the paths; an
// empty list when one could not be written.
QStringList saveAll(const QString &folder,
                    const QString &prefix,
                    const QString &suffix,
                    const QVector<QByteArray> &variants)
{
    QStringList paths;
    for (int i = 0; i < variants.size(); ++i) {
        // The number is padded to three digits, so variant 7 of "png-header" becomes
        // "png-header-007.png" and the files sort in variant order. The prefix must hold no
        // "%1"-like text, since the later arg() calls would replace it; slug() sees to that.
        const QString path = QDir(folder).filePath(
                QStringLiteral("%1-%2.%3").arg(prefix).arg(i, 3, 10, QLatin1Char('0')).arg(suffix));
        // One failure gives up the whole row; files written before it stay in the folder.
        if (!save(path, variants.at(i)))
            return {};
        paths.append(path);
    }
    return paths;
}

// Encodes through Qt's own image plugins into memory. A compression of -1 leaves the plugin's
// default in place.
QByteArray encoded(const QImage &image,
                   const QByteArray &format,
                   bool progressive = false,
                   int compression = -1)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(90);
    if (progressive)
        writer.setProgressiveScanWrite(true);
    if (compression >= 0)
        writer.setCompression(compression);
    writer.write(image);
    return bytes;
}

// Overwrites in place without a bounds check: at and the byte after it must lie inside the array.
// The two setters below ask the same, setLE32 for four bytes.
void setBE16(QByteArray &bytes, int at, quint16 value)
{
    qToBigEndian(value, bytes.data() + at);
}

void setLE16(QByteArray &bytes, int at, quint16 value)
{
    qToLittleEndian(value, bytes.data() + at);
}

void setLE32(QByteArray &bytes, int at, quint32 value)
{
    qToLittleEndian(value, bytes.data() + at);
}

using Fixtures::appendBE32;
using Fixtures::appendLE16;
using Fixtures::appendLE32;

// Position of the first JPEG marker `second` (after 0xFF), -1 when absent.
int jpegMarker(const QByteArray &jpeg, char second)
{
    // A plain search for the byte pair, not a walk from segment to segment, so it finds the first
    // such pair wherever it stands.
    return jpeg.indexOf(QByteArray("\xFF", 1) + second);
}

// A JPEG whose frame header claims width x height.
QByteArray jpegClaiming(quint16 width, quint16 height)
{
    QByteArray jpeg = sample("jpeg");
    const int sof = jpegMarker(jpeg, '\xC0');
    // Counted from the 0xFF of the marker: two marker bytes, two length bytes and one precision
    // byte come first, then height at 5 and width at 7. The scan data still belongs to the 48 x 32
    // sample. The sample has to be baseline, since a progressive file uses another frame marker
    // than 0xC0.
    setBE16(jpeg, sof + 5, height);
    setBE16(jpeg, sof + 7, width);
    return jpeg;
}

// The sample JPEG with an APP1 segment of payload right after SOI.
QByteArray jpegWithApp1(const QByteArray &payload)
{
    QByteArray segment("\xFF\xE1", 2);
    // The length field counts its own two bytes but not the marker: a payload of 8 bytes is stored
    // as 00 0A. Payloads above 65533 bytes would not fit the field.
    segment.append(char(((payload.size() + 2) >> 8) & 0xFF));
    segment.append(char((payload.size() + 2) & 0xFF));
    segment.append(payload);
    QByteArray jpeg = sample("jpeg");
    // Offset 2 lies right behind the two SOI bytes, before the segments of the sample.
    jpeg.insert(2, segment);
    return jpeg;
}

// An EXIF block: big-endian TIFF header, then an IFD of `count` entries of
// which only `present` are there, each an orientation tag; nextIfd at the end.
QByteArray exifBlock(
        quint16 count, int present, quint32 ifdOffset, quint32 valueCount, quint32 nextIfd)
{
    QByteArray tiff("MM\x00\x2A", 4);
    // Offsets count from the "MM", so 8 is the true place of the IFD and any other value sends the
    // reader elsewhere.
    appendBE32(tiff, ifdOffset);
    // The claimed count is independent of present. With count 0xFFFF and one entry there, a reader
    // trusting the count would go on for 65534 entries past the data.
    tiff.append(char(count >> 8));
    tiff.append(char(count & 0xFF));
    for (int i = 0; i < present; ++i) {
        tiff.append(QByteArray("\x01\x12\x00\x03", 4)); // Orientation, SHORT
        appendBE32(tiff, valueCount);
        // A SHORT sits in the first two of the four value bytes, so this reads as orientation 6.
        tiff.append(QByteArray("\x00\x06\x00\x00", 4));
    }
    appendBE32(tiff, nextIfd);
    return QByteArray("Exif\x00\x00", 6) + tiff;
}

// A GIF89a logical screen of width x height with a two-colour table and
// `frames` frames of frameWidth x frameHeight at (left, top), each carrying
// only a clear and an end code; lzwSize is the LZW minimum code size.
QByteArray gifCanvas(quint16 width,
                     quint16 height,
                     int frames,
                     quint16 frameWidth,
                     quint16 frameHeight,
                     quint16 left = 0,
                     quint16 top = 0,
                     quint8 lzwSize = 2)
{
    QByteArray gif("GIF89a");
    appendLE16(gif, width);
    appendLE16(gif, height);
    gif.append(char(0x80)); // global table of 2 colours
    gif.append(char(0));
    gif.append(char(0));
    gif.append(QByteArray("\x00\x00\x00\xFF\xFF\xFF", 6));
    // The looping extension, 19 bytes long, is written for animations alone; its repeat count of 0
    // means without end.
    if (frames > 1)
        gif.append(QByteArray("\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00", 19));
    for (int i = 0; i < frames; ++i) {
        gif.append(QByteArray("\x21\xF9\x04\x00\x00\x00\x00\x00", 8)); // no delay
        gif.append(char(0x2C));
        appendLE16(gif, left);
        appendLE16(gif, top);
        appendLE16(gif, frameWidth);
        appendLE16(gif, frameHeight);
        // No flags: the frame has no local colour table and uses the global one.
        gif.append(char(0));
        // The data byte below suits a minimum size of 2, where codes start at three bits. Other
        // sizes leave that byte as it is, so the decoder reads it with a different code width.
        gif.append(char(lzwSize));
        // Clear (4) and end (5) codes of three bits each, least significant first.
        gif.append(QByteArray("\x01\x2C\x00", 3));
    }
    gif.append(char(0x3B));
    return gif;
}

// Offset of the first image descriptor of the three-frame sample GIF.
constexpr int sampleGifFrame = 6 + 7 + 768 + 19 + 8;

// A grey TIFF, uncompressed, one strip. Zero for stripOffset or byteCount
// means the true value; entries overrides the IFD's entry count.
QByteArray tiffGray(quint32 width,
                    quint32 height,
                    const QByteArray &pixels,
                    quint32 stripOffset = 0,
                    quint32 byteCount = 0,
                    int entries = -1)
{
    // One IFD entry before it is written out: 12 bytes in the file, with the value inline.
    struct Entry
    {
        quint16 tag, type;
        quint32 count, value;
    };
    // The pixels start behind the 8-byte header, the 2-byte entry count, nine entries of 12 bytes
    // and the 4-byte link to the next IFD: 8 + 2 + 108 + 4 = 122. The nine here and in the count
    // below must follow the table when a row is added to it.
    const quint32 dataAt = 8 + 2 + 9 * 12 + 4;
    // TIFF wants the entries in ascending tag order. Type 3 is SHORT and type 4 is LONG, which
    // lets width, height, strip offset and byte count take full 32-bit values.
    const Entry table[] = {
            {256, 4, 1, width},
            {257, 4, 1, height},
            {258, 3, 1, 8},
            {259, 3, 1, 1},
            {262, 3, 1, 1},
            {273, 4, 1, stripOffset ? stripOffset : dataAt},
            {277, 3, 1, 1},
            {278, 4, 1, height},
            {279, 4, 1, byteCount ? byteCount : quint32(pixels.size())},
    };
    QByteArray tiff("II*\0", 4);
    appendLE32(tiff, 8);
    // Zero is a meaningful lie for the entry count, so the default that asks for the true value is
    // -1 here and not 0 as in the other two overrides.
    appendLE16(tiff, quint16(entries >= 0 ? entries : 9));
    for (const Entry &e : table) {
        appendLE16(tiff, e.tag);
        appendLE16(tiff, e.type);
        appendLE32(tiff, e.count);
        // A little-endian SHORT fills the first two value bytes; the two zero bytes keep the entry
        // at 12 bytes.
        if (e.type == 3) {
            appendLE16(tiff, quint16(e.value));
            appendLE16(tiff, 0);
        } else {
            appendLE32(tiff, e.value);
        }
    }
    appendLE32(tiff, 0);
    tiff.append(pixels);
    return tiff;
}

// Values climb by 7 and wrap at 256: pixel 36 is 252, pixel 37 is 3.
QByteArray grayPixels(int count)
{
    QByteArray pixels(count, '\0');
    for (int i = 0; i < count; ++i)
        pixels[i] = char(i * 7);
    return pixels;
}

// An 8-bit run-length BMP of 16 x 8 with four colours: runs, an absolute
// run, a delta and the end codes.
QByteArray rleBmp()
{
    QByteArray data;
    for (int y = 0; y < 8; ++y) {
        if (y == 3) {
            // The delta takes the place of row 3. It moves the position to column 4 of row 4, so
            // row 3 gets no pixels at all and the next pass writes from there.
            data.append(QByteArray("\x00\x02\x04\x01", 4)); // delta: 4 right, 1 down
            continue;
        }
        // A normal row is a run of 6, four literal pixels and another run of 6, which makes the
        // full 16. Four literal bytes are an even number, so the absolute run needs no padding
        // byte.
        data.append(char(6));
        data.append(char(y % 4));
        data.append(QByteArray("\x00\x04\x01\x02\x03\x00", 6)); // absolute run of 4
        data.append(char(6));
        data.append(char((y + 1) % 4));
        data.append(QByteArray("\x00\x00", 2)); // end of line
    }
    data.append(QByteArray("\x00\x01", 2)); // end of bitmap
    const quint32 palette = 4 * 4;
    // Pixel data begins after the file header, the info header and four palette entries of 4
    // bytes: 14 + 40 + 16 = 70.
    const quint32 offset = 14 + 40 + palette;
    QByteArray bmp("BM");
    appendLE32(bmp, offset + quint32(data.size()));
    appendLE32(bmp, 0);
    appendLE32(bmp, offset);
    appendLE32(bmp, 40);
    appendLE32(bmp, 16);
    appendLE32(bmp, 8);
    appendLE16(bmp, 1);
    appendLE16(bmp, 8);
    appendLE32(bmp, 1); // BI_RLE8
    appendLE32(bmp, quint32(data.size()));
    appendLE32(bmp, 2835);
    appendLE32(bmp, 2835);
    // Four colours used; without this number an 8-bit BMP is taken to have 256 palette entries.
    appendLE32(bmp, 4);
    appendLE32(bmp, 0);
    bmp.append(QByteArray("\x00\x00\xFF\x00\x00\xFF\x00\x00\xFF\x00\x00\x00\xFF\xFF\xFF\x00", 16));
    bmp.append(data);
    return bmp;
}

// The BMP sample claiming width x height.
QByteArray bmpClaiming(const QByteArray &kind, qint32 width, qint32 height)
{
    QByteArray bmp = sample(kind);
    // The info header starts at 14 with its own 4-byte size, so width lies at 18 and height at 22.
    // A negative height marks rows stored from the top down.
    setLE32(bmp, 18, quint32(width));
    setLE32(bmp, 22, quint32(height));
    return bmp;
}

// at is a byte offset into the sample of that kind and must leave room for four bytes.
QByteArray patchedLE32(const QByteArray &kind, int at, quint32 value)
{
    QByteArray bytes = sample(kind);
    setLE32(bytes, at, value);
    return bytes;
}

// The PNG sample with the length field of its first chunk of type set.
QByteArray pngChunkLength(const char *type, quint32 length)
{
    QByteArray png = sample("png");
    const int at = png.indexOf(type);
    // A chunk starts with its length, so the field lies in the four bytes before the type. The
    // type has to occur in the sample, as IHDR, IDAT and IEND do.
    qToBigEndian(length, png.data() + at - 4);
    return png;
}

// Cut points: the first bytes one by one, then fractions of the whole.
QVector<QByteArray> truncations(const QByteArray &whole)
{
    QVector<int> cuts = {1, 2, 3, 4, 5, 6, 8, 10, 12, 16, 20, 24, 32, 48, 64, 100, 200};
    // The steps are twentieths in spite of the variable's name: a file of 1000 bytes is cut at 50,
    // 100 and so on up to 950.
    for (int tenth = 1; tenth < 20; ++tenth)
        cuts.append(int(qint64(whole.size()) * tenth / 20));
    cuts.append(whole.size() - 2);
    cuts.append(whole.size() - 1);
    // unique() drops neighbouring duplicates alone, so the cuts must be sorted first.
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    QVector<QByteArray> out;
    for (const int cut : qAsConst(cuts)) {
        // Removes fixed cuts that are not shorter than the file: a 150-byte sample loses the cut
        // at 200. Each variant is thus non-empty and really truncated.
        if (cut > 0 && cut < whole.size())
            out.append(whole.left(cut));
    }
    return out;
}

// Variants with 1 to 8 flipped bits each, from a fixed seed per sample.
QVector<QByteArray> bitFlips(const QByteArray &whole, quint32 seed, int count)
{
    // The same seed yields the same files on each run, so a failing variant can be made again from
    // its row and number. whole must not be empty, since a position is drawn from its size.
    QRandomGenerator random(seed);
    QVector<QByteArray> out;
    for (int i = 0; i < count; ++i) {
        QByteArray bytes = whole;
        // Cycles through 1 to 8: variant 0 has one flip, variant 7 has eight and variant 8 has one
        // again. Two flips can hit the same bit and cancel out.
        const int flips = 1 + i % 8;
        for (int f = 0; f < flips; ++f) {
            const int at = int(random.bounded(quint32(bytes.size())));
            bytes[at] = char(bytes.at(at) ^ (1 << random.bounded(8)));
        }
        out.append(bytes);
    }
    return out;
}

// Bit flips inside the PNG's chunk payloads with every CRC made right again,
// so that the flips reach the decompressor and filters, not the CRC check.
QVector<QByteArray> pngFlipsMended(quint32 seed, int count)
{
    const QByteArray png = sample("png");
    QVector<QByteArray> out;
    for (QByteArray bytes : bitFlips(png, seed, count)) {
        // Puts back the signature, as a flip there would end the decoding before the chunks are
        // reached.
        bytes.replace(0, 8, png.left(8));
        for (int at = 8; at + 12 <= bytes.size();) {
            // The length comes from the undamaged sample and not from the flipped copy, where it
            // could send the walk out of the array. Length and type are then restored, which
            // leaves the payload as the damaged part.
            const quint32 length = qFromBigEndian<quint32>(png.constData() + at);
            qToBigEndian(length, bytes.data() + at);
            memcpy(bytes.data() + at + 4, png.constData() + at + 4, 4);
            // The PNG checksum covers type and payload but not the length, hence length + 4 bytes
            // starting at the type.
            const QByteArray typed = bytes.mid(at + 4, int(length) + 4);
            qToBigEndian(Fixtures::crc32(typed), bytes.data() + at + 8 + int(length));
            // Length, type and checksum take 4 bytes each. The first chunk starts at 8 and IHDR
            // holds 13 bytes, so the second starts at 8 + 12 + 13 = 33.
            at += 12 + int(length);
        }
        out.append(bytes);
    }
    return out;
}

// Keeps the file size and blanks the rest. With keep at or above the size, the copy comes back
// unchanged.
QByteArray zeroedAfter(const QByteArray &whole, int keep)
{
    QByteArray bytes = whole;
    for (int i = keep; i < bytes.size(); ++i)
        bytes[i] = 0;
    return bytes;
}

// Names that differ merely in case or punctuation give the same slug, and their files would
// overwrite each other in one folder; row names have to differ in more than that.
QString slug(const QString &name)
{
    QString out;
    for (const QChar c : name)
        out.append(c.isLetterOrNumber() ? c.toLower() : QLatin1Char('-'));
    return out;
}

// A row of byte variants written under one suffix.
Row bytesRow(const QString &name,
             const QByteArray &format,
             Outcome outcome,
             std::function<QVector<QByteArray>()> variants,
             const QString &suffix = QString())
{
    const QString prefix = slug(name);
    const QString ext = suffix.isEmpty() ? ownSuffix(format) : suffix;
    // The closure copies all it needs, so the row outlives this call. variants() runs each time
    // the row is written, not here.
    return Row {name, format, outcome, [=](const QString &folder) {
                    return saveAll(folder, prefix, ext, variants());
                }};
}

// Paths of folder/prefix-<n>.<suffix>, one per suffix.
QStringList pathsUnderSuffixes(const QString &folder,
                               const QString &prefix,
                               const QStringList &suffixList)
{
    QStringList paths;
    for (int i = 0; i < suffixList.size(); ++i)
        paths.append(QDir(folder).filePath(
                QStringLiteral("%1-%2.%3").arg(prefix).arg(i).arg(suffixList.at(i))));
    return paths;
}

// The target comes first and need not exist, which the loops and dangling links rely on.
bool link(const QString &target, const QString &path)
{
    return QFile::link(target, path);
}

// A WebP whose VP8X header claims a canvas of width x height, with no frame.
QByteArray webpCanvas(quint32 width, quint32 height)
{
    // The RIFF size 0x16 is 22: 4 bytes for "WEBP", 8 for the chunk header and 10 for the VP8X
    // payload. The payload is four flag bytes, here with the animation bit, and the two sides.
    QByteArray webp("RIFF\x16\0\0\0WEBPVP8X\x0A\0\0\0\x02\0\0\0", 24);
    // Each side is stored less one in 24 bits, so 1 << 24 is the largest that fits, as FF FF FF. A
    // side of 0 cannot be expressed.
    for (const quint32 side : {width - 1, height - 1}) {
        webp.append(char(side & 0xFF));
        webp.append(char((side >> 8) & 0xFF));
        webp.append(char((side >> 16) & 0xFF));
    }
    return webp;
}

// The format's sample with every spatial-extents property saying width x height.
QVector<QByteArray> withExtents(const QByteArray &format, quint32 width, quint32 height)
{
    QByteArray bytes = sample(format);
    // No sample means no variants, and the row then reports no paths.
    if (bytes.isEmpty())
        return {};
    for (int at = bytes.indexOf("ispe"); at >= 0; at = bytes.indexOf("ispe", at + 1)) {
        // Counted from the type: four bytes of type and four of version and flags, then width at 8
        // and height at 12. Patching each occurrence matters because a file can hold such a
        // property for more than one image.
        qToBigEndian(width, bytes.data() + at + 8);
        qToBigEndian(height, bytes.data() + at + 12);
    }
    return {bytes};
}

// The sample with the size field of each of its boxes in turn made huge,
// zero, one (a 64-bit size follows) or smaller than a box header.
QVector<QByteArray> hugeBoxes(const QByteArray &format)
{
    const QByteArray whole = sample(format);
    QVector<QByteArray> out;
    for (const char *type :
         {"ftyp", "meta", "hdlr", "pitm", "iloc", "iinf", "iprp", "ipco", "ispe", "ipma", "mdat"}) {
        const int at = whole.indexOf(type);
        // Covers both a type that is absent, where indexOf() gives -1, and one too close to the
        // start to have a size field before it. An empty sample thus yields an empty list.
        if (at < 4)
            continue;
        // An ordinary box header takes 8 bytes, so 3 is too small to hold even that, while 0 means
        // that the box runs to the end of the file.
        for (const quint32 size : {0xFFFFFFFFu, 0u, 1u, 3u, 0x7FFFFFF0u}) {
            QByteArray bytes = whole;
            qToBigEndian(size, bytes.data() + at - 4);
            out.append(bytes);
        }
    }
    return out;
}

// A bare JPEG XL codestream whose SizeHeader states width x height, then the
// sample's codestream from past its own header (a decoder reading on finds garbage).
QByteArray jxlClaiming(quint32 width, quint32 height)
{
    QByteArray out("\xFF\x0A", 2);
    int n = 0;
    // Fields are written least significant bit first.
    const auto put = [&](quint32 value, int count) {
        // n counts bits over all calls; a new byte is added whenever it reaches a multiple of 8,
        // so fields run on across byte borders.
        for (int i = 0; i < count; ++i, ++n) {
            if (n % 8 == 0)
                out.append('\0');
            if ((value >> i) & 1)
                out[out.size() - 1] = char(uchar(out.at(out.size() - 1)) | (1 << (n % 8)));
        }
    };
    put(0, 1); // not small
    // Selector 3 picks the widest size field, 30 bits, and the side is stored less one. Sides from
    // 1 to 1 << 30 can be expressed.
    put(3, 2); // 30 bits of height
    put(height - 1, 30);
    put(0, 3); // no ratio: the width follows
    put(3, 2);
    put(width - 1, 30);
    put(1, 1); // default metadata
    // The header takes 1 + 2 + 30 + 3 + 2 + 30 + 1 = 69 bits and so ends within the ninth byte,
    // whose remaining bits stay 0. The 64 constant bytes behind it stand where picture data would
    // be.
    return out + QByteArray(64, '\x55');
}

// The raw sample with IFD0's entry tag set to value (LONG or SHORT).
QByteArray dngPatched(QByteArray dng, const QVector<QPair<quint16, quint32>> &values)
{
    // Bytes 4 to 7 of a little-endian TIFF header hold the offset of the first IFD. Later or
    // nested IFDs are not visited, so their entries keep their values.
    const quint32 ifd0 = qFromLittleEndian<quint32>(dng.constData() + 4);
    const int entries = qFromLittleEndian<quint16>(dng.constData() + ifd0);
    for (int i = 0; i < entries; ++i) {
        char *entry = dng.data() + ifd0 + 2 + 12 * i;
        const quint16 tag = qFromLittleEndian<quint16>(entry);
        for (const auto &value : values) {
            // A value of 0 means leave the entry alone, which lets dngStrip() change offset or
            // length by itself. A tag the IFD lacks is passed over, not added.
            if (value.first == tag && value.second)
                qToLittleEndian(value.second, entry + 8);
        }
    }
    return dng;
}

// Tags 256 and 257 are width and height; the sensor data behind them keeps its real size.
QByteArray dngClaiming(quint32 width, quint32 height)
{
    return dngPatched(sample("raw"), {{256, width}, {257, height}});
}

// Tags 273 and 279 are strip offset and strip length; 0 keeps the true one.
QByteArray dngStrip(quint32 offset, quint32 bytes)
{
    return dngPatched(sample("raw"), {{273, offset}, {279, bytes}});
}

} // namespace

// Taken from the program's own list, so a suffix added there is covered by the rows below without
// a change here.
QStringList suffixes()
{
    return PictureFormats::listedSuffixes();
}

QByteArray sample(const QByteArray &kind)
{
    // Most kinds encode this one 48 x 32 gradient; the GIF and the animated WebP use three plain
    // frames of 24 x 16, and the run-length BMP is built by hand.
    const QImage picture = Fixtures::gradient(QSize(48, 32), Qt::darkGreen, Qt::yellow);
    if (kind == "webp" || kind == "avif" || kind == "heif" || kind == "jxl"
        || kind == "webp-animated" || kind == "webp-exif") {
        // The encoders run once per kind and process.
        static QMutex lock;
        // Shared by all callers in the process. The lock is held while encoding, so two threads
        // asking for the same kind do not both run the encoder.
        static QHash<QByteArray, QByteArray> made;
        const QMutexLocker locked(&lock);
        // Asks whether the kind was tried, not whether it worked: an empty result is kept too, and
        // a missing encoder is not started again for each row.
        if (!made.contains(kind))
            made.insert(kind,
                        kind == "webp-animated" ? Fixtures::animatedWebpData(
                                Fixtures::colourFrames(QSize(24, 16), 3))
                        : kind == "webp-exif" ? Fixtures::encodeWithTool("webp", picture, 6)
                                              : Fixtures::encodeWithTool(kind, picture));
        return made.value(kind);
    }
    // From here on nothing is cached; the bytes are made anew on each call.
    if (kind == "raw")
        return Fixtures::dngData(picture);
    if (kind == "raw-preview")
        return Fixtures::dngData(picture, 6, Fixtures::jpegData(picture, 80));
    if (kind == "jpeg")
        return encoded(picture, "jpeg");
    if (kind == "jpeg-progressive")
        return encoded(picture, "jpeg", true);
    if (kind == "png")
        return encoded(picture, "png");
    if (kind == "gif")
        return Fixtures::gifData(Fixtures::colourFrames(QSize(24, 16), 3), 2);
    if (kind == "tiff")
        return encoded(picture, "tiff", false, 1); // LZW
    if (kind == "bmp")
        return encoded(picture, "bmp");
    if (kind == "bmp-indexed")
        return encoded(picture.convertToFormat(QImage::Format_Indexed8), "bmp");
    if (kind == "bmp-rle")
        return rleBmp();
    // An unknown kind gives the same empty array as an encoder that is not there, so a misspelt
    // kind shows up as a row without files.
    return QByteArray();
}

// An animated WebP of frames pictures of 32 x 24, each at its own place on a
// canvas of side x side: a small file that a player holding whole canvases
// per frame would take gigabytes for. Empty without img2webp.
QByteArray webpAnimationOnCanvas(quint32 side, int frames)
{
    const QByteArray still = Fixtures::animatedWebpData(Fixtures::colourFrames(QSize(32, 24), 1));
    // Behind the 12-byte RIFF header the first chunk must be a lossless frame, since it is copied
    // as it stands into each animation frame. The size test also catches an empty result.
    if (still.size() < 20 || still.mid(12, 4) != "VP8L")
        return QByteArray();
    const QByteArray frame = still.mid(12); // the VP8L chunk, padded
    const auto append24 = [](QByteArray &bytes, quint32 value) {
        for (int shift : {0, 8, 16})
            bytes.append(char((value >> shift) & 0xFF));
    };
    // The body begins with "WEBP" because the RIFF size written at the end counts it, but not the
    // 8 bytes before it.
    QByteArray body("WEBPVP8X");
    // The payload is 4 bytes of flags plus two 3-byte sides.
    appendLE32(body, 10);
    body.append(QByteArray("\x12\0\0\0", 4)); // animation, alpha
    append24(body, side - 1);
    append24(body, side - 1);
    body.append("ANIM");
    // Four bytes of background colour and two of loop count.
    appendLE32(body, 6);
    appendLE32(body, 0xFFFFFFFFu); // background
    appendLE16(body, 0);           // loops for ever
    // The canvas is divided into cells of 32 x 24, so side must be at least 32. A side of 16384
    // gives 512 columns and 682 rows.
    const quint32 across = side / 32;
    for (int i = 0; i < frames; ++i) {
        body.append("ANMF");
        // Five 24-bit fields and one flag byte make 16 bytes ahead of the copied chunk.
        appendLE32(body, quint32(16 + frame.size()));
        // Steps of 7919 scatter the frames. Frame 1 on a 16384 canvas lands in cell 7919: column
        // 239, row 15, so at pixel 7648, 360, stored halved as 3824 and 180. The step shares no
        // factor with the 349184 cells of that canvas, so 2000 frames get 2000 different places.
        const quint32 cell = quint32(i) * 7919u % (across * (side / 24));
        append24(body, cell % across * 32 / 2); // offsets in units of two pixels
        append24(body, cell / across * 24 / 2);
        append24(body, 32 - 1);
        append24(body, 24 - 1);
        append24(body, 30); // ms
        body.append(char(0));
        body.append(frame);
    }
    QByteArray webp("RIFF");
    appendLE32(webp, quint32(body.size()));
    return webp + body;
}

// Refused, Shown and Either state what must happen to the files of a row. Either stands where the
// damage may or may not leave something to show.
QVector<Row> table()
{
    // 16384 x 16384 is 268435456 pixels. The assertion below stops the build when the budget
    // changes, as the rows named "right at" would then test another size without notice.
    const quint32 side = 1u << 14; // side x side is the whole pixel budget
    static_assert(qint64(1 << 14) * (1 << 14) == GuardedReader::maxPixels,
                  "the rows right at the budget assume a square budget of 16384 pixels a side");
    QVector<Row> rows;

    // Header bombs.
    rows << bytesRow("png header far over the pixel budget", "png", Refused, [] {
        // The sizes are also chosen for arithmetic: 0xFFFFFFFF squared is 1 in 32 bits, and 100000
        // squared comes out as 1410065408, so the check has to multiply in a wider type. The
        // second one is a single row of 2147483647 pixels.
        return QVector<QByteArray> {Fixtures::pngHeaderBombData(100000, 100000),
                                    Fixtures::pngHeaderBombData(0x7FFFFFFF, 1),
                                    Fixtures::pngHeaderBombData(0xFFFFFFFF, 0xFFFFFFFF)};
    }) << bytesRow("png header right at the pixel budget", "png", Either, [=] {
        // The header is within the budget but no fitting picture data follows, so the outcome is
        // left open.
        return QVector<QByteArray> {Fixtures::pngHeaderBombData(side, side)};
    }) << bytesRow("jpeg header far over the pixel budget", "jpeg", Refused, [] {
        // JPEG sides have 16 bits, so 65535 is the most a header can claim; 65500 squared is some
        // 4.29 thousand million pixels.
        return QVector<QByteArray> {jpegClaiming(65500, 65500)};
    }) << bytesRow("jpeg header right at the pixel budget", "jpeg", Either, [=] {
        return QVector<QByteArray> {jpegClaiming(side, side)};
    }) << bytesRow("gif logical screen far over the pixel budget", "gif", Refused, [] {
        // The single frame is 1 x 1: what breaks the budget is the logical screen and not any
        // frame.
        return QVector<QByteArray> {gifCanvas(65535, 65535, 1, 1, 1)};
    }) << bytesRow("gif logical screen right at the pixel budget", "gif", Either, [=] {
        return QVector<QByteArray> {gifCanvas(side, side, 1, 1, 1)};
    }) << bytesRow("tiff header far over the pixel budget", "tiff", Refused, [] {
        return QVector<QByteArray> {tiffGray(100000, 100000, grayPixels(64)),
                                    tiffGray(0xFFFFFFFF, 2, grayPixels(64))};
    }) << bytesRow("tiff header right at the pixel budget", "tiff", Either, [=] {
        return QVector<QByteArray> {tiffGray(side, side, grayPixels(4096))};
    }) << bytesRow("bmp header far over the pixel budget", "bmp", Refused, [] {
        // The second one is stored top down. Its product is negative and would pass a limit that
        // forgets the sign.
        return QVector<QByteArray> {bmpClaiming("bmp", 100000, 100000),
                                    bmpClaiming("bmp", 100000, -100000)};
    }) << bytesRow("bmp header right at the pixel budget", "bmp", Either, [=] {
        return QVector<QByteArray> {bmpClaiming("bmp", side, side),
                                    bmpClaiming("bmp", side, -qint32(side))};
    }) << bytesRow("bmp header with extreme negative sizes", "bmp", Either, [] {
        // 0x80000000 is the smallest 32-bit integer; its positive counterpart does not fit the
        // type, so taking the absolute value overflows. The last one combines run-length data with
        // top-down rows, which the format does not provide for.
        return QVector<QByteArray> {bmpClaiming("bmp", -48, 32),
                                    bmpClaiming("bmp", 48, qint32(0x80000000u)),
                                    bmpClaiming("bmp", qint32(0x80000000u), -1),
                                    bmpClaiming("bmp-rle", 16, -8)};
    });

    // WebP's, AVIF's, HEIF's, JPEG XL's and raw files' headers, read from their containers.
    rows << bytesRow("webp canvas far over the pixel budget",
                     "webp",
                     Refused,
                     [] {
                         // From the largest canvas the fields can express down to one row too
                         // many: 16384 x 16385 exceeds the budget by 16384 pixels.
                         return QVector<QByteArray> {webpCanvas(1 << 24, 1 << 24),
                                                     webpCanvas(100000, 100000),
                                                     webpCanvas(side, side + 1)};
                     })
         << bytesRow("webp canvas right at the pixel budget",
                     "webp",
                     Either,
                     [=] { return QVector<QByteArray> {webpCanvas(side, side)}; })
         << bytesRow("webp animation of 2000 small frames on a canvas at the pixel budget",
                     "webp",
                     Refused,
                     [=] {
                         // At 4 bytes a pixel one canvas of this size takes 1 GiB, while a frame
                         // adds no more than a small chunk to the file. No encoder means no file
                         // for this row.
                         const QByteArray webp = webpAnimationOnCanvas(side, 2000);
                         return webp.isEmpty() ? QVector<QByteArray>() : QVector<QByteArray> {webp};
                     })
         << bytesRow("webp lossless frame with nothing after its header",
                     "webp",
                     Either,
                     [] {
                         // The RIFF size 0x1A is 26: 4 for "WEBP", 8 for the chunk header and 14
                         // for the chunk, which are the signature byte 0x2F, four header bytes and
                         // nine zeros.
                         QByteArray webp("RIFF\x1A\0\0\0WEBPVP8L\x0E\0\0\0\x2F", 21);
                         // With all bits set, both 14-bit size fields read 16383, which stands for
                         // 16384: exactly the budget on each side.
                         appendLE32(webp, 0xFFFFFFFF);
                         return QVector<QByteArray> {webp + QByteArray(9, '\0')};
                     })
         << bytesRow("webp chunks declaring huge sizes",
                     "webp",
                     Either,
                     [] {
                         const QByteArray whole = sample("webp-exif");
                         QVector<QByteArray> out;
                         if (whole.isEmpty())
                             return out;
                         for (const char *chunk : {"VP8X", "VP8 ", "EXIF"}) {
                             const int at = whole.indexOf(chunk);
                             for (const quint32 size :
                                  {0xFFFFFFFFu, 0xFFFFFFF0u, 0u, 1u, 0x7FFFFFFFu}) {
                                 QByteArray bytes = whole;
                                 // A chunk the encoder did not write is skipped, so the number of
                                 // files depends on the sample. The size field follows the four
                                 // letters of the name.
                                 if (at > 0) {
                                     setLE32(bytes, at + 4, size);
                                     out.append(bytes);
                                 }
                             }
                         }
                         return out;
                     })
         << bytesRow("avif spatial extents far over the pixel budget",
                     "avif",
                     Refused,
                     [] { return withExtents("avif", 100000, 100000); })
         << bytesRow("heic spatial extents far over the pixel budget",
                     "heif",
                     Refused,
                     [] { return withExtents("heif", 0xFFFFFFFF, 0xFFFFFFFF); })
         // Its decoder holds the colour planes beside the picture: refused.
         << bytesRow("avif spatial extents right at the pixel budget",
                     "avif",
                     Refused,
                     [=] { return withExtents("avif", side, side); })
         << bytesRow("heic boxes declaring huge sizes",
                     "heif",
                     Either,
                     [] { return hugeBoxes("heif"); })
         << bytesRow("avif boxes declaring huge sizes",
                     "avif",
                     Either,
                     [] { return hugeBoxes("avif"); })
         << bytesRow("jpeg xl size header far over the pixel budget",
                     "jxl",
                     Refused,
                     [] {
                         // The second is 2147483646 pixels: it still fits a signed 32-bit integer
                         // but lies far over the budget.
                         return QVector<QByteArray> {jxlClaiming(100000, 100000),
                                                     jxlClaiming(0x3FFFFFFF, 2)};
                     })
         << bytesRow("raw sensor far over the pixel budget",
                     "raw",
                     Refused,
                     [] { return QVector<QByteArray> {dngClaiming(60000, 60000)}; })
         << bytesRow("raw sensor and strips that do not fit the file", "raw", Either, [] {
                // 4000 x 3000 is well within the budget, so the size check lets it pass; the
                // strips hold the data of a 48 x 32 picture. The other two change offset or length
                // alone.
                return QVector<QByteArray> {dngClaiming(4000, 3000),
                                            dngStrip(0xFFFFFF00, 0),
                                            dngStrip(0, 0xFFFFFFFF)};
            });

    // Each format under every other suffix: content decides.
    for (const QByteArray format :
         {"jpeg", "png", "gif", "tiff", "bmp", "webp", "avif", "heif", "jxl"}) {
        const QString name
                = QStringLiteral("%1 under every other suffix").arg(QLatin1String(format));
        const QString prefix = slug(name);
        rows << Row {name, format, Shown, [=](const QString &folder) {
                         QStringList paths;
                         const QStringList others = suffixes();
                         for (const QString &suffix : others) {
                             // Leaves out the format's main suffix alone; a second suffix for the
                             // same format, if listed, is written like the foreign ones.
                             if (suffix == ownSuffix(format))
                                 continue;
                             const QString path
                                     = QDir(folder).filePath(prefix + QLatin1Char('.') + suffix);
                             // One missing sample or failed write empties the row, so a partly
                             // written set is not taken for the whole.
                             if (sample(format).isEmpty() || !save(path, sample(format)))
                                 return QStringList();
                             paths.append(path);
                         }
                         return paths;
                     }};
    }

    // Damaged copies of every sample.
    quint32 seed = 17;
    // One seed per kind, counted up from 17 in list order: "jpeg" gets 17, "raw-preview" 32. A
    // kind inserted in the middle shifts the seeds of those after it and so changes their damaged
    // files; one added at the end does not.
    for (const QByteArray kind : {"jpeg",
                                  "jpeg-progressive",
                                  "png",
                                  "gif",
                                  "tiff",
                                  "bmp",
                                  "bmp-indexed",
                                  "bmp-rle",
                                  "webp",
                                  "webp-animated",
                                  "webp-exif",
                                  "avif",
                                  "heif",
                                  "jxl",
                                  "raw",
                                  "raw-preview"}) {
        // The format is the part before the first hyphen: "webp-exif" is read as "webp", and "png"
        // has none and stays whole.
        const QByteArray format
                = kind.left(kind.indexOf('-') < 0 ? kind.size() : kind.indexOf('-'));
        const QString label = QString::fromLatin1(kind).replace(QLatin1Char('-'), QLatin1Char(' '));
        const quint32 flipSeed = seed++;
        rows << bytesRow(label + QStringLiteral(" truncated at many points"),
                         format,
                         Either,
                         [kind] {
                             return sample(kind).isEmpty() ? QVector<QByteArray>()
                                                           : truncations(sample(kind));
                         })
             << bytesRow(label + QStringLiteral(" with flipped bits"),
                         format,
                         Either,
                         [kind, flipSeed] {
                             // 48 variants are six of each flip count from 1 to 8. Empty samples
                             // must be kept out, since bitFlips() needs at least one byte.
                             return sample(kind).isEmpty() ? QVector<QByteArray>()
                                                           : bitFlips(sample(kind), flipSeed, 48);
                         })
             << bytesRow(label + QStringLiteral(" zeroed after its signature"),
                         format,
                         Either,
                         [kind] {
                             const QByteArray whole = sample(kind);
                             if (whole.isEmpty())
                                 return QVector<QByteArray>();
                             // Three depths of damage: four bytes left, sixteen bytes left, and
                             // the first half left so that decoding can start before the data
                             // turns to zeros.
                             return QVector<QByteArray> {zeroedAfter(whole, 4),
                                                         zeroedAfter(whole, 16),
                                                         zeroedAfter(whole, whole.size() / 2)};
                         });
    }
    rows << bytesRow("png with flipped bits and mended checksums", "png", Either, [] {
        return pngFlipsMended(99, 64);
    });

    // Huge declared lengths and counts.
    rows << bytesRow("png chunks declaring huge lengths", "png", Either, [] {
        // After the signature and IHDR: a chunk promising far more than follows.
        QByteArray extra = sample("png");
        QByteArray chunk("\x7F\xFF\xFF\xF0", 4);
        chunk.append("iCCPnot nearly that long");
        // The signature takes 8 bytes and the IHDR chunk 25: length 4, type 4, data 13, checksum
        // 4. The new chunk thus comes second, ahead of the picture data.
        extra.insert(8 + 25, chunk);
        // PNG limits a chunk length to 0x7FFFFFFF. The IHDR value lies above that, the IDAT and
        // IEND values within it, so a range check by itself does not catch those two.
        return QVector<QByteArray> {pngChunkLength("IDAT", 0x7FFFFFF0),
                                    pngChunkLength("IHDR", 0xFFFFFFF0),
                                    pngChunkLength("IEND", 0x7FFFFFFF),
                                    extra};
    });
    rows << bytesRow("jpeg segments declaring huge lengths", "jpeg", Either, [] {
        const QByteArray jpeg = sample("jpeg");
        QByteArray comment = jpeg;
        // A comment segment with length 65535 and no text of its own, so the sample's real
        // segments are swallowed as comment.
        comment.insert(2, QByteArray("\xFF\xFE\xFF\xFF", 4));
        QVector<QByteArray> out {comment};
        for (const char marker : {'\xDB', '\xC0', '\xC4', '\xDA', '\xE0'}) {
            if (jpegMarker(jpeg, marker) < 0)
                continue;
            QByteArray bytes = jpeg;
            // Each marker yields two files, one with the largest length and one with 0. Zero is
            // impossible in a valid file, as the length counts its own two bytes; a reader
            // subtracting 2 from it would get a negative or a huge number.
            setBE16(bytes, jpegMarker(bytes, marker) + 2, 0xFFFF);
            out.append(bytes);
            setBE16(bytes, jpegMarker(bytes, marker) + 2, 0);
            out.append(bytes);
        }
        QByteArray components = jpeg;
        // Offset 9, right behind the width, is the number of components: 255 are claimed while the
        // segment has entries for those of the sample.
        components[jpegMarker(components, '\xC0') + 9] = char(0xFF);
        out.append(components);
        return out;
    });
    rows << bytesRow("jpeg exif blocks with huge counts and offsets", "jpeg", Either, [] {
        // In order: more entries than present, an IFD far outside the block, a value count no
        // block can hold, a chain that returns to its start, a chain that leads outside, and a
        // header cut off after the byte order.
        return QVector<QByteArray> {jpegWithApp1(exifBlock(0xFFFF, 1, 8, 1, 0)),
                                    jpegWithApp1(exifBlock(1, 1, 0xFFFFFFF0, 1, 0)),
                                    jpegWithApp1(exifBlock(1, 1, 8, 0xFFFFFFFF, 0)),
                                    jpegWithApp1(exifBlock(1, 1, 8, 1, 8)), // next IFD is itself
                                    jpegWithApp1(exifBlock(2, 2, 8, 1, 0xFFFFFFFF)),
                                    jpegWithApp1(QByteArray("Exif\x00\x00MM", 8))};
    });
    rows << bytesRow("gif blocks declaring more than the file holds", "gif", Either, [] {
        const QByteArray gif = sample("gif");
        // sampleGifFrame is 808, the place of the first image descriptor. That takes 10 bytes and
        // the LZW size one more, so the cut leaves the next byte to be read as a sub-block length:
        // 255 claimed, 40 there.
        QByteArray runsOff = gif.left(sampleGifFrame + 11);
        runsOff.append(char(0xFF));
        runsOff.append(QByteArray(40, '\x55'));
        QByteArray extension = gif.left(6 + 7 + 768);
        extension.append(QByteArray("\x21\xFE\xFF", 3)); // comment of 255 bytes, 8 there
        extension.append(QByteArray(8, 'c'));
        // No global table: its 768 bytes are read as blocks.
        QByteArray noTable = gif;
        // Byte 10 holds the flags of the logical screen; 0x77 has the top bit clear, which says
        // that no global table follows.
        noTable[10] = char(0x77);
        // A local table of 256 colours on the first frame, eating its data.
        QByteArray local = gif;
        // Offset 9 of the descriptor holds its flags. 0x87 sets the table bit and size 7, so 2 to
        // the power of 8 colours, 768 bytes, are taken from what was frame data.
        local[sampleGifFrame + 9] = char(0x87);
        // The last two use LZW minimum sizes of 12 and 0, both outside the 2 to 8 that GIF images
        // use.
        return QVector<QByteArray> {runsOff,
                                    extension,
                                    noTable,
                                    local,
                                    gifCanvas(24, 16, 1, 24, 16, 0, 0, 12),
                                    gifCanvas(24, 16, 1, 24, 16, 0, 0, 0)};
    });
    rows << bytesRow("tiff with huge strip sizes, offsets and entry counts", "tiff", Either, [] {
        // 48 x 32 grey pixels need 1536 bytes. The last variant holds 100 and says so truthfully,
        // so the strip fits the file but not the picture.
        const QByteArray pixels = grayPixels(48 * 32);
        return QVector<QByteArray> {tiffGray(48, 32, pixels, 0, 0xFFFFFFFF),
                                    tiffGray(48, 32, pixels, 0xFFFFFF00),
                                    tiffGray(48, 32, pixels, 0, 0, 0xFFFF),
                                    tiffGray(48, 32, pixels, 0, 0, 0),
                                    tiffGray(48, 32, pixels.left(100))};
    });
    rows << bytesRow("bmp with huge offsets, sizes and colour counts", "bmp", Either, [] {
        // The patched offsets are 10 for the start of the pixels, 34 for the image size, 14 for
        // the header size, 2 for the file size and 46 for the number of colours used.
        return QVector<QByteArray> {patchedLE32("bmp", 10, 0xFFFFFF00),
                                    patchedLE32("bmp", 34, 0xFFFFFFFF),
                                    patchedLE32("bmp", 14, 0xFFFFFFF0),
                                    patchedLE32("bmp", 2, 0xFFFFFFFF),
                                    patchedLE32("bmp-indexed", 46, 0x7FFFFFFF),
                                    patchedLE32("bmp-rle", 34, 0x7FFFFFFF),
                                    patchedLE32("bmp-rle", 46, 0xFFFFFFFF)};
    });

    // Progressive JPEGs: every scan is another pass over the whole picture.
    // Scan headers never occur inside entropy-coded data, so counting them
    // counts the scans the encoder wrote before the repeated ones.
    const int ownScans = Fixtures::manyScanJpegData(0).count(QByteArray("\xFF\xDA", 2));
    // manyScanJpegData() adds the given number of scans to those the encoder writes anyway. With a
    // limit of 100 and 10 own scans it would be asked for 90, and the next row for 91, so the two
    // rows stand on either side of the limit.
    rows << bytesRow("progressive jpeg with as many scans as allowed", "jpeg", Shown, [=] {
        return QVector<QByteArray> {
                Fixtures::manyScanJpegData(GuardedReader::maxJpegScans - ownScans)};
    }) << bytesRow("progressive jpeg with one scan too many", "jpeg", Refused, [=] {
        return QVector<QByteArray> {
                Fixtures::manyScanJpegData(GuardedReader::maxJpegScans - ownScans + 1)};
    }) << bytesRow("progressive jpeg with thousands of scans", "jpeg", Refused, [] {
        return QVector<QByteArray> {Fixtures::manyScanJpegData(3000)};
    });

    // Animated GIFs.
    rows << bytesRow("gif frame far larger than its screen", "gif", Either, [] {
        QByteArray gif = sample("gif");
        // Width and height lie at 5 and 7 of the image descriptor. The screen stays 24 x 16, so a
        // check of the screen size alone sees nothing unusual.
        setLE16(gif, sampleGifFrame + 5, 0xFFFF);
        setLE16(gif, sampleGifFrame + 7, 0xFFFF);
        return QVector<QByteArray> {gif, gifCanvas(24, 16, 3, 0xFFFF, 0xFFFF)};
    });
    rows << bytesRow("gif frames placed outside their screen", "gif", Either, [] {
        QByteArray gif = sample("gif");
        // Left and top lie at 1 and 3 of the descriptor, ahead of the size.
        setLE16(gif, sampleGifFrame + 1, 65000);
        setLE16(gif, sampleGifFrame + 3, 65000);
        // 0xFFF0 is 65520. Adding the frame width of 24 gives 65544, which in 16 bits wraps round
        // to 8 and would look like a place inside the screen.
        return QVector<QByteArray> {gif, gifCanvas(24, 16, 3, 24, 16, 0xFFF0, 0xFFF0)};
    });
    rows << bytesRow("gif with thousands of frames", "gif", Shown, [] {
        return QVector<QByteArray> {
                Fixtures::gifData(Fixtures::colourFrames(QSize(8, 8), 3000), 1)};
    });
    rows << bytesRow("gif of many huge frames with almost no data", "gif", Either, [] {
        // A screen of 4096 x 4096 is a sixteenth of the budget, so the size check passes. At 4
        // bytes a pixel, all 60 frames held at once would take 3.75 GiB, while each costs 22 bytes
        // in the file.
        return QVector<QByteArray> {gifCanvas(4096, 4096, 60, 4096, 4096)};
    });

    // What the file system can put under a picture's name.
    rows << Row {"fifo under every suffix", {}, Refused, [](const QString &folder) {
                     // Opening a FIFO for reading normally blocks until a writer comes, and none
                     // does here; a reader that opens before looking at the file type would hang.
                     const QStringList paths
                             = pathsUnderSuffixes(folder, QStringLiteral("fifo"), suffixes());
                     for (const QString &path : paths) {
                         if (!Fixtures::makeFifo(path))
                             return QStringList();
                     }
                     return paths;
                 }};
    rows << Row {"empty file under every suffix", {}, Refused, [](const QString &folder) {
                     const QStringList paths
                             = pathsUnderSuffixes(folder, QStringLiteral("empty"), suffixes());
                     for (const QString &path : paths) {
                         if (!save(path, QByteArray()))
                             return QStringList();
                     }
                     return paths;
                 }};
    rows << Row {"symlink loops", {}, Refused, [](const QString &folder) {
                     const QDir dir(folder);
                     const QString a = dir.filePath(QStringLiteral("loop-a.jpg"));
                     const QString b = dir.filePath(QStringLiteral("loop-b.png"));
                     const QString self = dir.filePath(QStringLiteral("loop-self.gif"));
                     // The first link is made while its target is still missing; the second then
                     // closes the circle. The third points to itself.
                     if (!link(b, a) || !link(a, b) || !link(self, self))
                         return QStringList();
                     return QStringList {a, b, self};
                 }};
    rows << Row {"dangling links", {}, Refused, [](const QString &folder) {
                     const QDir dir(folder);
                     const QString gone = dir.filePath(QStringLiteral("dangling.jpg"));
                     const QString deep = dir.filePath(QStringLiteral("dangling-deep.tif"));
                     // One target is missing in an existing folder, the other has no folder
                     // either.
                     if (!link(dir.filePath(QStringLiteral("never-there.jpg")), gone)
                         || !link(QStringLiteral("/nonexistent/folder/x.tif"), deep))
                         return QStringList();
                     return QStringList {gone, deep};
                 }};
    rows << Row {"devices under picture names", {}, Refused, [](const QString &folder) {
                     const QDir dir(folder);
                     QStringList paths;
                     for (const QString &device : {QStringLiteral("/dev/zero"),
                                                   QStringLiteral("/dev/null"),
                                                   QStringLiteral("/dev/urandom")}) {
                         const QString path = dir.filePath(QFileInfo(device).fileName()
                                                           + QStringLiteral("-device.jpg"));
                         // A device the system lacks is left out instead of emptying the row.
                         // Reading zero or urandom has no end, and null is empty at once.
                         if (QFileInfo::exists(device) && link(device, path))
                             paths.append(path);
                     }
                     return paths;
                 }};
    rows << Row {"folder named like a picture", {}, Refused, [](const QString &folder) {
                     const QStringList paths
                             = pathsUnderSuffixes(folder, QStringLiteral("folder"), suffixes());
                     for (const QString &path : paths) {
                         if (!QDir().mkpath(path))
                             return QStringList();
                     }
                     return paths;
                 }};
#ifdef Q_OS_UNIX
    // Root reads a file of mode 000 all the same.
    const bool privileged = ::geteuid() == 0;
#else
    const bool privileged = false;
#endif
    rows << Row {"unreadable file",
                 "jpeg",
                 privileged ? Either : Refused,
                 [](const QString &folder) {
                     const QString path = QDir(folder).filePath(QStringLiteral("unreadable.jpg"));
                     // The contents go in first, since the file cannot be opened for writing once
                     // its permissions are gone.
                     if (!save(path, sample("jpeg")) || !QFile::setPermissions(path, {}))
                         return QStringList();
                     return QStringList {path};
                 }};
    rows << Row {"other documents under picture names", {}, Refused, [](const QString &folder) {
                     const QDir dir(folder);
                     // Three real documents whose suffixes claim picture formats, so a decision
                     // made by suffix would come out wrong.
                     const QString svg = dir.filePath(QStringLiteral("drawing.jpg"));
                     const QString text = dir.filePath(QStringLiteral("notes.bmp"));
                     const QString html = dir.filePath(QStringLiteral("page.png"));
                     if (!Fixtures::writeSvg(svg)
                         || !Fixtures::writeHostile(text, QStringLiteral("text"))
                         || !save(html, "<html><body>not a picture</body></html>\n"))
                         return QStringList();
                     return QStringList {svg, text, html};
                 }};
    rows << Row {"sparse file over the size limit", "jpeg", Refused, [](const QString &folder) {
                     const QString path = QDir(folder).filePath(QStringLiteral("sparse-huge.jpg"));
                     QFile file(path);
                     // The file starts with a whole valid JPEG, so what must refuse it is its
                     // size. resize() extends it to one byte over the limit without writing the
                     // gap, which takes hardly any disk space where the file system supports
                     // sparse files.
                     if (!file.open(QIODevice::WriteOnly) || file.write(sample("jpeg")) < 0
                         || !file.resize(GuardedReader::maxFileBytes + 1))
                         return QStringList();
                     return QStringList {path};
                 }};
    rows << Row {"symlink to a picture", "png", Shown, [](const QString &folder) {
                     const QDir dir(folder);
                     // The target's ".dat" says nothing about its contents. The picture must be
                     // shown through the link, so links as such may not be refused along with the
                     // broken ones above.
                     const QString target = dir.filePath(QStringLiteral("link-target.dat"));
                     const QString path = dir.filePath(QStringLiteral("link-to-picture.png"));
                     if (!save(target, sample("png")) || !link(target, path))
                         return QStringList();
                     return QStringList {path};
                 }};
    return rows;
}

} // namespace HostileFiles
