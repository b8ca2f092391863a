#pragma once

#include <QImage>
#include <QSize>
#include <QString>

// The two ways the program decodes a picture file, as the tests, the
// benchmarks and the fuzzers drive them: the image view's picture item and
// the browser's thumbnail decode.
namespace DecodePaths {

// Loads the file into a fresh picture item; an animated picture then plays
// for playMs through the item's movie; the item is painted. Returns the size
// the item shows
// (empty when the file was refused or could not be decoded).
QSize pictureItem(const QString &path, int playMs = 0);

// Decodes the file's thumbnail as a browser run does, on this thread, and
// hands it over as the browser scene does. Null when nothing was decoded.
QImage thumbnail(const QString &path);

} // namespace DecodePaths
