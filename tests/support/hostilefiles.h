#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

// The table of hostile files that every picture path must survive: for each
// format the reader accepts (the first five, then WebP, AVIF, HEIF, JPEG XL
// and camera raw files), header bombs (far over the pixel
// budget and right at it), content under every other suffix, truncation at
// many points, bit flips, zeroed bodies, huge declared chunk sizes; besides
// those, progressive JPEGs with many scans, GIFs with huge or thousands of
// frames, and what the file system can put under a picture's name (FIFOs,
// devices, symlink loops, dangling links, folders, unreadable and oversized
// files). Everything is generated; the tests run each row through the
// picture item and the thumbnail decode, the benchmark measures them and the
// fuzzers start from them.
namespace HostileFiles {

// What the reader must make of every file of a row.
enum Outcome {
    Shown,   // decodes to a picture
    Refused, // no picture, and nothing decoded past the checks
    Either,  // anything but a crash, a hang or unbounded memory
};

struct Row
{
    QString name;      // says the case: "png header far over the pixel budget"
    QByteArray format; // the format aimed at; empty for file-system cases
    Outcome outcome;
    // Writes the row's files into folder (names unique across the table) and
    // returns their paths; empty when this machine cannot make them.
    std::function<QStringList(const QString &folder)> make;
};

// The whole table, in a fixed order; its bytes are the same on every run.
QVector<Row> table();

// The suffixes the program lists pictures under.
QStringList suffixes();

// A small valid picture of the format as the table's rows start from it:
// "jpeg", "jpeg-progressive", "png", "gif" (three frames), "tiff", "bmp",
// "bmp-indexed", "bmp-rle", and those made by the formats' own encoders
// (empty where the tool is missing): "webp", "webp-animated", "webp-exif"
// (turned by its EXIF chunk), "avif",
// "heif", "jxl"; "raw" (a DNG) and "raw-preview" (a turned DNG with a
// full-size preview).
QByteArray sample(const QByteArray &kind);

// An animated WebP of frames pictures of 32 x 24, each at its own place on a
// canvas of side x side (empty without img2webp).
QByteArray webpAnimationOnCanvas(quint32 side, int frames);

} // namespace HostileFiles
