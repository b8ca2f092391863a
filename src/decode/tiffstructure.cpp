/*
 * Reads numbers and tag records out of a TIFF byte block in the byte order its header announces.
 * The constructor settles that order first, because each later read depends on it. entry() then
 * finds a record, whose offset goes to value() or time(). u16(), u32() and value() check no bounds
 * themselves, so an offset taken from the file has to pass has() first.
 */
#include "tiffstructure.h"

#include <QString>
#include <QtEndian>

TiffStructure::TiffStructure(const uchar *t, qint64 n)
    : t(t)
    , n(n)
{
    if (n >= 8 && t[0] == 'I' && t[1] == 'I')
        little = true;
    else if (n >= 8 && t[0] == 'M' && t[1] == 'M')
        little = false;
    else
        return;
    // The order must be known before this read: 42 is stored as 2A 00 after "II" and as 00 2A
    // after "MM".
    valid = u16(2) == 42;
}

quint32 TiffStructure::u16(qint64 at) const
{
    return little ? qFromLittleEndian<quint16>(t + at) : qFromBigEndian<quint16>(t + at);
}

quint32 TiffStructure::u32(qint64 at) const
{
    return little ? qFromLittleEndian<quint32>(t + at) : qFromBigEndian<quint32>(t + at);
}

quint32 TiffStructure::value(qint64 e) const
{
    const quint32 type = u16(e + 2);
    if (u32(e + 4) != 1)
        return 0;
    // A SHORT fills only the first two bytes of the four-byte value field, so reading it as a LONG
    // would give a wrong number in a big-endian file.
    return type == 3 ? u16(e + 8) : type == 4 ? u32(e + 8) : 0;
}

quint32 TiffStructure::next(qint64 ifd) const
{
    if (!has(ifd, 2))
        return 0;
    // With 3 entries at offset 8 the records end at 8 + 2 + 36 = 46, where the next offset is
    // stored.
    const qint64 end = ifd + 2 + 12 * qint64(u16(ifd));
    return has(end, 4) ? u32(end) : 0;
}

qint64 TiffStructure::entry(qint64 ifd, quint32 tag) const
{
    if (!has(ifd, 2))
        return -1;
    const quint32 count = u16(ifd);
    // Checking the whole table once lets the loop read each tag without a check of its own.
    if (!has(ifd + 2, 12 * qint64(count)))
        return -1;
    for (quint32 i = 0; i < count; ++i) {
        const qint64 e = ifd + 2 + 12 * qint64(i);
        if (u16(e) == tag)
            return e;
    }
    return -1;
}

QDateTime TiffStructure::time(qint64 e) const
{
    if (e < 0 || u16(e + 2) != 2)
        return QDateTime();
    const quint32 count = u32(e + 4);
    if (count < 19 || count > 64)
        return QDateTime();
    // At least 19 characters cannot fit the four-byte value field, so it holds the text's offset
    // instead.
    const qint64 at = u32(e + 8);
    if (!has(at, 19))
        return QDateTime();
    const QString text = QString::fromLatin1(reinterpret_cast<const char *>(t + at), 19);
    QDateTime when = QDateTime::fromString(text, QStringLiteral("yyyy:MM:dd HH:mm:ss"));
    when.setTimeSpec(Qt::UTC); // the camera's wall clock, compared as written
    return when;
}
