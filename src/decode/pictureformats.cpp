/*
 * Keeps one constant table of the picture formats and answers lookups from it: by decoder, by
 * suffix, and as name patterns, MIME types or file dialog filters. The table is built on the first
 * call of all(), and the other functions read it through that call, so a suffix added to a row
 * reaches the lists and filters without further code. Results follow the order of the rows, except
 * in listedSuffixes() and namePatterns(), which go by each suffix's own place number. Descriptions
 * are stored untranslated and translated when a text is asked for.
 */
#include "pictureformats.h"

#include <QCoreApplication>

#include <algorithm>

namespace {

// Must equal the first argument of QT_TRANSLATE_NOOP in the descriptions below, or translate()
// finds no translation and gives the source text. The Save As filters are marked under another
// context, "SaveDialog", so this one does not serve them.
const char context[] = "PictureFormats";

// Row order is visible: written() and openFilter() list formats in it. The place numbers run on
// across rows instead, so that "png" (1) can stand between "jpg" (0) and "jpeg" (2). A new suffix
// needs a place of its own and must not repeat one of another row, since lookups stop at the first
// match.
QVector<PictureFormat> buildTable()
{
    using R = GuardedReader;
    // Per row: decoder, Qt's name, thumbnail MIME type, suffixes {name, MIME
    // type, place in the listing}; File Types text, bit, suffixes associated
    // one by one; animated, carries metadata; Save As entry and filter.
    // clang-format off
    return {
        {R::Jpeg, "jpeg", "image/jpeg", {{"jpg", "image/jpeg", 0}, {"jpeg", "image/jpeg", 2}},
         QT_TRANSLATE_NOOP("PictureFormats", "JPEG File Interchange Format"), 1, 1, false, true,
         "JPEG",
         QT_TRANSLATE_NOOP("SaveDialog", "JPEG - Joint Photographic Experts Group (*.jpg)")},
        {R::Png, "png", "image/png", {{"png", "image/png", 1}},
         QT_TRANSLATE_NOOP("PictureFormats", "Portable Network Graphics"), 2, 1, false, true,
         "PNG", QT_TRANSLATE_NOOP("SaveDialog", "PNG - Portable Network Graphics (*.png)")},
        {R::Tiff, "tiff", "image/tiff", {{"tiff", "image/tiff", 3}, {"tif", "image/tiff", 4}},
         QT_TRANSLATE_NOOP("PictureFormats", "Tagged Image File Format"), 4, 1, false, true,
         "TIFF", QT_TRANSLATE_NOOP("SaveDialog", "TIFF - Tagged Image File Format (*.tiff)")},
        {R::Bmp, "bmp", "image/bmp", {{"bmp", "image/bmp", 5}},
         QT_TRANSLATE_NOOP("PictureFormats", "Windows Bitmap"), 8, 1, false, false,
         "BMP", QT_TRANSLATE_NOOP("SaveDialog", "BMP - Microsoft Windows Bitmap (*.bmp)")},
        {R::Gif, "gif", "image/gif", {{"gif", "image/gif", 6}},
         QT_TRANSLATE_NOOP("PictureFormats", "Graphics Interchange Format"), 16, 1, true, false,
         nullptr, nullptr},
        {R::Webp, "webp", "image/webp", {{"webp", "image/webp", 7}},
         QT_TRANSLATE_NOOP("PictureFormats", "WebP"), 32, 1, true, false,
         "WebP", QT_TRANSLATE_NOOP("SaveDialog", "WebP - WebP Image (*.webp)")},
        {R::Avif, "avif", "image/avif", {{"avif", "image/avif", 8}},
         QT_TRANSLATE_NOOP("PictureFormats", "AV1 Image File Format"), 64, 1, true, false,
         nullptr, nullptr},
        {R::Heif, "heif", "image/heif", {{"heic", "image/heic", 9}, {"heif", "image/heif", 10}},
         QT_TRANSLATE_NOOP("PictureFormats", "High Efficiency Image File Format"), 128, 2,
         false, false, nullptr, nullptr},
        {R::Jxl, "jxl", "image/jxl", {{"jxl", "image/jxl", 11}},
         QT_TRANSLATE_NOOP("PictureFormats", "JPEG XL"), 256, 1, true, false,
         nullptr, nullptr},
        // Most cameras' raw files are TIFFs; the suffix tells them apart.
        {R::Raw, "raw", "image/x-dcraw",
         {{"cr2", "image/x-canon-cr2", 12}, {"cr3", "image/x-canon-cr3", 13},
          {"nef", "image/x-nikon-nef", 14}, {"nrw", "image/x-nikon-nrw", 15},
          {"arw", "image/x-sony-arw", 16}, {"dng", "image/x-adobe-dng", 17},
          {"orf", "image/x-olympus-orf", 18}, {"rw2", "image/x-panasonic-rw2", 19},
          {"raf", "image/x-fuji-raf", 20}, {"pef", "image/x-pentax-pef", 21},
          {"srw", "image/x-samsung-srw", 22}},
         QT_TRANSLATE_NOOP("PictureFormats", "Camera Raw Files"), 512, 11, false, false,
         nullptr, nullptr},
    };
    // clang-format on
}

} // namespace

// Joined by spaces, as a Qt file dialog filter expects inside its parentheses: the TIFF row gives
// "*.tiff *.tif".
QString PictureFormat::patterns() const
{
    QStringList list;
    for (const PictureSuffix &suffix : suffixes)
        list.append(QLatin1String("*.") + QLatin1String(suffix.name));
    return list.join(QLatin1Char(' '));
}

// Each suffix with its dot, the form mimeType() takes; bySuffix() wants it without.
QStringList PictureFormat::dottedSuffixes() const
{
    QStringList list;
    for (const PictureSuffix &suffix : suffixes)
        list.append(QLatin1Char('.') + QLatin1String(suffix.name));
    return list;
}

namespace PictureFormats {

// The static is initialised once, even when threads race for the first call, and is const
// afterwards. The row pointers that of(), bySuffix() and written() hand out therefore stay valid,
// and callers do not own them.
const QVector<PictureFormat> &all()
{
    static const QVector<PictureFormat> table = buildTable();
    return table;
}

// Null for a decoder value without a row, such as Unknown, so the result has to be checked before
// use.
const PictureFormat *of(GuardedReader::Format reader)
{
    for (const PictureFormat &format : all()) {
        if (format.reader == reader)
            return &format;
    }
    return nullptr;
}

// Compares exactly, and the table is in lower case: "jpg" finds the JPEG row, while "JPG" and
// ".jpg" give null.
const PictureFormat *bySuffix(const QString &suffix)
{
    for (const PictureFormat &format : all()) {
        for (const PictureSuffix &own : format.suffixes) {
            if (suffix == QLatin1String(own.name))
                return &format;
        }
    }
    return nullptr;
}

QVector<const PictureFormat *> written()
{
    QVector<const PictureFormat *> list;
    for (const PictureFormat &format : all()) {
        if (format.isWritten())
            list.append(&format);
    }
    return list;
}

// Sorts the suffixes of all formats together by place, which may split a format's own: the list
// starts jpg, png, jpeg, tiff, tif.
QStringList listedSuffixes()
{
    QVector<const PictureSuffix *> listed;
    for (const PictureFormat &format : all()) {
        for (const PictureSuffix &suffix : format.suffixes)
            listed.append(&suffix);
    }
    // Stable, so suffixes given the same place would keep their table order.
    std::stable_sort(listed.begin(),
                     listed.end(),
                     [](const PictureSuffix *a, const PictureSuffix *b) {
                         return a->listed < b->listed;
                     });
    QStringList names;
    for (const PictureSuffix *suffix : qAsConst(listed))
        names.append(QLatin1String(suffix->name));
    return names;
}

QStringList namePatterns()
{
    QStringList patterns;
    for (const QString &suffix : listedSuffixes())
        patterns.append(QLatin1String("*.") + suffix);
    return patterns;
}

// In row order, without dots; an empty list when the decoder has no row.
QStringList suffixes(GuardedReader::Format reader)
{
    QStringList names;
    if (const PictureFormat *format = of(reader)) {
        for (const PictureSuffix &suffix : format->suffixes)
            names.append(QLatin1String(suffix.name));
    }
    return names;
}

// Takes the suffix with its dot, in lower case; anything else gives an empty string. The answer is
// the suffix's own type, not the row's thumbnail type: ".heic" gives image/heic although its row
// says image/heif.
QString mimeType(const QString &ext)
{
    if (!ext.startsWith(QLatin1Char('.')))
        return QString();
    const QStringRef name = ext.midRef(1);
    for (const PictureFormat &format : all()) {
        for (const PictureSuffix &suffix : format.suffixes) {
            if (name == QLatin1String(suffix.name))
                return QLatin1String(suffix.mimeType);
        }
    }
    return QString();
}

QStringList mimeTypes()
{
    QStringList types;
    for (const PictureFormat &format : all()) {
        for (const PictureSuffix &suffix : format.suffixes) {
            const QString type = QLatin1String(suffix.mimeType);
            // Suffixes can share a type: jpg and jpeg both have image/jpeg, which is listed once,
            // at its first place.
            if (!types.contains(type))
                types.append(type);
        }
    }
    return types;
}

QString fileTypeText(const PictureFormat &format)
{
    return QCoreApplication::translate(context, format.description) + QLatin1String(" (")
           + format.patterns() + QLatin1Char(')');
}

// The entry for all pictures comes first, then one for each format; ";;" is what separates filters
// in a Qt file dialog.
QString openFilter()
{
    QStringList every;
    QStringList entries;
    for (const PictureFormat &format : all()) {
        every.append(format.patterns());
        entries.append(fileTypeText(format));
    }
    // A translation has to keep %1, which is where the joined patterns of every format go.
    const QString allPictures
            = QCoreApplication::translate("PictureFormats", "All Picture Files (%1)")
                      .arg(every.join(QLatin1Char(' ')));
    return (QStringList {allPictures} + entries).join(QLatin1String(";;"));
}

} // namespace PictureFormats
