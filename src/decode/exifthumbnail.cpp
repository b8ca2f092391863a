/*
 * Walks a JPEG's segments to the first Exif APP1 segment, then has fromTiff() follow the TIFF
 * directories inside it to the second one and copy out the JPEG that one points at. The first Exif
 * segment decides: without a usable thumbnail there, later segments are not searched. Each failure
 * gives an empty array.
 */
#include "exifthumbnail.h"
#include "tiffstructure.h"

#include <QtEndian>

#include <cstring>

namespace {

QByteArray fromTiff(const TiffStructure &tiff)
{
    const quint32 ifd0 = tiff.u32(4);
    const quint32 ifd1 = tiff.next(ifd0);
    // 0 ends the chain of directories; a link back to the first one leads to no thumbnail
    // directory.
    if (ifd1 == 0 || ifd1 == ifd0 || !tiff.has(ifd1, 2))
        return QByteArray();
    const quint32 count = tiff.u16(ifd1);
    if (!tiff.has(ifd1 + 2, 12 * qint64(count)))
        return QByteArray();
    quint32 offset = 0;
    quint32 length = 0;
    // Stays 6 when the directory has no compression entry, so such a thumbnail can still pass.
    quint32 compression = 6;
    for (quint32 i = 0; i < count; ++i) {
        const qint64 e = ifd1 + 2 + 12 * qint64(i);
        switch (tiff.u16(e)) {
        case 0x0103:
            compression = tiff.value(e);
            break;
        case 0x0201:
            offset = tiff.value(e);
            break;
        case 0x0202:
            length = tiff.value(e);
            break;
        default:
            break;
        }
    }
    // Only a JPEG thumbnail (compression 6); uncompressed ones are rare.
    if (compression != 6 || offset == 0 || length < 4 || !tiff.has(offset, length))
        return QByteArray();
    const uchar *start = tiff.t + offset;
    if (start[0] != 0xFF || start[1] != 0xD8)
        return QByteArray();
    return QByteArray(reinterpret_cast<const char *>(start), int(length));
}

} // namespace

QByteArray ExifThumbnail::find(const QByteArray &head)
{
    const auto *d = reinterpret_cast<const uchar *>(head.constData());
    const qint64 size = head.size();
    if (size < 4 || d[0] != 0xFF || d[1] != 0xD8)
        return QByteArray();
    qint64 i = 2;
    while (i + 4 <= size) {
        if (d[i] != 0xFF)
            return QByteArray();
        const uchar marker = d[i + 1];
        if (marker == 0xFF) { // fill byte
            ++i;
            continue;
        }
        // Frame, scan or end: the metadata is over.
        if (marker == 0xDA || marker == 0xD9
            || (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8
                && marker != 0xCC))
            return QByteArray();
        // The length counts its own two bytes but not the marker: at i = 2, a length of 16 puts
        // the payload at 6 and the next marker at 20.
        const qint64 length = qFromBigEndian<quint16>(d + i + 2);
        if (length < 2 || i + 2 + length > size)
            return QByteArray();
        const qint64 payload = i + 4;
        if (marker == 0xE1 && length >= 2 + 6 + 8 && std::memcmp(d + payload, "Exif\0\0", 6) == 0) {
            // TIFF offsets count from just after the six-byte identifier, and the size shrinks to
            // match: a length of 16 leaves 8 bytes.
            const TiffStructure tiff(d + payload + 6, length - 2 - 6);
            return tiff.isValid() ? fromTiff(tiff) : QByteArray();
        }
        i += 2 + length;
    }
    return QByteArray();
}
