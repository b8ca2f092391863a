/*
 * Finds the embedded colour profile in the bytes of a JPEG, PNG or TIFF file without decoding the
 * picture, and for a JPEG also the facts that tell how its colours are stored. The JPEG and PNG
 * functions scan a leading part of the file and set *more when those bytes ended before the scan
 * was finished, so that a caller can come back with a longer part. The TIFF function fetches
 * pieces through a callback instead, as the directory and the profile can lie anywhere in the
 * file. An empty array means that no usable profile was found.
 */
#include "iccprofile.h"

#include <QtEndian>

#include <zlib.h>

#include <vector>

namespace {

const char iccTag[] = "ICC_PROFILE"; // and its zero: 12 bytes
constexpr int iccTagBytes = 12;

// Holds offsets into the scanned bytes, not pointers or copies, so it means something only
// together with the same array.
struct JpegSegment
{
    uchar marker;
    int body;   // offset of the segment's data, after its length
    int length; // of the data
};

// Calls take(segment) for each marker segment before the first scan; stops
// when take returns false. True when the bytes ended before the first scan.
template<typename Take>
bool forEachSegment(const QByteArray &jpeg, Take take)
{
    const auto *data = reinterpret_cast<const uchar *>(jpeg.constData());
    const int size = jpeg.size();
    if (size < 4 || data[0] != 0xFF || data[1] != 0xD8)
        return false;
    int i = 2;
    // Four bytes are needed at each step: 0xFF, the marker and its two-byte length.
    while (i + 3 < size) {
        if (data[i] != 0xFF)
            return false; // not a marker where one must be
        const uchar marker = data[i + 1];
        if (marker == 0xFF) { // fill byte
            ++i;
            continue;
        }
        if (marker == 0xD9 || marker == 0xDA)
            return false; // the end, or the picture data
        // These markers stand alone, with no length after them; reading one would take the next
        // marker for a length.
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            i += 2;
            continue;
        }
        // The stored length counts its own two bytes. With the marker at 2 and a length of 16, the
        // data starts at 6, is 14 bytes long, and the next marker is at 20.
        const int length = (data[i + 2] << 8) | data[i + 3];
        if (length < 2)
            return false;
        // A segment that is cut off is not passed on, so take can read all of the length it is
        // given.
        if (i + 2 + length > size)
            return true;
        if (!take(JpegSegment {marker, i + 4, length - 2}))
            return false;
        i += 2 + length;
    }
    return true;
}

// Inflates a zlib stream into at most limit bytes; empty when it is broken or larger.
QByteArray inflateBounded(const char *data, int size, int limit)
{
    z_stream stream {};
    if (inflateInit(&stream) != Z_OK)
        return QByteArray();
    QByteArray out;
    // Starts from a guess of four times the input, at least 4096 and never past limit: 3000 bytes
    // in give a buffer of 12000, which then doubles to 24000 if it fills up.
    out.resize(qMin(limit, qMax(4096, size * 4)));
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data));
    stream.avail_in = uInt(size);
    int status = Z_OK;
    // Input that stops early ends the loop too: inflate can make no progress then and returns
    // Z_BUF_ERROR, which leaves complete false.
    while (status == Z_OK) {
        if (stream.total_out == uLong(out.size())) {
            if (out.size() >= limit)
                break;
            out.resize(qMin<qint64>(limit, qint64(out.size()) * 2));
        }
        // Set anew on each pass, because the resize may have moved the buffer.
        stream.next_out = reinterpret_cast<Bytef *>(out.data() + stream.total_out);
        stream.avail_out = uInt(out.size() - int(stream.total_out));
        status = inflate(&stream, Z_NO_FLUSH);
    }
    const bool complete = status == Z_STREAM_END;
    const int produced = int(stream.total_out);
    inflateEnd(&stream);
    if (!complete)
        return QByteArray();
    out.resize(produced);
    return out;
}

} // namespace

// A profile too long for one segment is split over several, which may come in any order; each is
// put in the slot its number names and they are joined at the end. *more depends only on where the
// bytes ended, so it can be true beside a complete profile.
QByteArray IccProfile::fromJpeg(const QByteArray &head, bool *more)
{
    // Each marker holds its sequence number (from 1) and the count of markers.
    std::vector<QByteArray> parts;
    int count = 0;
    qint64 total = 0;
    bool broken = false;
    const bool cut = forEachSegment(head, [&](const JpegSegment &segment) {
        if (segment.marker != 0xE2 || segment.length < iccTagBytes + 2
            || memcmp(head.constData() + segment.body, iccTag, iccTagBytes) != 0)
            return true;
        const auto *at = reinterpret_cast<const uchar *>(head.constData()) + segment.body;
        const int sequence = at[iccTagBytes];
        const int markers = at[iccTagBytes + 1];
        // The sequence number indexes parts, so it must lie within the count, and the markers must
        // agree on that count. Both are single bytes, which keeps parts to 255 entries at most.
        if (sequence < 1 || markers < 1 || sequence > markers || (count && markers != count)) {
            broken = true;
            return false;
        }
        if (!count) {
            count = markers;
            parts.resize(size_t(count));
        }
        // A null slot is one not yet filled; both the check for duplicates and the one for missing
        // pieces rest on this.
        QByteArray &part = parts[size_t(sequence - 1)];
        if (!part.isNull()) {
            broken = true; // the same piece twice
            return false;
        }
        // The 14 bytes skipped are the tag, the sequence number and the count. A segment's data is
        // at most 65533 bytes, so a piece is at most 65519, and a profile of 100000 bytes needs
        // two.
        part = head.mid(segment.body + iccTagBytes + 2, segment.length - iccTagBytes - 2);
        total += part.size();
        if (total > maxBytes) {
            broken = true;
            return false;
        }
        return true;
    });
    if (more)
        *more = cut && !broken;
    if (broken || !count)
        return QByteArray();
    QByteArray profile;
    profile.reserve(int(total));
    for (const QByteArray &part : parts) {
        if (part.isNull())
            return QByteArray(); // a piece is missing
        profile += part;
    }
    return profile;
}

// The callback never stops the walk, so it goes on to the first scan or the end of the bytes, and
// a later frame header would replace the count of an earlier one.
IccProfile::JpegColours IccProfile::jpegColours(const QByteArray &head, bool *more)
{
    JpegColours colours;
    const bool cut = forEachSegment(head, [&](const JpegSegment &segment) {
        const char *at = head.constData() + segment.body;
        if (segment.marker == 0xEE && segment.length >= 12 && memcmp(at, "Adobe", 5) == 0)
            colours.adobe = true;
        // The range 0xC0 to 0xCF holds the frame headers, except for these three, which mark
        // Huffman tables, a reserved extension and arithmetic coding conditions.
        const bool frame = segment.marker >= 0xC0 && segment.marker <= 0xCF
                           && segment.marker != 0xC4 && segment.marker != 0xC8
                           && segment.marker != 0xCC;
        // The count of components follows one byte of precision and two each of height and width,
        // hence offset 5 and at least 6 bytes.
        if (frame && segment.length >= 6)
            colours.components = uchar(at[5]);
        return true;
    });
    if (more)
        *more = cut;
    return colours;
}

QByteArray IccProfile::fromPng(const QByteArray &head, bool *more)
{
    if (more)
        *more = false;
    const auto *data = reinterpret_cast<const uchar *>(head.constData());
    const qint64 size = head.size();
    qint64 at = 8; // after the signature
    // A chunk is its length, type, data and checksum, so 12 bytes besides the data. A header chunk
    // of 13 bytes at 8 puts the next chunk at 33.
    while (at + 12 <= size) {
        const qint64 length = qFromBigEndian<quint32>(data + at);
        const QByteArray type = head.mid(int(at + 4), 4);
        // Compared by subtraction from what is left, in 64 bits, so a huge length cannot wrap
        // round. PNG allows lengths up to 0x7FFFFFFF; past that the chunk is broken and more bytes
        // would not help.
        if (length > size - at - 12) {
            // The chunk runs past what is there.
            if (more)
                *more = length <= 0x7FFFFFFF;
            return QByteArray();
        }
        if (type == "IDAT" || type == "IEND")
            return QByteArray(); // the profile comes before the picture data
        if (type == "iCCP") {
            // A name of 1 to 79 bytes, its zero, the method (0: zlib), the stream.
            const char *body = head.constData() + at + 8;
            // The search stops at 80 bytes or the chunk's end, and a name with no zero by then is
            // refused below. For a name of 3 bytes the zero is at 3, the method at 4 and the
            // stream at 5.
            const int nameEnd = int(qstrnlen(body, size_t(qMin<qint64>(length, 80))));
            if (nameEnd < 1 || nameEnd >= 80 || nameEnd + 2 > length || body[nameEnd + 1] != 0)
                return QByteArray();
            return inflateBounded(body + nameEnd + 2, int(length) - nameEnd - 2, maxBytes);
        }
        at += 12 + length;
    }
    if (more)
        *more = true;
    return QByteArray();
}

// Only the first directory is searched. A read that comes back short, as at the end of the file,
// gives an empty result at each step.
QByteArray IccProfile::fromTiff(const std::function<QByteArray(qint64, qint64)> &read)
{
    const QByteArray header = read(0, 8);
    if (header.size() < 8)
        return QByteArray();
    const bool little = header.startsWith("II");
    if (!little && !header.startsWith("MM"))
        return QByteArray();
    const auto u16 = [little](const char *p) {
        const auto *b = reinterpret_cast<const uchar *>(p);
        return little ? qFromLittleEndian<quint16>(b) : qFromBigEndian<quint16>(b);
    };
    const auto u32 = [little](const char *p) {
        const auto *b = reinterpret_cast<const uchar *>(p);
        return little ? qFromLittleEndian<quint32>(b) : qFromBigEndian<quint32>(b);
    };
    if (u16(header.constData() + 2) != 42)
        return QByteArray(); // BigTIFF and others are not read here
    const qint64 ifd = u32(header.constData() + 4);
    const QByteArray countBytes = read(ifd, 2);
    if (countBytes.size() < 2)
        return QByteArray();
    const int entries = u16(countBytes.constData());
    // Entries are 12 bytes each and their number fits 16 bits, so the table is at most 786420
    // bytes.
    const QByteArray table = read(ifd + 2, qint64(entries) * 12);
    if (table.size() < entries * 12)
        return QByteArray();
    for (int i = 0; i < entries; ++i) {
        // An entry holds the tag at 0, the type at 2, the count at 4 and the value or its offset
        // at 8, in the file's byte order.
        const char *entry = table.constData() + i * 12;
        if (u16(entry) != 34675)
            continue;
        const int type = u16(entry + 2);
        const qint64 count = u32(entry + 4);
        // UNDEFINED or BYTE, one byte each; more than four are elsewhere.
        if ((type != 7 && type != 1) || count <= 4 || count > maxBytes)
            return QByteArray();
        const QByteArray profile = read(u32(entry + 8), count);
        return profile.size() == count ? profile : QByteArray();
    }
    return QByteArray();
}
