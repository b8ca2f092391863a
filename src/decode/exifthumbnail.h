#pragma once

#include <QByteArray>

// The thumbnail a camera embeds in a JPEG's EXIF data: the JPEG stream that
// IFD1 of the APP1 "Exif" segment points at. Found in the file's leading
// bytes, which are outside input: every length and offset is checked
// against them, and anything out of place means there is none.
namespace ExifThumbnail {

// Leading bytes of a file that hold its EXIF segment, if it has one where
// cameras put it (before the picture's own data).
constexpr int headBytes = 128 * 1024;

// The embedded JPEG stream found in head (the file's first bytes), or an
// empty array.
QByteArray find(const QByteArray &head);

} // namespace ExifThumbnail
