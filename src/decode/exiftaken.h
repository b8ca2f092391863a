#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

// The moment a picture was taken, as its camera wrote it (EXIF
// DateTimeOriginal, else DateTime), found in the file's first bytes: a
// JPEG's APP1 segment or a TIFF-based file's own header. Every offset is
// checked against the bytes read; anything out of place gives an invalid
// time. Cheap enough for a whole folder: one read of headBytes per file.
namespace ExifTaken {

constexpr int headBytes = 64 * 1024;

// The time in head (a file's first bytes), without a zone; invalid when none.
QDateTime fromHead(const QByteArray &head);
// Reads the file at path's first bytes: a few KiB, up to headBytes for a
// JPEG whose date is further on.
QDateTime read(const QString &path);

} // namespace ExifTaken
