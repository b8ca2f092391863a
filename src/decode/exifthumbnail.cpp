#include "exifthumbnail.h"

#include <QtEndian>

#include <cstring>

namespace {

// A TIFF structure (the EXIF payload) of n bytes at t, in its byte order.
class Tiff
{
public:
    Tiff(const uchar *t, qint64 n)
        : t(t)
        , n(n)
    {
        if (n >= 8 && t[0] == 'I' && t[1] == 'I')
            little = true;
        else if (n >= 8 && t[0] == 'M' && t[1] == 'M')
            little = false;
        else
            return;
        valid = u16(2) == 42;
    }
    bool isValid() const { return valid; }
    bool has(qint64 at, qint64 bytes) const { return at >= 0 && bytes >= 0 && at <= n - bytes; }
    quint32 u16(qint64 at) const
    {
        return little ? qFromLittleEndian<quint16>(t + at) : qFromBigEndian<quint16>(t + at);
    }
    quint32 u32(qint64 at) const
    {
        return little ? qFromLittleEndian<quint32>(t + at) : qFromBigEndian<quint32>(t + at);
    }
    // The value of a one-count SHORT or LONG entry at e.
    quint32 value(qint64 e) const
    {
        const quint32 type = u16(e + 2);
        if (u32(e + 4) != 1)
            return 0;
        return type == 3 ? u16(e + 8) : type == 4 ? u32(e + 8) : 0;
    }
    // The offset of the IFD after the one at ifd, 0 for none or a broken one.
    quint32 next(qint64 ifd) const
    {
        if (!has(ifd, 2))
            return 0;
        const qint64 end = ifd + 2 + 12 * qint64(u16(ifd));
        return has(end, 4) ? u32(end) : 0;
    }

    const uchar *t;
    qint64 n;

private:
    bool little = false;
    bool valid = false;
};

QByteArray fromTiff(const Tiff &tiff)
{
    const quint32 ifd0 = tiff.u32(4);
    const quint32 ifd1 = tiff.next(ifd0);
    if (ifd1 == 0 || ifd1 == ifd0 || !tiff.has(ifd1, 2))
        return QByteArray();
    const quint32 count = tiff.u16(ifd1);
    if (!tiff.has(ifd1 + 2, 12 * qint64(count)))
        return QByteArray();
    quint32 offset = 0;
    quint32 length = 0;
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
        const qint64 length = qFromBigEndian<quint16>(d + i + 2);
        if (length < 2 || i + 2 + length > size)
            return QByteArray();
        const qint64 payload = i + 4;
        if (marker == 0xE1 && length >= 2 + 6 + 8 && std::memcmp(d + payload, "Exif\0\0", 6) == 0) {
            const Tiff tiff(d + payload + 6, length - 2 - 6);
            return tiff.isValid() ? fromTiff(tiff) : QByteArray();
        }
        i += 2 + length;
    }
    return QByteArray();
}
