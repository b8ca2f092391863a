#include "exiftaken.h"
#include "tiffstructure.h"

#include <QFile>
#include <QtEndian>

#include <cstring>

namespace {

QDateTime fromTiff(const TiffStructure &tiff)
{
    if (!tiff.isValid())
        return QDateTime();
    const qint64 ifd0 = tiff.u32(4);
    const qint64 exifPointer = tiff.entry(ifd0, 0x8769);
    if (exifPointer >= 0) {
        const QDateTime original = tiff.time(tiff.entry(tiff.u32(exifPointer + 8), 0x9003));
        if (original.isValid())
            return original;
    }
    return tiff.time(tiff.entry(ifd0, 0x0132)); // DateTime, when nothing better
}

QDateTime fromJpeg(const uchar *d, qint64 size)
{
    qint64 i = 2;
    while (i + 4 <= size) {
        if (d[i] != 0xFF)
            return QDateTime();
        const uchar marker = d[i + 1];
        if (marker == 0xFF) {
            ++i;
            continue;
        }
        if (marker == 0xDA || marker == 0xD9)
            return QDateTime();
        const qint64 length = qFromBigEndian<quint16>(d + i + 2);
        if (length < 2 || i + 2 + length > size)
            return QDateTime();
        const qint64 payload = i + 4;
        if (marker == 0xE1 && length >= 2 + 6 + 8 && std::memcmp(d + payload, "Exif\0\0", 6) == 0)
            return fromTiff(TiffStructure(d + payload + 6, length - 2 - 6));
        i += 2 + length;
    }
    return QDateTime();
}

} // namespace

QDateTime ExifTaken::fromHead(const QByteArray &head)
{
    const auto *d = reinterpret_cast<const uchar *>(head.constData());
    const qint64 size = head.size();
    if (size >= 4 && d[0] == 0xFF && d[1] == 0xD8)
        return fromJpeg(d, size);
    return fromTiff(TiffStructure(d, size)); // TIFF and the raw formats built on it
}

QDateTime ExifTaken::read(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QDateTime();
    // Cameras write the date in the first few KiB; the rest of headBytes is
    // read only for a JPEG whose date was not there (segments before the EXIF
    // one, or none at all).
    constexpr int firstBytes = 4096;
    QByteArray head = file.read(firstBytes);
    QDateTime taken = fromHead(head);
    if (!taken.isValid() && head.size() == firstBytes && head.startsWith("\xFF\xD8")) {
        head.append(file.read(headBytes - firstBytes));
        taken = fromHead(head);
    }
    return taken;
}
