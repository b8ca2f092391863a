#pragma once

#include <QDateTime>
#include <QtGlobal>

// A TIFF structure of n bytes at t (the payload of an EXIF block, or a bare
// TIFF file), read in its own byte order. Every read is bounded by n: a
// caller checks has() before it reads at an offset the file gave it.
// Offsets are bytes from t; an entry is the offset of its 12-byte record.
class TiffStructure
{
public:
    TiffStructure(const uchar *t, qint64 n);

    bool isValid() const { return valid; }
    bool has(qint64 at, qint64 bytes) const { return at >= 0 && bytes >= 0 && at <= n - bytes; }
    quint32 u16(qint64 at) const;
    quint32 u32(qint64 at) const;

    // The value of a one-count SHORT or LONG entry at e.
    quint32 value(qint64 e) const;
    // The offset of the IFD after the one at ifd, 0 for none or a broken one.
    quint32 next(qint64 ifd) const;
    // The entry of tag in the IFD at ifd, or -1.
    qint64 entry(qint64 ifd, quint32 tag) const;
    // An ASCII "YYYY:MM:DD HH:MM:SS" entry's time, as written (UTC spec:
    // the camera's wall clock); invalid for any other entry or -1.
    QDateTime time(qint64 e) const;

    const uchar *t;
    qint64 n;

private:
    bool little = false;
    bool valid = false;
};
