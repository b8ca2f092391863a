#pragma once

#include <QByteArray>
#include <QSize>

class QIODevice;

// The picture size that WebP, AVIF/HEIF and JPEG XL files declare, read from
// their container and codestream headers without a decoder, so that the
// pixel budget is checked before any plugin allocates. The bytes are outside
// input: every length is checked against what was read and against the
// bounds below, and anything out of place means no size.
namespace PictureHeaders {

struct Header
{
    // Size the picture shows at, as its decoder delivers it (AVIF/HEIF turns
    // and JPEG XL orientations applied); for an animation the canvas. Invalid
    // when the header could not be read.
    QSize size;
    bool animated = false;

    bool isValid() const { return size.isValid() && !size.isEmpty(); }
};

// Largest metadata box of an AVIF/HEIF file read into memory (bytes).
constexpr qint64 maxMetaBytes = 4 * 1024 * 1024;
// Top-level boxes looked through for the metadata or the codestream.
constexpr int maxTopBoxes = 64;

// A RIFF WebP of head, the file's first bytes (at least 30): the VP8X canvas,
// or the VP8 or VP8L frame size of a still picture.
Header webp(const QByteArray &head);

// The EXIF orientation (1..8) a WebP of device carries in its EXIF chunk
// (VP8X files only); 1 when it has none or it cannot be read.
int webpOrientation(QIODevice *device);

// The orientation tag of IFD0 of a TIFF-structured EXIF block (with or
// without the "Exif\0\0" prefix); 1 when there is none.
int exifOrientation(const QByteArray &exif);

// Chunks of a WebP looked through for its EXIF chunk.
constexpr int maxWebpChunks = 1 << 16;
// Largest EXIF chunk read (bytes).
constexpr qint64 maxExifBytes = 1024 * 1024;

// Brand of an ISOBMFF "ftyp" box at the start of head: 'a' for AVIF, 'h' for
// HEIF/HEIC, 'r' for a camera's raw (CR3), 0 for none of them.
char isobmffBrand(const QByteArray &head);

// The primary item's "ispe" of an AVIF/HEIF file read from device (from its
// start; the position is left anywhere), turned by its "irot"; of the item
// numbered itemId instead when that is not 0.
Header isobmff(QIODevice *device, quint32 itemId = 0);

// A JPEG XL file, bare codestream or in its box container, from device.
Header jxl(QIODevice *device);

// The SizeHeader and orientation at the start of a bare JPEG XL codestream.
Header jxlCodestream(const QByteArray &codestream);

} // namespace PictureHeaders
