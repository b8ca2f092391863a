// Writes the seed corpora of the fuzz targets into <folder>/reader,
// <folder>/store, <folder>/mimeapps and <folder>/desktopentry: every regular
// file of the hostile-file table and a good picture of each format (the
// suffix as the reader target's first byte) and pictures with colour
// profiles, databases the store itself
// wrote, besides an empty and a garbage file, lists of the shapes desktops
// write, and desktop entries with the folder names that are hard to quote.

#include "base/settingskeys.h"
#include "colourfixtures.h"
#include "fixtures.h"
#include "fuzzsupport.h"
#include "hostilefiles.h"
#include "imageview/picstate.h"
#include "prefs/desktopentry.h"
#include "store/picstore.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// 1,048,576 bytes, measured before the suffix byte goes in front. It limits only the files of the
// hostile-file table; the other seeds are saved whatever their size.
constexpr qint64 largestSeed = 1 << 20;

// The name is the SHA-1 of the bytes, so equal seeds fall on one file and a second run into the
// same folder writes the same names again. Callers add the result to their counts as 0 or 1, so a
// duplicate is counted although it adds no file. An empty array succeeds too: 0 bytes written
// equals its size.
bool save(const QString &folder, const QByteArray &bytes)
{
    const QString name = QString::fromLatin1(
            QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex());
    QFile file(QDir(folder).filePath(name));
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

int readerSeeds(const QString &out)
{
    const QStringList suffixes = HostileFiles::suffixes();
    // The reader target takes its first byte modulo the number of suffixes as an index into this
    // same list, so the index of the path's suffix goes in front: for the third suffix the byte is
    // 2. A suffix not in the list gets 0, the first one. A change in the list's order gives seeds
    // already written another suffix, so they have to be made again then.
    const auto prefixed = [&](const QString &path, const QByteArray &bytes) -> QByteArray {
        const int at = suffixes.indexOf(QFileInfo(path).suffix().toLower());
        return QByteArray(1, char(at < 0 ? 0 : at)) + bytes;
    };
    int written = 0;
    for (const QByteArray kind :
         {"jpeg", "jpeg-progressive", "png", "gif", "tiff", "bmp", "bmp-indexed", "bmp-rle"}) {
        // Only the suffix of this name is used; no such file is made. The variants share the
        // suffix of their format: "jpeg-progressive" becomes x.jpg and "bmp-rle" x.bmp, while
        // "png" and "gif" give their own names.
        const QString suffix = kind.startsWith("jpeg")  ? QStringLiteral("x.jpg")
                               : kind.startsWith("bmp") ? QStringLiteral("x.bmp")
                               : kind == "tiff"         ? QStringLiteral("x.tif")
                                                : QStringLiteral("x.") + QLatin1String(kind);
        written += save(out, prefixed(suffix, HostileFiles::sample(kind)));
    }
    // Pictures with colour profiles: JPEG markers (one, and split over
    // three), a PNG chunk, a TIFF tag, CMYK JPEGs plain and inverted.
    const QImage patches = Fixtures::patches(Fixtures::testColours());
    const QByteArray wide = Fixtures::wideGamutProfile(true);
    const QByteArray jpeg = Fixtures::jpegData(patches, 80);
    const Fixtures::Cmyk inks = Fixtures::cmykPatches(Fixtures::testInks());
    const QByteArray cmykProfile = Fixtures::systemProfile(QStringLiteral("ps_cmyk.icc"));
    for (const QByteArray &bytes :
         {Fixtures::withJpegProfile(jpeg, wide),
          Fixtures::withJpegProfile(jpeg, wide, 250),
          Fixtures::withJpegProfile(Fixtures::cmykJpeg(inks, true, 80), cmykProfile),
          Fixtures::cmykJpeg(inks, false, 80)})
        written += save(out, prefixed(QStringLiteral("x.jpg"), bytes));
    written += save(out,
                    prefixed(QStringLiteral("x.png"),
                             Fixtures::withPngProfile(Fixtures::pngData(patches), wide)));
    written += save(out, prefixed(QStringLiteral("x.tif"), Fixtures::tiffData(patches, wide)));

    QTemporaryDir scratch;
    const QVector<HostileFiles::Row> rows = HostileFiles::table();
    for (int i = 0; i < rows.size(); ++i) {
        // A folder for each row, so that rows making files of the same name do not write over each
        // other.
        const QString folder = scratch.filePath(QString::number(i));
        QDir().mkpath(folder);
        const QStringList paths = rows.at(i).make(folder);
        for (const QString &path : paths) {
            const QFileInfo info(path);
            // The link test is needed beside isFile(), which follows a link and would accept one
            // that points to a regular file. Folders and special files such as pipes drop out
            // before they are opened, as opening a pipe could block. An empty file would leave
            // nothing but the suffix byte.
            if (info.isSymLink() || !info.isFile() || info.size() == 0 || info.size() > largestSeed)
                continue;
            // A file that refuses to open, for instance one without read permission, is passed
            // over and not counted.
            QFile file(path);
            if (file.open(QIODevice::ReadOnly))
                written += save(out, prefixed(path, file.readAll()));
        }
    }
    return written;
}

// A database the store wrote: a folder with count records, one of them
// cropped and turned.
QByteArray storeDatabase(const QString &path, int count)
{
    // The path is set before the old instance is dropped, so that the one made next finds it. Each
    // call is given a path of its own, which is also the file read back at the end.
    Keys::DatabasePath.write(path);
    PicStore::resetInstance();
    PicStore &store = PicStore::instance();
    QHash<QString, PicState *> records;
    int folderId = 0;
    // Without the folder there is no id to commit under. The empty array returned is then saved
    // under the same name as the empty seed.
    if (!store.loadFolder(QStringLiteral("/fuzz/a"), records, folderId))
        return QByteArray();
    QList<PicState *> batch;
    for (int i = 0; i < count; ++i) {
        auto *record = new PicState(QStringLiteral("p%1.jpg").arg(i), false);
        // The rotations run 0, 30, 60 and so on; with 60 records the last gets 1770, so the larger
        // database also holds values far beyond 360. Only the first record, at rotation 0, has a
        // crop and a flip as well.
        record->setRotation(30 * i, true);
        if (i == 0) {
            record->crop = QRectF(1, 2, 30, 40);
            record->flip(true);
        }
        batch.append(record);
    }
    // The records have to be held until the commit is done; only then does this function give up
    // its hold on them, and on those loadFolder handed out.
    store.commit(batch, folderId);
    for (PicState *record : qAsConst(batch))
        record->release();
    for (PicState *record : qAsConst(records))
        record->release();
    // The store is let go before the file is read, so that the bytes are what it leaves behind
    // when it has finished.
    PicStore::resetInstance();
    return FuzzSupport::readFile(path);
}

int storeSeeds(const QString &out)
{
    QTemporaryDir scratch;
    int written = 0;
    written += save(out, QByteArray());
    written += save(out, QByteArray("not a database, only text\n"));
    written += save(out, storeDatabase(scratch.filePath(QStringLiteral("none.db")), 0));
    const QByteArray three = storeDatabase(scratch.filePath(QStringLiteral("three.db")), 3);
    written += save(out, three);
    // The first half alone: a database that begins properly and breaks off.
    written += save(out, three.left(three.size() / 2));
    written += save(out, storeDatabase(scratch.filePath(QStringLiteral("many.db")), 60));
    return written;
}

int mimeappsSeeds(const QString &out)
{
    // With the program's own id as the JPEG default, the third list reaches the case in which the
    // mimeapps target does not ask for the earlier default back.
    const QByteArray own = DesktopEntry::id().toUtf8();
    // In order: nothing; one plain default; comments, blanks around a key and three groups; CRLF
    // line ends with an escaped semicolon, a group given twice and no newline at the end; a key
    // before any group, a group name with a trailing space and an empty value.
    const QByteArray lists[] = {
            QByteArray(),
            "[Default Applications]\nimage/jpeg=earlier.desktop;\n",
            "# notes\n[Added Associations]\nimage/jpeg=a.desktop;b.desktop;\n\n"
            "[Default Applications]\n  image/png\t= b.desktop\nimage/jpeg="
                    + own
                    + ";a.desktop;\n"
                      "[Removed Associations]\nimage/gif=a.desktop;\n",
            "[Default Applications]\r\nimage/jpeg=a\\;b.desktop\r\n[Default Applications]\r\n"
            "image/jpeg=c.desktop\r\n# end",
            "stray\nimage/jpeg=x\n[Default Applications ]\n[Default Applications]\nimage/jpeg=\n",
    };
    int written = 0;
    for (const QByteArray &list : lists)
        written += save(out, list);
    return written;
}

int desktopEntrySeeds(const QString &out)
{
    const QByteArray installed = DesktopEntry::installedEntry();
    int written = save(out, installed);
    // After a plain folder, each name carries a character that matters to quoting in an Exec line:
    // blank, double quote, dollar, percent, backslash, backquote, apostrophe and newline. The seed
    // is the whole entry with that path already quoted, not the bare name.
    for (const char *folder : {"/usr/bin",
                               "/opt/my apps",
                               "/tmp/say \"cheese\"",
                               "/a/$HOME",
                               "/a/100% f",
                               "/a/back\\slash",
                               "/a/`id`",
                               "/a/it's",
                               "/a/new\nline"})
        written += save(out,
                        DesktopEntry::forProgram(installed,
                                                 QString::fromUtf8(folder)
                                                         + QStringLiteral("/varnel")));
    return written;
}

} // namespace

// Returns 2 for a wrong number of arguments and 1 when a folder cannot be made. A seed that could
// not be written only lowers the printed count.
int main(int argc, char *argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    FuzzSupport::init();
    const QDir root(QFile::decodeName(argv[1]));
    const QString reader = root.filePath(QStringLiteral("reader"));
    const QString store = root.filePath(QStringLiteral("store"));
    const QString mimeapps = root.filePath(QStringLiteral("mimeapps"));
    const QString desktopentry = root.filePath(QStringLiteral("desktopentry"));
    // mkpath makes missing parents too and succeeds on a folder that is already there, so an
    // existing corpus can be added to.
    if (!QDir().mkpath(reader) || !QDir().mkpath(store) || !QDir().mkpath(mimeapps)
        || !QDir().mkpath(desktopentry))
        return 1;
    const int pictures = readerSeeds(reader);
    const int databases = storeSeeds(store);
    const int lists = mimeappsSeeds(mimeapps);
    const int entries = desktopEntrySeeds(desktopentry);
    std::printf("%d reader seeds, %d store seeds, %d list seeds, %d entry seeds\n",
                pictures,
                databases,
                lists,
                entries);
    return 0;
}
