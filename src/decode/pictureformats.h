#pragma once

#include "guardedreader.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

// One file-name suffix of a picture format.
struct PictureSuffix
{
    const char *name;     // lower case, without the dot
    const char *mimeType; // as the shared MIME database names a file of this suffix
    int listed;           // its place among the folder listing's name patterns
};

// One picture format the program shows: how files of it are named, which
// decoder reads it, what Save As does with it and how the File Types tab
// and the association stores name it.
struct PictureFormat
{
    GuardedReader::Format reader;
    const char *qtName;        // Qt's name of the format, for its reader and writer
    const char *thumbnailMime; // the MIME type a cached thumbnail records for it
    QVector<PictureSuffix> suffixes;
    // The File Types row and the Open filter entry, before the patterns
    // (translated in the "PictureFormats" context).
    const char *description;
    int fileTypeBit; // the File Types row's bit in the stored choice
    // How many of the suffixes, from the first, the File Types row
    // associates one by one; the rest follow the first (the registry's
    // companions).
    int associated;
    bool animated;        // may hold frames that play
    bool carriesMetadata; // Save As carries EXIF, XMP, IPTC and the profile into it
    // Save As: the Format box's entry and the file dialog's filter
    // (translated in the "SaveDialog" context); null for a format not written.
    const char *saveName;
    const char *saveFilter;

    bool isWritten() const { return saveName != nullptr; }
    // "*.jpg *.jpeg"
    QString patterns() const;
    // The suffixes, each with a leading dot (".jpg").
    QStringList dottedSuffixes() const;
};

// The table of every picture format, in the order the File Types tab and the
// Open filter list them. Every place that names formats reads it; adding a
// format is one row here.
namespace PictureFormats {

const QVector<PictureFormat> &all();
// The row of a decoder's format; null for Unknown.
const PictureFormat *of(GuardedReader::Format reader);
// The row that has suffix (lower case, without the dot); null when none has.
const PictureFormat *bySuffix(const QString &suffix);
// The formats Save As writes, in the order of its Format box.
QVector<const PictureFormat *> written();

// Every suffix in the order of the folder listing's name patterns.
QStringList listedSuffixes();
// "*.jpg", "*.png", ...: the names a folder listing shows.
QStringList namePatterns();
// The suffixes of one decoder's files (for Raw, the cameras' raw files).
QStringList suffixes(GuardedReader::Format reader);
// The MIME type of a file named with the dotted suffix ext (".jpg"), matched
// exactly; empty for one the program does not show.
QString mimeType(const QString &ext);
// Every MIME type, each once, in table order.
QStringList mimeTypes();
// A File Types row and Open filter entry: "JPEG File Interchange Format (*.jpg *.jpeg)".
QString fileTypeText(const PictureFormat &format);
// The Open dialog's filter: all pictures, then each format.
QString openFilter();

} // namespace PictureFormats
