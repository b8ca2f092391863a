#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>

// A JPEG held in memory inside a picture file (a camera's EXIF thumbnail,
// a raw file's preview), read as JPEG and nothing else. It is outside input
// as the file is: one of more progressive scans than the guarded reader
// allows is not readable. The bytes must outlive the object.
class EmbeddedJpeg
{
public:
    explicit EmbeddedJpeg(const QByteArray &jpeg);

    EmbeddedJpeg(const EmbeddedJpeg &) = delete;
    EmbeddedJpeg &operator=(const EmbeddedJpeg &) = delete;

    // False when it is empty or has too many scans; the reader reads nothing then.
    bool isReadable() const { return readable; }
    QImageReader &reader() { return jpegReader; }

private:
    QBuffer buffer;
    QImageReader jpegReader;
    bool readable = false;
};
