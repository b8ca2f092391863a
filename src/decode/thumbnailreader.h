#pragma once

#include <QImage>
#include <QSize>
#include <QString>

// What a cell of the browser shows for a picture, and where it came from:
// the shared thumbnail cache (ThumbCache), the thumbnail the camera embedded
// (when it is big enough and its shape is the picture's, so that a stale one
// of an edited picture is passed over), or the picture decoded straight at
// the cell's size. What had to be made is written to the cache; a picture
// that cannot be read is marked there as failed, so the next visit reads
// nothing of it. With the cache in use, what is made is the entry at the
// standard's size (entryBox), and the cell is drawn from it, as from an entry
// read back later. Runs on pool threads, many at once; touches nothing but its
// own reader, image and files.
namespace ThumbnailReader {

enum Source { Nothing, Cache, Embedded, Decoded };

struct Result
{
    QImage image; // upright, at boxFor(picture as shown, side); null when none
    Source source = Nothing;
};

// The cell's picture for the file at path: its long side is side pixels.
// quality: the JPEG decoder's quality (QImageReader::setQuality).
Result read(const QString &path, int side, int quality);

// The box a picture shown at size fills in a square of side pixels: its long
// side is side, the other in proportion, rounded down (at least 1).
QSize boxFor(const QSize &shown, int side);

// The size of the cache entry made for a cell of side pixels: the box of
// the standard's size at or above side (normal 128, large 256), the
// picture's own size when it is smaller (entries are never enlarged), and
// the cell's own box when side is beyond both sizes (no entry is kept then).
QSize entryBox(const QSize &shown, int side);

// Whether the shared cache is read and written (on by default).
void setCacheUsed(bool used);

} // namespace ThumbnailReader
