#include "exiftaken.h"

#include <QFile>
#include <QtEndian>

#include <cstring>

namespace {

// A TIFF structure of n bytes at t, in its own byte order.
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

    // The entry of tag in the IFD at ifd, or -1.
    qint64 entry(qint64 ifd, quint32 tag) const
    {
        if (!has(ifd, 2))
            return -1;
        const quint32 count = u16(ifd);
        if (!has(ifd + 2, 12 * qint64(count)))
            return -1;
        for (quint32 i = 0; i < count; ++i) {
            const qint64 e = ifd + 2 + 12 * qint64(i);
            if (u16(e) == tag)
                return e;
        }
        return -1;
    }

    // An ASCII "YYYY:MM:DD HH:MM:SS" entry's time.
    QDateTime time(qint64 e) const
    {
        if (e < 0 || u16(e + 2) != 2)
            return QDateTime();
        const quint32 count = u32(e + 4);
        if (count < 19 || count > 64)
            return QDateTime();
        const qint64 at = u32(e + 8);
        if (!has(at, 19))
            return QDateTime();
        const QString text = QString::fromLatin1(reinterpret_cast<const char *>(t + at), 19);
        QDateTime when = QDateTime::fromString(text, QStringLiteral("yyyy:MM:dd HH:mm:ss"));
        when.setTimeSpec(Qt::UTC); // the camera's wall clock, compared as written
        return when;
    }

    const uchar *t;
    qint64 n;

private:
    bool little = false;
    bool valid = false;
};

QDateTime fromTiff(const Tiff &tiff)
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
            return fromTiff(Tiff(d + payload + 6, length - 2 - 6));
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
    return fromTiff(Tiff(d, size)); // TIFF and the raw formats built on it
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
