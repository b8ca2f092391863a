#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QSize>
#include <QString>
#include <QVector>

// Picture files made by the tests and benchmarks themselves: gradients in
// every format the program reads, animated GIFs (Qt has no GIF writer), JPEGs
// with an EXIF orientation or an embedded thumbnail, and hostile files that
// must never reach a decoder.
namespace Fixtures {

// A diagonal gradient from `from` to `to`, with a white mark in the top-left
// quarter so that turns and flips can be told apart.
QImage gradient(const QSize &size, const QColor &from = Qt::red, const QColor &to = Qt::blue);

// Writes image at path in format ("jpeg", "png", "tiff", "bmp", "gif").
// Returns false when the file could not be written.
bool write(const QString &path, const QImage &image, const QByteArray &format, int quality = 90);
// A gradient of the given size in the format.
bool writePicture(const QString &path, const QSize &size, const QByteArray &format);

// GIF89a, looping forever; delay per frame in hundredths of a second.
QByteArray gifData(const QVector<QImage> &frames, int delayCs = 3);
bool writeGif(const QString &path, const QVector<QImage> &frames, int delayCs = 3);
// n frames of solid, clearly different colours.
QVector<QImage> colourFrames(const QSize &size, int count);

// A JPEG of the stored size whose EXIF tag says orientation (1..8).
bool writeJpegWithOrientation(const QString &path, const QSize &stored, int orientation);
// JPEG bytes of image at the quality, sequential or progressive.
QByteArray jpegData(const QImage &image, int quality = 90, bool progressive = false);
// The bytes of image as a PNG.
QByteArray pngData(const QImage &image);
// An APP1 "Exif" segment: the orientation (1..8; 0 for none) in IFD0 and,
// when thumbnail (JPEG bytes) is given, IFD1 pointing at it.
QByteArray exifSegment(int orientation, const QByteArray &thumbnail = QByteArray());
// The JPEG bytes with that segment inserted after the start-of-image marker.
QByteArray withExif(QByteArray jpeg, int orientation, const QByteArray &thumbnail = QByteArray());
// picture as a JPEG carrying thumbnail as its embedded EXIF thumbnail, as
// cameras write them (the thumbnail in stored orientation).
bool writeJpegWithThumbnail(const QString &path,
                            const QImage &picture,
                            const QImage &thumbnail,
                            int orientation = 0);

// The formats made by their own encoders (cwebp, img2webp, avifenc,
// heif-enc, cjxl): image encoded as "webp", "webp-animated" (frames), "avif",
// "heif" or "jxl", with the EXIF orientation (1..8; 0 for none) carried as the
// format carries it (an EXIF chunk for WebP, irot/imir for AVIF, the
// codestream's orientation for JPEG XL; heif-enc drops it). Empty bytes when the tool is missing or
// fails; encoderFor names the tool a format needs.
QString encoderFor(const QByteArray &format);
QByteArray encodeWithTool(const QByteArray &format, const QImage &image, int orientation = 0);
QByteArray animatedWebpData(const QVector<QImage> &frames, int delayMs = 30);
// An animation of frames (all of one size) in format "avif" (avifenc),
// "jxl" (cjxl, from an APNG), "webp" (img2webp) or "png" (the APNG itself),
// frame i shown delaysMs[i] milliseconds (the last delay repeats for frames
// beyond the list), looping forever. Empty when the tool is missing or fails.
QByteArray animationData(const QByteArray &format,
                         const QVector<QImage> &frames,
                         const QVector<int> &delaysMs);
// A little-endian TIFF of one uncompressed RGB page per image, in order.
// A page named by brokenPage has its pixels declared past the file's end;
// an icc profile, when given, goes into every page.
QByteArray multiPageTiffData(const QVector<QImage> &pages,
                             int brokenPage = -1,
                             const QByteArray &icc = QByteArray());
// A HEIF file of one top-level picture per image, in order (the first the
// primary one), as heif-enc writes it: lossless, full-resolution chroma, so
// that every colour reads back within a level or two of the conversion to
// YCbCr. Empty when heif-enc is missing or fails.
QByteArray multiPictureHeifData(const QVector<QImage> &pages);
// An AVIF/HEIF file (as heif-enc and avifenc write it: the metadata before
// the data) with an "irot" of quarterTurns anticlockwise added to its
// primary item; empty when the layout is not the expected one.
QByteArray withIrot(const QByteArray &isobmff, int quarterTurns);

// A minimal DNG: an uncompressed 16-bit RGGB sensor of size whose samples
// make the picture's red and blue halves of `raw` (red where raw is red),
// the TIFF orientation given, and, when preview is not empty, that JPEG as
// the embedded preview (its own IFD, as cameras write it, unturned).
QByteArray dngData(const QImage &raw,
                   int orientation = 1,
                   const QByteArray &previewJpeg = QByteArray());

// Hostile files.
bool makeFifo(const QString &path);
bool writeEmpty(const QString &path);
// A small PNG whose header claims width x height pixels.
bool writePngHeaderBomb(const QString &path, int width, int height);
QByteArray pngHeaderBombData(quint32 width, quint32 height);
// An SVG document (any name), claiming a large canvas.
bool writeSvg(const QString &path);
// A progressive JPEG carrying `scans` scans.
bool writeManyScanJpeg(const QString &path, int scans);
QByteArray manyScanJpegData(int scans);
// The CRC-32 of PNG chunks (type and payload).
quint32 crc32(const QByteArray &data);
// Integers appended in the byte order a format stores them in.
void appendBE32(QByteArray &out, quint32 value);
void appendLE16(QByteArray &out, quint16 value);
void appendLE32(QByteArray &out, quint32 value);
// One of the hostile files by name: "fifo", "empty", "bomb" (a PNG claiming
// 23170 x 23170), "svg", "scans" (3000 scans), "folder", "text" (starts like a
// BMP), "missing" (nothing is made).
bool writeHostile(const QString &path, const QString &kind);

// Any file: exactly these bytes, its folder made first; false when it could
// not be written.
bool writeBytes(const QString &path, const QByteArray &bytes);
// A file's bytes, or "(unreadable)" when it is missing or cannot be read, so
// that a comparison shows which.
QByteArray readBytes(const QString &path);

} // namespace Fixtures
