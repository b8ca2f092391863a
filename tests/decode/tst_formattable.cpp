/*
 * Checks the picture format table from two sides: its entries must agree with one another, and
 * what other classes derive from it must match literals spelled out here. List comparisons are
 * exact, so order counts as much as content, and a new suffix or format needs its place in several
 * expected lists. The desktop entry and the metainfo template are instead read from disk and held
 * against PictureFormats::mimeTypes(). Tests with a partner ending in _data run once for each row
 * the partner adds, and QFETCH picks up that row's columns by name.
 */
#include "testmain.h"

#include "decode/guardedreader.h"
#include "decode/pictureformats.h"
#include "fileops/picturemetadata.h"
#include "fileops/savedialog.h"
#include "prefs/desktopentry.h"
#include "prefs/keyfile.h"
#include "prefs/mimeappsstore.h"
#include "prefs/prefdialog.h"
#include "prefs/registrystore.h"

#include <QFile>
#include <QListWidget>
#include <QRegularExpression>
#include <QSet>
#include <QSettings>
#include <QTemporaryDir>

namespace {
// Shared by the open filter, the last File Types row and readerNames(), which strips the "*."
// again. Its order is compared too, so a new raw suffix has to stand where the table has it.
const QString rawPatterns
        = QStringLiteral("*.cr2 *.cr3 *.nef *.nrw *.arw *.dng *.orf *.rw2 *.raf *.pef *.srw");
}

// The table of picture formats against the names the program has always
// given them: every string built from it (name patterns, filters, File Types
// rows, MIME types, registry companions, Save As choices) as it is written
// out by hand here, and the shipped desktop entry against its MIME types.
class TestFormatTable : public QObject
{
    Q_OBJECT

private slots:
    // Each suffix belongs to one format and has one place in the listing;
    // each File Types row has a bit of its own.
    void tableIsConsistent()
    {
        // These sets and counters live outside the loop, so a suffix, place or bit used by two
        // different formats is caught as well as one repeated within a format.
        QSet<QString> suffixes;
        QSet<int> places;
        int bits = 0;
        int count = 0;
        for (const PictureFormat &format : PictureFormats::all()) {
            // Clearing the lowest set bit leaves zero only for a single bit: 4 & 3 is 0, while 6 &
            // 5 is 4 and would fail. Zero passes that test as well, hence the separate check that
            // the value is positive.
            QVERIFY2(format.fileTypeBit > 0 && (format.fileTypeBit & (format.fileTypeBit - 1)) == 0,
                     format.description);
            // bits gathers the bits of the formats already visited, so any overlap means two rows
            // would share one stored setting.
            QVERIFY2((bits & format.fileTypeBit) == 0, format.description);
            bits |= format.fileTypeBit;
            // The count of associated suffixes has to be at least one and cannot exceed the number
            // of suffixes the format has.
            QVERIFY2(format.associated >= 1 && format.associated <= format.suffixes.size(),
                     format.description);
            // A format that is written needs a Save As filter, and one that is not must leave the
            // pointer null; either half alone fails.
            QVERIFY2(format.isWritten() == (format.saveFilter != nullptr), format.description);
            // Compares addresses, not contents: the lookup has to return the very entry that all()
            // iterates over, so a copy of the table would fail here.
            QCOMPARE(PictureFormats::of(format.reader), &format);
            for (const PictureSuffix &suffix : format.suffixes) {
                const QString name = QLatin1String(suffix.name);
                QVERIFY2(!suffixes.contains(name), suffix.name);
                // Table suffixes are kept in lower case; an entry such as "JPG" would fail here.
                QCOMPARE(name, name.toLower());
                suffixes.insert(name);
                // Inserting a place twice leaves the set unchanged, so a duplicate shows later as
                // a set smaller than count.
                places.insert(suffix.listed);
                QCOMPARE(PictureFormats::bySuffix(name), &format);
                ++count;
            }
        }
        // Equal sizes rule out duplicate places, and the loop below rules out gaps. Together they
        // prove that the places are exactly 0 to count - 1: with three suffixes, 0, 1, 3 has the
        // right size but fails at 2.
        QCOMPARE(places.size(), count);
        for (int i = 0; i < count; ++i)
            QVERIFY2(places.contains(i), qPrintable(QString::number(i)));
        // An unrecognised format has no entry, so callers of of() have to be ready for a null
        // pointer.
        QCOMPARE(PictureFormats::of(GuardedReader::Unknown), nullptr);
    }

    void namePatterns()
    {
        // Suffixes of one format need not stand together here: "*.png" comes between "*.jpg" and
        // "*.jpeg", whereas the open filter keeps each format's suffixes side by side.
        QCOMPARE(PictureFormats::namePatterns(),
                 QStringList({"*.jpg", "*.png",  "*.jpeg", "*.tiff", "*.tif",  "*.bmp",
                              "*.gif", "*.webp", "*.avif", "*.heic", "*.heif", "*.jxl",
                              "*.cr2", "*.cr3",  "*.nef",  "*.nrw",  "*.arw",  "*.dng",
                              "*.orf", "*.rw2",  "*.raf",  "*.pef",  "*.srw"}));
    }

    void openFilter()
    {
        // "%1" stands in two places, the combined entry and the raw entry, and the single arg()
        // call fills both, since QString::arg replaces every occurrence of the lowest-numbered
        // marker.
        const QString expected
                = QStringLiteral("All Picture Files (*.jpg *.jpeg *.png *.tiff *.tif *.bmp *.gif"
                                 " *.webp *.avif *.heic *.heif *.jxl %1);;"
                                 "JPEG File Interchange Format (*.jpg *.jpeg);;"
                                 "Portable Network Graphics (*.png);;"
                                 "Tagged Image File Format (*.tiff *.tif);;"
                                 "Windows Bitmap (*.bmp);;"
                                 "Graphics Interchange Format (*.gif);;"
                                 "WebP (*.webp);;"
                                 "AV1 Image File Format (*.avif);;"
                                 "High Efficiency Image File Format (*.heic *.heif);;"
                                 "JPEG XL (*.jxl);;"
                                 "Camera Raw Files (%1)")
                          .arg(rawPatterns);
        QCOMPARE(PictureFormats::openFilter(), expected);
    }

    // The rows the Preferences dialog shows, with the bit each stores.
    void fileTypeRows()
    {
        // The numbers are single bits doubling from 1 to 512. They are written out because they
        // are stored values: renumbering a format would change what an already saved setting
        // means.
        const QList<QPair<QString, int>> expected
                = {{"JPEG File Interchange Format (*.jpg *.jpeg)", 1},
                   {"Portable Network Graphics (*.png)", 2},
                   {"Tagged Image File Format (*.tiff *.tif)", 4},
                   {"Windows Bitmap (*.bmp)", 8},
                   {"Graphics Interchange Format (*.gif)", 16},
                   {"WebP (*.webp)", 32},
                   {"AV1 Image File Format (*.avif)", 64},
                   {"High Efficiency Image File Format (*.heic *.heif)", 128},
                   {"JPEG XL (*.jxl)", 256},
                   {"Camera Raw Files (" + rawPatterns + ")", 512}};
        // The dialog is built with null arguments and is never shown; the list has to be filled by
        // construction alone.
        PrefDialog dialog(nullptr, nullptr, nullptr);
        // findChild matches both object name and type and returns null if either differs, so the
        // check that follows has to precede any use of the list.
        auto *list = dialog.findChild<QListWidget *>(QStringLiteral("listFileTypes"));
        QVERIFY(list);
        QList<QPair<QString, int>> shown;
        // An item without a number under Qt::UserRole would read as 0, which no expected row has.
        // Missing or surplus rows need no check of their own, as the list comparison covers the
        // length.
        for (int i = 0; i < list->count(); ++i)
            shown.append({list->item(i)->text(), list->item(i)->data(Qt::UserRole).toInt()});
        QCOMPARE(shown, expected);
    }

    void mimeTypes_data()
    {
        QTest::addColumn<QString>("ext");
        QTest::addColumn<QString>("type");
        // Kept as plain C strings because QTest::newRow takes the row's name as one, which lets
        // each extension name its own row.
        const QList<QPair<const char *, const char *>> rows
                = {{".jpg", "image/jpeg"},
                   {".jpeg", "image/jpeg"},
                   {".png", "image/png"},
                   {".tiff", "image/tiff"},
                   {".tif", "image/tiff"},
                   {".bmp", "image/bmp"},
                   {".gif", "image/gif"},
                   {".webp", "image/webp"},
                   {".avif", "image/avif"},
                   {".heic", "image/heic"},
                   {".heif", "image/heif"},
                   {".jxl", "image/jxl"},
                   {".cr2", "image/x-canon-cr2"},
                   {".cr3", "image/x-canon-cr3"},
                   {".nef", "image/x-nikon-nef"},
                   {".nrw", "image/x-nikon-nrw"},
                   {".arw", "image/x-sony-arw"},
                   {".dng", "image/x-adobe-dng"},
                   {".orf", "image/x-olympus-orf"},
                   {".rw2", "image/x-panasonic-rw2"},
                   {".raf", "image/x-fuji-raf"},
                   {".pef", "image/x-pentax-pef"},
                   {".srw", "image/x-samsung-srw"},
                   // Matched exactly, as the stores pass them.
                   {".JPG", ""},
                   {"jpg", ""},
                   {".txt", ""},
                   {"", ""},
                   {".", ""}};
        for (const auto &row : rows)
            QTest::newRow(row.first)
                    << QString::fromLatin1(row.first) << QString::fromLatin1(row.second);
    }
    void mimeTypes()
    {
        QFETCH(QString, ext);
        QFETCH(QString, type);
        // An unknown extension gives an empty type. QString compares null and empty as equal, so
        // either result passes.
        QCOMPARE(MimeAppsStore::mimeType(ext), type);
    }

    // The shipped desktop entry claims exactly the types of the table, in its order.
    void desktopEntryClaimsTheTable()
    {
        // Items are collected just as the entry lists them, without sorting or removing
        // duplicates, so a type that is repeated, missing or out of order fails.
        QStringList claimed;
        const QList<QByteArray> items = KeyFile::listItems(
                KeyFile(DesktopEntry::installedEntry()).value("Desktop Entry", "MimeType"));
        for (const QByteArray &item : items)
            claimed.append(QString::fromLatin1(item));
        QCOMPARE(claimed, PictureFormats::mimeTypes());
    }

    // So does the software catalogue's description of the program.
    void metainfoProvidesTheTable()
    {
        // The template is read from the source tree, so that directory has to exist when the test
        // runs, not only when it is built.
        QFile file(QStringLiteral(VARNEL_SOURCE_DIR "/data/" VARNEL_APP_ID ".metainfo.xml.in"));
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
        const QString xml = QString::fromUtf8(file.readAll());
        QStringList provided;
        // The capture stops at the next "<", so each element gives one type. An opening tag with
        // attributes would not match, and its type would then count as missing.
        const QRegularExpression mediatype(QStringLiteral("<mediatype>([^<]+)</mediatype>"));
        // The loop header has no step because next() in the body advances the iterator.
        for (auto it = mediatype.globalMatch(xml); it.hasNext();)
            provided.append(it.next().captured(1));
        QCOMPARE(provided, PictureFormats::mimeTypes());
    }

    void registryCompanions_data()
    {
        // The relation runs one way: ".jpg" brings ".jpeg" along, but ".jpeg" brings nothing.
        // ".heic" and ".heif" have no companions although they share a format, and an unknown
        // extension gives an empty list.
        QTest::addColumn<QString>("ext");
        QTest::addColumn<QStringList>("companions");
        QTest::newRow("jpg") << ".jpg" << QStringList {".jpeg"};
        QTest::newRow("jpeg") << ".jpeg" << QStringList();
        QTest::newRow("tiff") << ".tiff" << QStringList {".tif"};
        QTest::newRow("tif") << ".tif" << QStringList();
        QTest::newRow("png") << ".png" << QStringList();
        QTest::newRow("heic") << ".heic" << QStringList();
        QTest::newRow("heif") << ".heif" << QStringList();
        QTest::newRow("cr2") << ".cr2" << QStringList();
        QTest::newRow("unknown") << ".txt" << QStringList();
    }
    void registryCompanions()
    {
        QFETCH(QString, ext);
        QFETCH(QStringList, companions);
        // Declared before the store so that it is destroyed after it: the settings file is closed
        // before its directory is removed. Using an INI file here also keeps the test away from
        // real settings.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        RegistryStore store(std::make_unique<QSettings>(dir.filePath(QStringLiteral("hkcu.ini")),
                                                        QSettings::IniFormat));
        QCOMPARE(store.companions(ext), companions);
    }

    void saveAsChoices_data()
    {
        // Any index outside the choices falls back to JPEG. The 5 in "past the end" is a literal,
        // not derived from the enum, so it has to move if a new choice takes that value.
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("suffix");
        QTest::newRow("JPEG") << int(SaveDialog::Jpeg)
                              << "JPEG - Joint Photographic Experts Group (*.jpg)"
                              << "jpg";
        QTest::newRow("PNG") << int(SaveDialog::Png) << "PNG - Portable Network Graphics (*.png)"
                             << "png";
        QTest::newRow("TIFF") << int(SaveDialog::Tiff) << "TIFF - Tagged Image File Format (*.tiff)"
                              << "tiff";
        QTest::newRow("BMP") << int(SaveDialog::Bmp) << "BMP - Microsoft Windows Bitmap (*.bmp)"
                             << "bmp";
        QTest::newRow("WebP") << int(SaveDialog::Webp) << "WebP - WebP Image (*.webp)"
                              << "webp";
        QTest::newRow("past the end") << 5 << "JPEG - Joint Photographic Experts Group (*.jpg)"
                                      << "jpg";
        QTest::newRow("negative") << -1 << "JPEG - Joint Photographic Experts Group (*.jpg)"
                                  << "jpg";
    }
    void saveAsChoices()
    {
        QFETCH(int, index);
        QFETCH(QString, filter);
        QFETCH(QString, suffix);
        // Filter and suffix come from separate calls with the same index, and both have to fall
        // back alike, or a file would get a suffix its filter does not name.
        QCOMPARE(SaveDialog::filterText(index), filter);
        QCOMPARE(SaveDialog::formatSuffix(index), suffix);
    }

    void metadataCarriers_data()
    {
        // Suffixes are given without a dot and matched by exact case, so "JPG" counts as unable to
        // carry metadata; a caller has to lower the case first.
        QTest::addColumn<QByteArray>("suffix");
        QTest::addColumn<bool>("carries");
        for (const char *yes : {"jpg", "jpeg", "png", "tif", "tiff"})
            QTest::newRow(yes) << QByteArray(yes) << true;
        // The first character of an empty string is its terminator, so that row gets the name
        // "empty" instead of a blank one.
        for (const char *no : {"bmp", "gif", "webp", "avif", "heic", "jxl", "dng", "JPG", ""})
            QTest::newRow(*no ? no : "empty") << QByteArray(no) << false;
    }
    void metadataCarriers()
    {
        QFETCH(QByteArray, suffix);
        QFETCH(bool, carries);
        QCOMPARE(PictureMetadata::canCarry(suffix), carries);
    }

    // What the decoders name a format, and a TIFF named as a raw file.
    void readerNames()
    {
        // Splitting "*.cr2 *.cr3" and dropping "*." leaves "cr2", "cr3", the bare form in which
        // suffixes() returns them.
        QCOMPARE(PictureFormats::suffixes(GuardedReader::Raw),
                 rawPatterns.split(' ').replaceInStrings(QStringLiteral("*."), QString()));
        // The length is passed because the data holds zero bytes; without it the array would end
        // after "II*". The bytes are a little-endian TIFF header whose first directory starts at
        // offset 8.
        const QByteArray tiffHead("II*\0\x08\0\0\0", 8);
        // The same bytes give Raw or Tiff depending on the name alone, because DNG files begin
        // with an ordinary TIFF header. Here the suffix matches in either case, unlike in
        // mimeType().
        QCOMPARE(GuardedReader::sniff(tiffHead, QStringLiteral("/a/b.dng")), GuardedReader::Raw);
        QCOMPARE(GuardedReader::sniff(tiffHead, QStringLiteral("/a/b.DNG")), GuardedReader::Raw);
        QCOMPARE(GuardedReader::sniff(tiffHead, QStringLiteral("/a/b.tif")), GuardedReader::Tiff);
        // Gathered in table order, so this list also fixes the order of the formats themselves.
        QStringList qtNames;
        for (const PictureFormat &format : PictureFormats::all())
            qtNames.append(QLatin1String(format.qtName));
        QCOMPARE(qtNames,
                 QStringList({"jpeg",
                              "png",
                              "tiff",
                              "bmp",
                              "gif",
                              "webp",
                              "avif",
                              "heif",
                              "jxl",
                              "raw"}));
    }
};

VARNEL_TEST_MAIN(TestFormatTable)
#include "tst_formattable.moc"
