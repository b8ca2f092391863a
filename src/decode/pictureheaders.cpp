/*
 * Finds a picture's displayed size, and whether it is animated, by walking container boxes or
 * chunks and unpacking the few header fields that matter, with no pixel decoding. The device
 * readers for ISOBMFF and JPEG XL step over top-level boxes with nextBox; the ISOBMFF one then
 * loads the metadata box into memory and parses it there through boxAt and children. Boxes found
 * in memory hold absolute offsets into that one byte array, so the array must stay unchanged while
 * they are in use. JPEG XL sizes go through a bit reader whose overrun flag is tested after a run
 * of reads. Failures come back as an invalid size, or as orientation 1, rather than as errors.
 */
#include "pictureheaders.h"

#include <QIODevice>
#include <QtEndian>

namespace PictureHeaders {

namespace {

// Works at any alignment but checks no bounds, so the caller must have made sure that four bytes
// are there.
quint32 be32(const uchar *p)
{
    return qFromBigEndian<quint32>(p);
}

// One box of an ISOBMFF stream: its type, and where its payload lies.
struct Box
{
    // Stays empty in a default Box, which isobmff uses as its sign that a box was not found.
    QByteArray type;
    // Counted from the start of the whole byte array, not from the parent box, so nested boxes can
    // be indexed without adding offsets up.
    qint64 payload = 0; // offset of the payload
    qint64 length = 0;  // bytes of payload
};

// The box at offset of bytes (end bounds it); false when it does not fit.
bool boxAt(const QByteArray &bytes, qint64 offset, qint64 end, Box *box)
{
    // The smallest header is a 32-bit size and a four-byte type. The caller must pass an end that
    // is no larger than the array.
    if (offset + 8 > end)
        return false;
    const auto *p = reinterpret_cast<const uchar *>(bytes.constData()) + offset;
    qint64 size = be32(p);
    qint64 header = 8;
    // Size 1 means that a 64-bit size follows the type. It is compared while still unsigned,
    // because a value of 2^63 or more would turn negative in the cast and slip under the limit.
    if (size == 1) {
        if (offset + 16 > end)
            return false;
        const quint64 large = qFromBigEndian<quint64>(p + 8);
        if (large > quint64(end - offset))
            return false;
        size = qint64(large);
        header = 16;
    } else if (size == 0) {
        // Size 0 means that the box runs to the end of what encloses it.
        size = end - offset;
    }
    // The stated size counts the header too, so a 32-bit size of 5 or a 64-bit size of 12 is
    // nonsense. Passing this check gives a payload length of at least 0 that ends within end.
    if (size < header || size > end - offset)
        return false;
    box->type = bytes.mid(int(offset + 4), 4);
    box->payload = offset + header;
    box->length = size - header;
    return true;
}

// Reads a box header at the device's position: type, payload length (to the
// end of the device for a box of size 0). False at the end or on nonsense.
bool nextBox(QIODevice *device, QByteArray *type, qint64 *length)
{
    // Sixteen bytes cover the long header form in one read. A short read is accepted from 8 bytes
    // up, since the last box of a file may be smaller than 16.
    const QByteArray header = device->read(16);
    if (header.size() < 8)
        return false;
    const auto *p = reinterpret_cast<const uchar *>(header.constData());
    qint64 size = be32(p);
    qint64 used = 8;
    if (size == 1) {
        if (header.size() < 16)
            return false;
        const quint64 large = qFromBigEndian<quint64>(p + 8);
        if (large > quint64(std::numeric_limits<qint64>::max()))
            return false;
        size = qint64(large);
        used = 16;
    }
    // Uses the count really read: with 8 bytes left at offset 100, the position is now 108 and the
    // start is still found as 100.
    const qint64 start = device->pos() - header.size();
    if (size == 0)
        size = device->size() - start;
    // Rejecting a size below the header keeps the length from going negative and makes a walk over
    // boxes move forward each time. The length is not compared with the device's size, so a caller
    // must allow for reading fewer bytes.
    if (size < used)
        return false;
    *type = header.mid(4, 4);
    *length = size - used;
    // The 16-byte read may have gone 8 bytes into the payload, so the position is put back to the
    // payload's first byte. Callers rely on that to read the payload or to skip it by its length.
    return device->seek(start + used);
}

// The children of a box's payload at [from, from + length) of bytes.
QVector<Box> children(const QByteArray &bytes, qint64 from, qint64 length)
{
    QVector<Box> out;
    const qint64 end = from + length;
    Box box;
    // Stops at the first box that does not fit and keeps those before it. Each box takes at least
    // 8 bytes, so the walk ends; the cap of 4096 limits the list for a payload packed with empty
    // boxes.
    for (qint64 at = from; at < end && out.size() < 4096 && boxAt(bytes, at, end, &box);
         at = box.payload + box.length)
        out.append(box);
    return out;
}

// Reads bits least significant first, as JPEG XL writes them; past the end
// every read gives 0 and marks the reader spent.
class BitReader
{
public:
    explicit BitReader(const QByteArray &bytes)
        : bytes(bytes)
    { }
    // For example, from the byte 0x0A (bits 0, 1, 0, 1 from the lowest) bits(1) gives 0 and then
    // bits(3) gives 1 + 4 = 5. A count of 0 gives 0 and moves nothing; the count must not exceed
    // 32.
    quint32 bits(int count)
    {
        quint32 value = 0;
        for (int i = 0; i < count; ++i) {
            const qint64 byte = position >> 3;
            if (byte >= bytes.size()) {
                // The bits gathered so far are dropped and the position stays at the end, so later
                // reads fail as well. A caller can therefore read several fields and test the flag
                // once.
                overrun = true;
                return 0;
            }
            const quint32 bit = (uchar(bytes.at(int(byte))) >> (position & 7)) & 1;
            value |= bit << i;
            ++position;
        }
        return value;
    }
    // A U32 field of the form offset + bits(n) for each of the four selectors.
    quint32 u32(const int (&count)[4], const quint32 (&offset)[4])
    {
        // The first two bits choose the width and the offset of the value after them. With
        // selector 1, a width of 13 and an offset of 1, the result lies in 1..8192.
        const quint32 selector = bits(2);
        return offset[selector] + bits(count[selector]);
    }
    bool overrun = false;

private:
    // A reference, not a copy: the byte array must outlive the reader, so a temporary must not be
    // passed in.
    const QByteArray &bytes;
    qint64 position = 0;
};

// The size a JPEG XL SizeHeader states; invalid on overrun.
QSize jxlSize(BitReader &bits)
{
    static const int counts[4] = {9, 13, 18, 30};
    static const quint32 offsets[4] = {1, 1, 1, 1};
    const bool small = bits.bits(1);
    // The fields must be read in stream order: height, ratio, then a width only when the ratio is
    // 0. The small form stores 5 bits in steps of 8, so 31 means (31 + 1) * 8 = 256.
    const quint64 height = small ? (bits.bits(5) + 1) * 8 : bits.u32(counts, offsets);
    const quint32 ratio = bits.bits(3);
    quint64 width = 0;
    if (ratio == 0) {
        width = small ? (bits.bits(5) + 1) * 8 : bits.u32(counts, offsets);
    } else {
        // Ratios 1 to 7 give the width as a fraction of the height, rounded down: ratio 3 is 4/3,
        // so a height of 768 gives 1024. Entry 0 is never used, as ratio 0 carries its own width.
        static const quint32 num[8] = {0, 1, 12, 4, 3, 16, 5, 2};
        static const quint32 den[8] = {1, 1, 10, 3, 2, 9, 4, 1};
        width = height * num[ratio] / den[ratio];
    }
    // The overrun test is needed because missing bits read as 0, which would pass for a small
    // size. The range test matters for a height of 2^30 at ratio 7, whose width of 2^31 no longer
    // fits an int.
    if (bits.overrun || width == 0 || height == 0 || width > quint64(INT_MAX)
        || height > quint64(INT_MAX))
        return QSize();
    return QSize(int(width), int(height));
}

// The four-character type of item id in an "iinf" box (item infos of
// version 2 and 3); empty when it is not there.
QByteArray itemType(const QByteArray &meta, const Box &iinf, quint32 id)
{
    const auto *base = reinterpret_cast<const uchar *>(meta.constData());
    if (iinf.length < 6)
        return QByteArray();
    // After version and flags comes the entry count, 16 bits in version 0 and 32 bits otherwise.
    // The count is skipped, not read: the entries are walked as boxes up to the end of the
    // payload.
    const qint64 first = iinf.payload + 4 + (base[iinf.payload] == 0 ? 2 : 4);
    const qint64 end = iinf.payload + iinf.length;
    if (first > end)
        return QByteArray();
    for (const Box &infe : children(meta, first, end - first)) {
        const auto *p = base + infe.payload;
        // The length is tested before the version byte is read. Entries below version 2 do not
        // hold a four-character type at this place.
        if (infe.type != "infe" || infe.length < 4 || p[0] < 2)
            continue;
        const int idBytes = p[0] == 2 ? 2 : 4;
        // What must fit is the version and flags, the id, a two-byte protection index and the
        // type: 12 bytes in version 2 and 14 in version 3.
        if (infe.length < 4 + idBytes + 2 + 4)
            continue;
        const quint32 item = idBytes == 2 ? qFromBigEndian<quint16>(p + 4) : be32(p + 4);
        if (item == id)
            return QByteArray(reinterpret_cast<const char *>(p + 4 + idBytes + 2), 4);
    }
    return QByteArray();
}

// Where the first extent of item id lies, from an "iloc" box: in the file
// (method 0) or in the "idat" box (method 1); method -1 when it is not there
// or the box cannot be read.
struct Extent
{
    int method = -1;
    quint64 offset = 0;
    quint64 length = 0;
};

// Walks the table with one cursor, since the field widths are declared in the box itself and no
// entry can be found without passing those before it.
Extent itemExtent(const QByteArray &meta, const Box &iloc, quint32 id)
{
    const auto *base = reinterpret_cast<const uchar *>(meta.constData());
    const qint64 end = iloc.payload + iloc.length;
    qint64 at = iloc.payload;
    bool ok = true;
    // Reads a big-endian number of the given width and moves the cursor on. A width of 0 stands
    // for an absent field and gives 0. After an odd width or a read past the box, ok stays false
    // and later reads give 0, which ends both loops below.
    const auto read = [&](int bytes) -> quint64 {
        if (bytes != 0 && bytes != 2 && bytes != 4 && bytes != 8) {
            ok = false;
            return 0;
        }
        if (!ok || at + bytes > end) {
            ok = false;
            return 0;
        }
        quint64 value = 0;
        for (int i = 0; i < bytes; ++i)
            value = (value << 8) | base[at + i];
        at += bytes;
        return value;
    };
    const int version = int(read(4) >> 24);
    // Four widths of 4 bits each: 0x4400 means 4-byte offsets, 4-byte lengths, no base offset and
    // no extent index. The lowest one counts from version 1 on.
    const quint64 sizes = read(2);
    const int offsetSize = int(sizes >> 12) & 15;
    const int lengthSize = int(sizes >> 8) & 15;
    const int baseOffsetSize = int(sizes >> 4) & 15;
    const int indexSize = version >= 1 ? int(sizes & 15) : 0;
    const quint64 count = read(version < 2 ? 2 : 4);
    // The count comes from the file, but each entry reads at least 6 bytes, so an inflated count
    // ends when the box runs out.
    for (quint64 i = 0; ok && i < count; ++i) {
        const quint64 item = read(version < 2 ? 2 : 4);
        const int method = version >= 1 ? int(read(2) & 15) : 0;
        read(2); // data reference index
        const quint64 baseOffset = read(baseOffsetSize);
        const quint64 extents = read(2);
        Extent first;
        // The later extents are read although the first one is what is returned, because the next
        // item begins after them.
        for (quint64 e = 0; ok && e < extents; ++e) {
            read(indexSize);
            const quint64 offset = read(offsetSize);
            const quint64 length = read(lengthSize);
            if (e == 0)
                first = {method, baseOffset + offset, length};
        }
        if (ok && item == id && extents > 0)
            return first;
    }
    return Extent();
}

// The output size a derived picture ("grid" or "iovl") declares in its
// descriptor, which its decoder makes whatever "ispe" says; invalid when
// the descriptor cannot be read.
QSize derivedSize(const QByteArray &type, const QByteArray &descriptor)
{
    const auto *p = reinterpret_cast<const uchar *>(descriptor.constData());
    const qint64 size = descriptor.size();
    if (size < 2 || p[0] != 0)
        return QSize();
    const bool wide = p[1] & 1;
    // A grid has version, flags, rows and columns (4 bytes) before its size; an overlay has
    // version, flags and four 16-bit colour values (10 bytes). With 32-bit sizes they need 12 and
    // 18 bytes.
    const int at = type == "grid" ? 4 : 2 + 8; // rows and columns; the fill colour
    if (size < at + (wide ? 8 : 4))
        return QSize();
    const quint32 width = wide ? be32(p + at) : qFromBigEndian<quint16>(p + at);
    const quint32 height = wide ? be32(p + at + 4) : qFromBigEndian<quint16>(p + at + 2);
    if (width == 0 || height == 0 || width > quint32(INT_MAX) || height > quint32(INT_MAX))
        return QSize();
    return QSize(int(width), int(height));
}

} // namespace

Header webp(const QByteArray &head)
{
    Header header;
    if (head.size() < 30 || !head.startsWith("RIFF") || head.mid(8, 4) != "WEBP")
        return header;
    // The first chunk's payload starts at 20, after the 12-byte RIFF header and the 8-byte chunk
    // header. The branches below read up to p[9], which is why 30 bytes are required.
    const auto *p = reinterpret_cast<const uchar *>(head.constData()) + 20;
    const QByteArray chunk = head.mid(12, 4);
    if (chunk == "VP8X") {
        header.animated = p[0] & 0x02;
        // The canvas sides are 24-bit little-endian numbers stored less one: the bytes 7F 07 00
        // are 1919, so the width is 1920.
        const int width = 1 + (p[4] | (p[5] << 8) | (p[6] << 16));
        const int height = 1 + (p[7] | (p[8] << 8) | (p[9] << 16));
        header.size = QSize(width, height);
    } else if (chunk == "VP8 ") {
        // A key frame: its tag's lowest bit clear, then the start code.
        if ((p[0] & 1) || p[3] != 0x9D || p[4] != 0x01 || p[5] != 0x2A)
            return header;
        // Each side is the low 14 bits; the two bits above are a scaling hint and are masked off.
        // A side of 0 can come out here, which Header::isValid rejects as empty.
        header.size = QSize(qFromLittleEndian<quint16>(p + 6) & 0x3FFF,
                            qFromLittleEndian<quint16>(p + 8) & 0x3FFF);
    } else if (chunk == "VP8L") {
        if (p[0] != 0x2F)
            return header;
        // Both sides are packed less one, the width in the low 14 bits and the height in the next
        // 14: 0x77C27F gives 639 + 1 = 640 by 479 + 1 = 480.
        const quint32 bits = qFromLittleEndian<quint32>(p + 1);
        header.size = QSize(int(bits & 0x3FFF) + 1, int((bits >> 14) & 0x3FFF) + 1);
    }
    return header;
}

int exifOrientation(const QByteArray &block)
{
    // The prefix is built with an explicit length because it holds null bytes. It must go first,
    // as the offsets in the block count from the byte-order mark.
    const QByteArray exif = block.startsWith(QByteArray("Exif\0\0", 6)) ? block.mid(6) : block;
    if (exif.size() < 8)
        return 1;
    const bool little = exif.startsWith("II");
    if (!little && !exif.startsWith("MM"))
        return 1;
    const auto *p = reinterpret_cast<const uchar *>(exif.constData());
    const auto u16 = [&](qint64 at) {
        return little ? qFromLittleEndian<quint16>(p + at) : qFromBigEndian<quint16>(p + at);
    };
    const auto u32 = [&](qint64 at) {
        return little ? qFromLittleEndian<quint32>(p + at) : qFromBigEndian<quint32>(p + at);
    };
    if (u16(2) != 42)
        return 1;
    // An offset below 8 would place the directory inside the 8-byte TIFF header.
    const qint64 ifd = u32(4);
    if (ifd < 8 || ifd + 2 > exif.size())
        return 1;
    const int entries = u16(ifd);
    for (int i = 0; i < entries; ++i) {
        // Entries are 12 bytes each and follow the two-byte count. A directory cut short ends the
        // search with 1.
        const qint64 entry = ifd + 2 + 12 * qint64(i);
        if (entry + 12 > exif.size())
            return 1;
        // Accepts the orientation tag as a single 16-bit value, which is then stored in the entry
        // itself at byte 8. In a little-endian block the entry 12 01 03 00 01 00 00 00 06 00 00 00
        // gives 6.
        if (u16(entry) == 0x0112 && u16(entry + 2) == 3 && u32(entry + 4) == 1) {
            const int value = u16(entry + 8);
            return value >= 1 && value <= 8 ? value : 1;
        }
    }
    return 1;
}

int webpOrientation(QIODevice *device)
{
    if (!device->seek(0))
        return 1;
    const QByteArray head = device->read(30);
    // Only an extended file says it has EXIF data (flag 0x08).
    if (head.size() < 30 || head.mid(12, 4) != "VP8X" || !(uchar(head.at(20)) & 0x08))
        return 1;
    // Chunks start after "RIFF", the file size and "WEBP". The loop seeks to an absolute offset
    // each time, so it does not depend on where the last read ended.
    qint64 at = 12;
    for (int i = 0; i < maxWebpChunks && device->seek(at); ++i) {
        const QByteArray chunk = device->read(8);
        if (chunk.size() < 8)
            return 1;
        const qint64 length = qFromLittleEndian<quint32>(chunk.constData() + 4);
        // The length is checked before the read, since a chunk may claim up to 4 GB. If fewer
        // bytes arrive, exifOrientation works with what it was given.
        if (chunk.startsWith("EXIF"))
            return length > maxExifBytes ? 1 : exifOrientation(device->read(length));
        // Chunks are padded to an even length: one of 5 bytes takes 8 + 5 + 1 = 14.
        at += 8 + length + (length & 1);
    }
    return 1;
}

char isobmffBrand(const QByteArray &head)
{
    if (head.size() < 12 || head.mid(4, 4) != "ftyp")
        return 0;
    const qint64 size = be32(reinterpret_cast<const uchar *>(head.constData()));
    // Keeps the box's end between 12 and the bytes at hand, so a stated size of 0 or 1 leaves just
    // the major brand to look at.
    const int end = int(qBound<qint64>(12, size, head.size()));
    // The major brand, then the compatible ones (after the minor version).
    QVector<QByteArray> brands {head.mid(8, 4)};
    for (int at = 16; at + 4 <= end; at += 4)
        brands.append(head.mid(at, 4));
    // The specific brands are searched through the whole list first, because AVIF files may also
    // list the general "mif1": a major "mif1" with a compatible "avif" must give 'a', not 'h'.
    for (const QByteArray &brand : qAsConst(brands)) {
        if (brand == "avif" || brand == "avis")
            return 'a';
        if (brand == "crx ")
            return 'r';
    }
    for (const QByteArray &brand : qAsConst(brands)) {
        if (brand == "heic" || brand == "heix" || brand == "heim" || brand == "heis"
            || brand == "hevc" || brand == "hevx" || brand == "mif1" || brand == "msf1")
            return 'h';
    }
    return 0;
}

Header isobmff(QIODevice *device, quint32 itemId)
{
    Header header;
    if (!device->seek(0))
        return header;
    QByteArray meta;
    for (int i = 0; i < maxTopBoxes; ++i) {
        QByteArray type;
        qint64 length = 0;
        if (!nextBox(device, &type, &length))
            return header;
        if (type == "moov")
            header.animated = true;
        if (type == "meta") {
            // Checked before reading, so a false length cannot cause a huge allocation. The limit
            // also keeps offsets within the box small enough for the int casts used on them.
            if (length > maxMetaBytes || length < 4)
                return header;
            meta = device->read(length);
            if (meta.size() != length)
                return header;
            break;
        }
        if (!device->seek(device->pos() + length))
            return header;
    }
    if (meta.isEmpty())
        return header;

    // A full box: version and flags, then the children.
    quint32 primary = 0;
    bool hasPrimary = false;
    Box ipco, ipma, iinf, iloc, idat;
    for (const Box &box : children(meta, 4, meta.size() - 4)) {
        const auto *p = reinterpret_cast<const uchar *>(meta.constData()) + box.payload;
        if (box.type == "iinf")
            iinf = box;
        else if (box.type == "iloc")
            iloc = box;
        else if (box.type == "idat")
            idat = box;
        if (box.type == "pitm" && box.length >= 6) {
            // The item id has 16 bits in version 0 and 32 bits in later ones. A later version too
            // short for its id gives 0.
            primary = p[0] == 0 ? qFromBigEndian<quint16>(p + 4)
                                : (box.length >= 8 ? be32(p + 4) : 0);
            hasPrimary = true;
        } else if (box.type == "iprp") {
            for (const Box &child : children(meta, box.payload, box.length)) {
                if (child.type == "ipco")
                    ipco = child;
                else if (child.type == "ipma" && ipma.type.isEmpty())
                    ipma = child;
            }
        }
    }
    // A requested item replaces the primary one, and then the file needs no "pitm" box.
    if (itemId != 0) {
        primary = itemId;
        hasPrimary = true;
    }
    // The 8 bytes required of "ipma" are its version, flags and entry count, which are read below
    // without another check.
    if (!hasPrimary || ipco.type.isEmpty() || ipma.type.isEmpty() || ipma.length < 8)
        return header;
    const QVector<Box> properties = children(meta, ipco.payload, ipco.length);

    // The properties of the primary item, by their index in ipco (from 1).
    const auto *base = reinterpret_cast<const uchar *>(meta.constData());
    const qint64 end = ipma.payload + ipma.length;
    const int version = base[ipma.payload];
    const bool wideIndex = base[ipma.payload + 3] & 1;
    const quint32 entries = be32(base + ipma.payload + 4);
    qint64 at = ipma.payload + 8;
    QVector<int> associated;
    // Entries vary in length, so those of other items are stepped over too. The entry count is not
    // trusted alone: the walk also stops at the end of the box.
    for (quint32 e = 0; e < entries && at < end; ++e) {
        const int idBytes = version < 1 ? 2 : 4;
        if (at + idBytes + 1 > end)
            return header;
        const quint32 item = idBytes == 2 ? qFromBigEndian<quint16>(base + at) : be32(base + at);
        at += idBytes;
        const int count = base[at++];
        const int each = wideIndex ? 2 : 1;
        if (at + qint64(count) * each > end)
            return header;
        if (item == primary) {
            for (int a = 0; a < count; ++a) {
                // The top bit marks a property as essential and is masked off: 0x83, or 0x8003 in
                // the wide form, means index 3.
                const int index = wideIndex ? (qFromBigEndian<quint16>(base + at + 2 * a) & 0x7FFF)
                                            : (base[at + a] & 0x7F);
                associated.append(index);
            }
        }
        at += qint64(count) * each;
    }

    QSize size;
    QSize aperture;
    int turns = 0;
    // Collects the values without applying them, so the crop and the turn take effect in a fixed
    // order afterwards, however the file lists them. Index 0 means no property, and an index
    // beyond the list is skipped.
    for (const int index : qAsConst(associated)) {
        if (index < 1 || index > properties.size())
            continue;
        const Box &property = properties.at(index - 1);
        const auto *p = base + property.payload;
        if (property.type == "ispe" && property.length >= 12) {
            const quint32 width = be32(p + 4);
            const quint32 height = be32(p + 8);
            if (width == 0 || height == 0 || width > quint32(INT_MAX) || height > quint32(INT_MAX))
                return header;
            size = QSize(int(width), int(height));
        } else if (property.type == "clap" && property.length >= 16) {
            // The clean aperture the decoders crop to, before the turn.
            const quint32 widthN = be32(p), widthD = be32(p + 4);
            const quint32 heightN = be32(p + 8), heightD = be32(p + 12);
            // The sides are fractions, rounded to the nearest whole with halves going up: 1921/2
            // gives (1921 + 1) / 2 = 961. The sum is made in 64 bits because it can exceed 32.
            if (widthD != 0 && heightD != 0)
                aperture = QSize(int(qMin<quint64>((quint64(widthN) + widthD / 2) / widthD,
                                                   INT_MAX)),
                                 int(qMin<quint64>((quint64(heightN) + heightD / 2) / heightD,
                                                   INT_MAX)));
        } else if (property.type == "irot" && property.length >= 1) {
            // The number of quarter turns; two of them leave the size as it is, so just the lowest
            // bit is used below.
            turns = p[0] & 3;
        }
    }
    // A picture made of others (the tiles of a grid, an overlay) decodes to
    // the size its descriptor gives, which a hostile file sets apart from
    // its "ispe"; a descriptor that cannot be read refuses the file.
    const QByteArray type = iinf.type.isEmpty() ? QByteArray() : itemType(meta, iinf, primary);
    if (type == "grid" || type == "iovl") {
        const Extent extent = iloc.type.isEmpty() ? Extent() : itemExtent(meta, iloc, primary);
        QByteArray descriptor;
        // A stated length of 0 gives no usable limit, so 32 bytes are taken. That is enough for
        // the longest descriptor derivedSize reads, 18 bytes.
        const quint64 wanted = qMin<quint64>(extent.length ? extent.length : 32, 32);
        // Method 1 counts from the start of the "idat" payload and is cut off at its end, so bytes
        // of a neighbouring box are not taken for the descriptor. Method 0 counts from the start
        // of the file. Any other method leaves the descriptor empty, which refuses the file.
        if (extent.method == 1 && !idat.type.isEmpty() && extent.offset < quint64(idat.length))
            descriptor = meta.mid(int(idat.payload + qint64(extent.offset)),
                                  int(qMin<quint64>(wanted, quint64(idat.length) - extent.offset)));
        else if (extent.method == 0 && extent.offset < quint64(device->size())
                 && device->seek(qint64(extent.offset)))
            descriptor = device->read(qint64(wanted));
        const QSize derived = derivedSize(type, descriptor);
        if (!derived.isValid())
            return header;
        // The larger claim counts: the budget holds whichever the decoder takes.
        if (!size.isValid()
            || qint64(derived.width()) * derived.height() > qint64(size.width()) * size.height())
            size = derived;
    }
    // Takes the smaller of each side, so an aperture can shrink the size but not enlarge it:
    // 1920x1088 with an aperture of 1920x1080 gives 1920x1080. This must come before the swap, as
    // the aperture is given for the unturned picture.
    if (size.isValid() && aperture.width() > 0 && aperture.height() > 0)
        size = size.boundedTo(aperture);
    if (turns & 1)
        size.transpose();
    header.size = size;
    return header;
}

Header jxlCodestream(const QByteArray &codestream)
{
    Header header;
    if (codestream.size() < 2 || uchar(codestream.at(0)) != 0xFF || uchar(codestream.at(1)) != 0x0A)
        return header;
    // A named copy, because the bit reader refers to it for as long as it is used.
    const QByteArray rest = codestream.mid(2);
    BitReader bits(rest);
    QSize size = jxlSize(bits);
    if (!size.isValid())
        return header;
    // ImageMetadata: unless all default, the extra fields begin with the
    // orientation, which the decoder applies.
    const bool allDefault = bits.bits(1);
    // The second bit exists only when the first is 0, and the short circuit keeps it from being
    // read otherwise. If the data ends after the size, both read as 0 and the size stands
    // unturned.
    if (!allDefault && bits.bits(1)) {
        // Stored less one, giving 1..8; from 5 on the axes are swapped. A stored 5 means
        // orientation 6 and turns 800x600 into 600x800.
        const quint32 orientation = 1 + bits.bits(3);
        if (!bits.overrun && orientation >= 5)
            size.transpose();
    }
    header.size = size;
    return header;
}

Header jxl(QIODevice *device)
{
    if (!device->seek(0))
        return Header();
    // Peeking leaves the position at 0, where the box walk below has to begin. The fields read
    // take at most 73 bits, so with the two signature bytes 12 bytes would do.
    const QByteArray head = device->peek(64);
    if (head.startsWith("\xFF\x0A"))
        return jxlCodestream(head);
    // This signature is itself a box, of size 12 and type "JXL ", so the loop meets it first and
    // steps over it like any other. The explicit length is needed because of the null bytes.
    if (!head.startsWith(QByteArray("\x00\x00\x00\x0CJXL \r\n\x87\n", 12)))
        return Header();
    for (int i = 0; i < maxTopBoxes; ++i) {
        QByteArray type;
        qint64 length = 0;
        if (!nextBox(device, &type, &length))
            return Header();
        if (type == "jxlc")
            return jxlCodestream(device->read(qMin<qint64>(length, 64)));
        if (type == "jxlp") {
            // A partial codestream: its index, then the bytes.
            if (length < 6)
                return Header();
            // Reads 68 bytes, so that 64 of codestream remain once the 4-byte index is dropped.
            // The first such box met is taken as the one that holds the header.
            return jxlCodestream(device->read(qMin<qint64>(length, 68)).mid(4));
        }
        if (!device->seek(device->pos() + length))
            return Header();
    }
    return Header();
}

} // namespace PictureHeaders
