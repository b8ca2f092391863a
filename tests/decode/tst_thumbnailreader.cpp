/*
 * Checks where a browser thumbnail comes from by building pictures on disk, reading them through
 * ThumbnailReader and comparing both the reported source and the pixels. A first read normally
 * decodes the picture and leaves an entry in the cache, and a second one is expected to be served
 * from that entry. Later tests plant, age or damage entries, or embed a thumbnail in the picture,
 * and see whether the reader takes it or falls back to decoding. GLib's own answers, fetched
 * through GioOracle, serve as an independent judge of URIs and entry validity. The cache folder
 * and the reader's cache switch are shared state, so they are put back before each test.
 */
#include "testmain.h"

#include "decode/exifthumbnail.h"
#include "decode/guardedreader.h"
#include "decode/thumbcache.h"
#include "decode/thumbnailreader.h"
#include "fixtures.h"
#include "giooracle.h"
#include "testfolder.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDirIterator>
#include <QImageWriter>
#include <QRandomGenerator>
#include <QUrl>
#include <QtEndian>

#include <sys/stat.h>
#include <utime.h>
#include <zlib.h>

namespace {

// Below the 128 pixels of a normal entry, so reads with this cell size use the "normal" folder and
// shrink the entry slightly: an 800x600 picture gives a 128x96 entry and a 120x90 cell.
constexpr int side = 120;
// Passed to the reader and to the reference decode alike. Both have to use the same value, or the
// pixel for pixel comparison of a cold read would fail.
constexpr int quality = 55;

// Returns an empty string when the images match, otherwise a text for the failure message. The
// sizes are compared first because the loop below reads both images at the coordinates of the
// first one. Two null images count as equal, so callers check size or source as well where that
// matters.
QString firstDifference(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return QStringLiteral("sizes %1x%2 and %3x%4")
                .arg(a.width())
                .arg(a.height())
                .arg(b.width())
                .arg(b.height());
    // Both sides go to one pixel format first, so a decoded image and one loaded from a PNG are
    // compared by colour and alpha and not by how they happen to be stored.
    const QImage x = a.convertToFormat(QImage::Format_ARGB32);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32);
    for (int j = 0; j < x.height(); ++j)
        for (int i = 0; i < x.width(); ++i)
            if (x.pixel(i, j) != y.pixel(i, j))
                return QStringLiteral("(%1, %2): %3 against %4")
                        .arg(i)
                        .arg(j)
                        .arg(x.pixel(i, j), 8, 16)
                        .arg(y.pixel(i, j), 8, 16);
    return QString();
}

// Gives the permission bits alone, without the file type, so the result can be compared with a
// literal such as 0600. A file that cannot be examined gives -1, which equals no real mode.
int mode(const QString &path)
{
    struct stat info;
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 0777) : -1;
}

// Sets the time in whole seconds, the unit in which Thumb::MTime is compared. Tests use it to
// place two versions of a picture firmly apart, which two quick writes in a row would not
// guarantee.
bool setMTime(const QString &path, qint64 seconds)
{
    struct utimbuf times;
    times.actime = times.modtime = time_t(seconds);
    return ::utime(QFile::encodeName(path).constData(), &times) == 0;
}

QImage solid(const QSize &size, const QColor &colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// File names whose URIs programs may spell differently; each folder name
// also makes the URI longer than 40 characters.
void awkwardNames()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("plain") << QStringLiteral("plain.jpg");
    QTest::newRow("brackets") << QStringLiteral("shot [1].jpg");
    QTest::newRow("semicolon and comma") << QStringLiteral("a;b,c.jpg");
    QTest::newRow("hash and question mark") << QStringLiteral("#1?.jpg");
    // The name holds a literal %41. Its percent sign has to become %25 in the URI, giving %2541;
    // left as it is, the sequence would read as the letter A and name another file.
    QTest::newRow("percent") << QStringLiteral("100% %41.jpg");
    QTest::newRow("quotes") << QStringLiteral("it's \"so\".jpg");
    QTest::newRow("sub-delimiters") << QStringLiteral("a+b&c=d@e$f!(g)*~h.jpg");
    QTest::newRow("braces, caret, backtick, pipe") << QStringLiteral("{a}^`b|<c>.jpg");
    QTest::newRow("backslash") << QStringLiteral("back\\slash.jpg");
    QTest::newRow("not ASCII") << QStringLiteral("Stra\u00dfe \u4e2d\u6587.jpg");
    // The slash makes this row a file in a subfolder, which is why the tests using these names
    // create the parent of the finished path and not just the fixed folder.
    QTest::newRow("a folder of its own") << QStringLiteral("a folder: x/y.jpg");
}

// A PNG with tEXt chunks only (right after the header), as the standard's
// writers make them; checked against GLib where it is used.
QByteArray withTextChunks(const QImage &image, const QList<QPair<QByteArray, QByteArray>> &texts)
{
    // The picture is encoded in memory first and the text chunks are spliced into the finished
    // bytes, which leaves the choice of chunk type here and not with Qt's PNG writer. An empty
    // result means that encoding failed.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "png"))
        return QByteArray();
    QByteArray chunks;
    for (const auto &text : texts) {
        // A PNG chunk is a length, a type, the data and a checksum. The body here is type plus
        // data, with a zero byte between keyword and text. For Thumb::MTime with a ten-digit time
        // it has 4 + 12 + 1 + 10 = 27 bytes.
        const QByteArray body = "tEXt" + text.first + '\0' + text.second;
        QByteArray chunk(4, '\0');
        // The length field counts the data without the four type bytes, so the 27-byte body above
        // is announced as 23. A wrong length would make a reader look for the next chunk in the
        // wrong place.
        qToBigEndian<quint32>(quint32(body.size() - 4), chunk.data());
        chunk += body;
        QByteArray crc(4, '\0');
        // Unlike the length, the checksum covers the type as well as the data. Both numbers are
        // stored with the high byte first, whatever the machine's own order.
        qToBigEndian<quint32>(quint32(::crc32(0,
                                              reinterpret_cast<const Bytef *>(body.constData()),
                                              uInt(body.size()))),
                              crc.data());
        chunks += chunk + crc;
    }
    // The signature takes 8 bytes and IHDR 25 (4 length, 4 type, 13 data, 4 checksum), hence 33.
    // IHDR must stay the first chunk, so nothing can go in earlier.
    return png.insert(33, chunks); // after the signature and IHDR
}

// Allows each channel to be off by up to 39, which leaves room for JPEG loss and scaling. The pure
// red, green and blue of the tests differ by 255 in two channels, so a pixel cannot be near two of
// them at once.
bool isNear(QRgb pixel, const QColor &colour)
{
    return std::abs(qRed(pixel) - colour.red()) < 40
           && std::abs(qGreen(pixel) - colour.green()) < 40
           && std::abs(qBlue(pixel) - colour.blue()) < 40;
}

} // namespace

// Thumbnails of the browser: decoded as before when they must be, from the
// shared cache of the desktop or from the camera's own thumbnail when they
// can, never from anything stale or hostile.
class TestThumbnailReader : public QObject
{
    Q_OBJECT

    TestFolder dir;

    // Gives the path where the entry of a picture belongs, whether or not it exists. It relies on
    // ThumbCache for the URI and the file name, so tests of the naming itself compute the MD5 name
    // on their own instead of trusting this.
    static QString entryOf(const QString &path, const char *size = "normal")
    {
        return ThumbCache::root() + QLatin1Char('/') + QLatin1String(size) + QLatin1Char('/')
               + ThumbCache::fileNameOf(ThumbCache::uriOf(path));
    }
    // A cache entry as another program would write it.
    static bool writeEntry(const QString &entry, QImage image, const QByteArray &uri, qint64 mtime)
    {
        // The image is taken by value, so the texts set here do not reach the caller's picture.
        // The result of mkpath is not looked at: if the folder cannot be made, the save below
        // fails and returns false.
        QDir().mkpath(QFileInfo(entry).path());
        image.setText(QStringLiteral("Thumb::URI"), QString::fromUtf8(uri));
        image.setText(QStringLiteral("Thumb::MTime"), QString::number(mtime));
        return image.save(entry, "png");
    }

private slots:
    void init()
    {
        // Qt Test calls this before each test function and again for each data row, so a row
        // cannot find an entry left by the one before.
        TestHome::reset();
        QVERIFY(dir.renew());
        // The switch belongs to the class and outlives a test. Some tests turn it off, and without
        // this line those that run after them would see no cache.
        ThumbnailReader::setCacheUsed(true);
    }

    // The longer side becomes 120 and the other follows in proportion: 4000x3000 gives 120 * 3000
    // / 4000 = 90. For the line, 120 * 10 / 5000 is 0.24, yet the height must be 1, since an image
    // with a side of zero would be null.
    void box_data()
    {
        QTest::addColumn<QSize>("shown");
        QTest::addColumn<QSize>("box");
        QTest::newRow("4000x3000") << QSize(4000, 3000) << QSize(120, 90);
        QTest::newRow("3000x4000") << QSize(3000, 4000) << QSize(90, 120);
        QTest::newRow("square") << QSize(500, 500) << QSize(120, 120);
        QTest::newRow("a line") << QSize(5000, 10) << QSize(120, 1);
    }
    void box()
    {
        QFETCH(QSize, shown);
        QFETCH(QSize, box);
        QCOMPARE(ThumbnailReader::boxFor(shown, side), box);
    }

    // A cold read is the decode at the cache entry's size (the standard's
    // 128 pixels) drawn into the cell, pixel for pixel; the second read comes
    // from the cache and is the same again.
    void coldThenCached_data()
    {
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<int>("orientation");
        QTest::newRow("jpeg") << QByteArray("jpeg") << 0;
        QTest::newRow("jpeg, EXIF orientation 6") << QByteArray("jpeg") << 6;
        QTest::newRow("jpeg, EXIF orientation 3") << QByteArray("jpeg") << 3;
        QTest::newRow("png") << QByteArray("png") << 0;
        QTest::newRow("bmp") << QByteArray("bmp") << 0;
        QTest::newRow("tiff") << QByteArray("tiff") << 0;
        QTest::newRow("gif") << QByteArray("gif") << 0;
    }
    // The expected image is made here with GuardedReader directly, in the same two steps the
    // reader is meant to take: decode to the entry's size, then scale to the cell. Scaling
    // straight to the cell would give slightly different pixels.
    void coldThenCached()
    {
        QFETCH(QByteArray, format);
        QFETCH(int, orientation);
        // The name has a space and a letter outside ASCII, so the entry's URI needs escaping even
        // in this basic round trip.
        const QString path = dir.filePath(QStringLiteral("picture with space é.")
                                          + QString::fromLatin1(format));
        if (orientation)
            QVERIFY(Fixtures::writeJpegWithOrientation(path, QSize(1600, 1000), orientation));
        else
            QVERIFY(Fixtures::writePicture(path, QSize(1600, 1000), format));

        GuardedReader today(path);
        QVERIFY(today.open());
        const QSize box = ThumbnailReader::boxFor(today.size(), side);
        const QSize entry = ThumbnailReader::boxFor(today.size(), ThumbCache::normalSide);
        QCOMPARE(ThumbnailReader::entryBox(today.size(), side), entry);
        // The bit is set for quarter turns in both directions and clear for a half turn, so
        // orientation 6 counts as turned and 3 does not.
        const bool turned = today.transformation() & QImageIOHandler::TransformationRotate90;
        // The boxes describe the picture as shown, while the decoder scales before it turns. An
        // upright box of 80x128 is therefore requested as 128x80. The second step ignores the
        // aspect ratio because the box is already rounded to whole pixels and has to be met
        // exactly.
        const QImage expected
                = today.readScaled(turned ? entry.transposed() : entry, quality)
                          .scaled(box, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);

        const ThumbnailReader::Result cold = ThumbnailReader::read(path, side, quality);
        QCOMPARE(int(cold.source), int(ThumbnailReader::Decoded));
        QString wrong = firstDifference(cold.image, expected);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));

        const ThumbnailReader::Result warm = ThumbnailReader::read(path, side, quality);
        QCOMPARE(int(warm.source), int(ThumbnailReader::Cache));
        // Compared with the cold image and not with the picture, which shows that storing the
        // entry and loading it again loses nothing.
        wrong = firstDifference(warm.image, cold.image);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    }

    // The entry is where and what the standard says.
    void entryFollowsTheStandard()
    {
        const QString path = dir.filePath("a b/ü.jpg");
        QVERIFY(QDir().mkpath(dir.filePath("a b")));
        QVERIFY(Fixtures::writePicture(path, QSize(800, 600), "jpeg"));
        QVERIFY(ThumbnailReader::read(path, side, quality).source == ThumbnailReader::Decoded);

        // Built with QUrl instead of ThumbCache, so that the comparison has two independent sides.
        // Slashes are exempt from escaping, as they separate the folders; the u with umlaut
        // becomes its two UTF-8 bytes, %C3%BC.
        const QByteArray uri
                = "file://" + QUrl::toPercentEncoding(QFileInfo(path).absoluteFilePath(), "/");
        QCOMPARE(ThumbCache::uriOf(path), uri);
        QVERIFY2(uri.contains("a%20b/%C3%BC.jpg"), uri.constData());
        const QString entry
                = ThumbCache::root() + QStringLiteral("/normal/")
                  + QString::fromLatin1(
                          QCryptographicHash::hash(uri, QCryptographicHash::Md5).toHex())
                  + QStringLiteral(".png");
        QVERIFY2(QFile::exists(entry), qPrintable(entry));
        QCOMPARE(ThumbCache::root(),
                 qEnvironmentVariable("XDG_CACHE_HOME") + QStringLiteral("/thumbnails"));
        QImage written(entry);
        // 800x600 fitted into 128 gives 128 * 600 / 800 = 96 for the height. This is the entry's
        // size and not that of the 120x90 cell.
        QCOMPARE(written.size(), QSize(128, 96));
        QCOMPARE(written.text(QStringLiteral("Thumb::URI")).toUtf8(), uri);
        QCOMPARE(written.text(QStringLiteral("Thumb::MTime")).toLongLong(),
                 QFileInfo(path).lastModified().toSecsSinceEpoch());
        QCOMPARE(written.text(QStringLiteral("Thumb::Size")).toLongLong(), QFileInfo(path).size());
        QCOMPARE(written.text(QStringLiteral("Thumb::Image::Width")), QStringLiteral("800"));
        QCOMPARE(written.text(QStringLiteral("Thumb::Mimetype")), QStringLiteral("image/jpeg"));
        // Entries are readable by their owner alone, and the folders can be entered only by the
        // owner. The exact modes are compared, so they must not depend on the umask of whoever
        // runs the tests.
        QCOMPARE(mode(entry), 0600);
        QCOMPARE(mode(ThumbCache::root()), 0700);
        QCOMPARE(mode(ThumbCache::root() + QStringLiteral("/normal")), 0700);
        // Written whole: nothing half-written is left beside it.
        QDirIterator it(ThumbCache::root(),
                        QDir::Files | QDir::Hidden,
                        QDirIterator::Subdirectories);
        // Hidden files are part of the search, so a temporary file with a leading dot would show
        // up too. Comparing the whole list also proves that this one read made no entry in another
        // size folder.
        QStringList files;
        while (it.hasNext())
            files << it.next();
        QCOMPARE(files, QStringList {entry});
        QVERIFY(ThumbnailReader::read(path, side, quality).source == ThumbnailReader::Cache);
    }

    // The entries are made at the standard's sizes (never enlarged), and the
    // cell is drawn from them at its own size.
    void entrySizes_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<int>("cell");
        QTest::addColumn<QString>("folder"); // "" when no entry is kept
        QTest::addColumn<QSize>("entry");
        QTest::addColumn<QSize>("box");
        QTest::newRow("wide, normal")
                << QSize(800, 600) << 120 << "normal" << QSize(128, 96) << QSize(120, 90);
        QTest::newRow("tall, normal")
                << QSize(600, 800) << 120 << "normal" << QSize(96, 128) << QSize(90, 120);
        QTest::newRow("cell of 128")
                << QSize(800, 600) << 128 << "normal" << QSize(128, 96) << QSize(128, 96);
        // A cell of 200 is more than a normal entry can fill, so the next size is chosen: the
        // picture is kept at 256x192 and drawn at 200x150.
        QTest::newRow("larger cell, large")
                << QSize(800, 600) << 200 << "large" << QSize(256, 192) << QSize(200, 150);
        // The entry keeps the picture's own 60x40, as enlarging it would add no detail. Only the
        // cell image is enlarged, to 120x80, and the small entry must still be accepted on the
        // second read.
        QTest::newRow("smaller than the entry")
                << QSize(60, 40) << 120 << "normal" << QSize(60, 40) << QSize(120, 80);
        // At 300 even a large entry would have to be enlarged, so none is written and the second
        // read decodes again.
        QTest::newRow("cell beyond large")
                << QSize(800, 600) << 300 << "" << QSize() << QSize(300, 225);
    }
    void entrySizes()
    {
        QFETCH(QSize, picture);
        QFETCH(int, cell);
        QFETCH(QString, folder);
        QFETCH(QSize, entry);
        QFETCH(QSize, box);
        const QString path = dir.filePath("sized.png");
        QVERIFY(Fixtures::writePicture(path, picture, "png"));
        const ThumbnailReader::Result cold = ThumbnailReader::read(path, cell, quality);
        QCOMPARE(int(cold.source), int(ThumbnailReader::Decoded));
        QCOMPARE(cold.image.size(), box);
        // Both folders are looked at in each row, so the test fails when an entry is missing and
        // also when one appears in the wrong size. With an empty folder name neither may exist.
        for (const char *size : {"normal", "large"}) {
            const QString written = entryOf(path, size);
            QCOMPARE(QFile::exists(written), folder == QLatin1String(size));
            if (folder == QLatin1String(size)) {
                QCOMPARE(QImage(written).size(), entry);
                // The text records the width of the original picture, 800 for example, and not the
                // 128 of the entry that carries it.
                QCOMPARE(QImage(written).text(QStringLiteral("Thumb::Image::Width")).toInt(),
                         picture.width());
            }
        }
        const ThumbnailReader::Result warm = ThumbnailReader::read(path, cell, quality);
        QCOMPARE(int(warm.source),
                 int(folder.isEmpty() ? ThumbnailReader::Decoded : ThumbnailReader::Cache));
        QCOMPARE(warm.image.size(), box);
    }

    // GLib finds the entries written here under its own spelling of the
    // file's URI and accepts them as valid (it reads tEXt chunks only).
    void glibAcceptsTheEntries_data() { awkwardNames(); }
    void glibAcceptsTheEntries()
    {
        QFETCH(QString, name);
        const QString path = dir.filePath(QStringLiteral("pictures of a long folder name/") + name);
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        QVERIFY(Fixtures::writePicture(path, QSize(400, 300), "jpeg"));
        // This read is what writes the entry that GLib is asked about next, so it has to come
        // first.
        QCOMPARE(int(ThumbnailReader::read(path, side, quality).source),
                 int(ThumbnailReader::Decoded));

        const QMap<QString, QString> glib
                = GioOracle::info(path, QStringLiteral("thumbnail::path,thumbnail::is-valid"));
        // Checked before the comparisons, so that a missing or silent gio tool is reported as such
        // and not as a wrong URI.
        QVERIFY2(!glib.value(QStringLiteral("uri")).isEmpty(), "gio info did not answer");
        QCOMPARE(QString::fromLatin1(ThumbCache::uriOf(path)), glib.value(QStringLiteral("uri")));
        QCOMPARE(glib.value(QStringLiteral("thumbnail::path")), entryOf(path));
        QCOMPARE(glib.value(QStringLiteral("thumbnail::is-valid")), QStringLiteral("TRUE"));
    }

    // An entry that a GLib-based program wrote (named and tagged by GLib's
    // URI, 128 pixels, tEXt chunks) is found and used here.
    void entriesOfGlibProgramsAreFound_data() { awkwardNames(); }
    void entriesOfGlibProgramsAreFound()
    {
        QFETCH(QString, name);
        const QString path = dir.filePath(QStringLiteral("pictures of a long folder name/") + name);
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        // The picture is red and the planted entry blue. The colour of the result then tells which
        // of the two was drawn, independently of the source the reader reports.
        QVERIFY(Fixtures::write(path, solid(QSize(800, 600), Qt::red), "jpeg"));
        // The URI comes from GLib and the entry's name is hashed from it here. If ThumbCache
        // spelled the URI differently, it would look under another name and decode the red
        // picture.
        const QByteArray uri = GioOracle::info(path, QStringLiteral("standard::name"))
                                       .value(QStringLiteral("uri"))
                                       .toLatin1();
        QVERIFY2(uri.startsWith("file:///"), "gio info did not answer");
        const QString entry
                = ThumbCache::root() + QStringLiteral("/normal/")
                  + QString::fromLatin1(
                          QCryptographicHash::hash(uri, QCryptographicHash::Md5).toHex())
                  + QStringLiteral(".png");
        QVERIFY(QDir().mkpath(QFileInfo(entry).path()));
        const QByteArray mtime
                = QByteArray::number(QFileInfo(path).lastModified().toSecsSinceEpoch());
        QVERIFY(Fixtures::writeBytes(entry,
                                     withTextChunks(solid(QSize(128, 96), Qt::blue),
                                                    {{"Thumb::URI", uri},
                                                     {"Thumb::MTime", mtime}})));
        // The entry is what GLib expects.
        QCOMPARE(GioOracle::info(path, QStringLiteral("thumbnail::is-valid"))
                         .value(QStringLiteral("thumbnail::is-valid")),
                 QStringLiteral("TRUE"));

        const ThumbnailReader::Result result = ThumbnailReader::read(path, side, quality);
        QCOMPARE(int(result.source), int(ThumbnailReader::Cache));
        // The planted 128x96 entry is scaled to the cell, so its middle lies at (60, 45).
        QCOMPARE(result.image.size(), QSize(120, 90));
        QVERIFY(isNear(result.image.pixel(60, 45), Qt::blue));
    }

    // A picture's own text fields stay out of its entry, the standard's keys
    // among them: the entry names this picture alone.
    void picturesOwnTextsStayOut()
    {
        const QString path = dir.filePath("tagged.png");
        QImage picture = solid(QSize(400, 300), Qt::red);
        // Qt loads these texts together with the image and would write them out again when saving
        // it. Carried over, the false URI and time would make the entry invalid for its own
        // picture.
        picture.setText(QStringLiteral("Thumb::URI"), QStringLiteral("file:///x.png"));
        picture.setText(QStringLiteral("Thumb::MTime"), QStringLiteral("1"));
        picture.setText(QStringLiteral("Comment"), QStringLiteral("a private note"));
        QVERIFY(picture.save(path, "png"));
        QVERIFY(ThumbnailReader::read(path, side, quality).source == ThumbnailReader::Decoded);
        const QImage written(entryOf(path));
        QCOMPARE(written.text(QStringLiteral("Thumb::URI")).toLatin1(), ThumbCache::uriOf(path));
        QVERIFY(written.text(QStringLiteral("Comment")).isEmpty());
        QCOMPARE(GioOracle::info(path, QStringLiteral("thumbnail::is-valid"))
                         .value(QStringLiteral("thumbnail::is-valid")),
                 QStringLiteral("TRUE"));
        QVERIFY(ThumbnailReader::read(path, side, quality).source == ThumbnailReader::Cache);
    }

    // A picture changed since its thumbnail was made is read again.
    void changedPictureIsReadAgain()
    {
        const QString path = dir.filePath("p.jpg");
        QVERIFY(Fixtures::write(path, solid(QSize(800, 600), Qt::red), "jpeg"));
        // The two versions get fixed times 100 seconds apart. Times are kept in whole seconds, so
        // without this both could be written within the same second and the old entry would still
        // look current.
        QVERIFY(setMTime(path, 1600000000));
        QVERIFY(ThumbnailReader::read(path, side, quality).source == ThumbnailReader::Decoded);
        QVERIFY(ThumbnailReader::read(path, side, quality).source == ThumbnailReader::Cache);
        QVERIFY(Fixtures::write(path, solid(QSize(800, 600), Qt::green), "jpeg"));
        QVERIFY(setMTime(path, 1600000100));
        const ThumbnailReader::Result again = ThumbnailReader::read(path, side, quality);
        QCOMPARE(int(again.source), int(ThumbnailReader::Decoded));
        QVERIFY(isNear(again.image.pixel(60, 45), Qt::green));
        // The second decode has to replace the old entry under the same name, since the name
        // depends on the path and not on the time.
        QVERIFY(ThumbnailReader::read(path, side, quality).source == ThumbnailReader::Cache);
    }

    // What another program left in the cache is used when it names this
    // picture as it is, normal size or large; anything else is passed over.
    void entriesOfOtherPrograms_data()
    {
        QTest::addColumn<QString>("size");
        QTest::addColumn<QSize>("thumbnail");
        QTest::addColumn<QString>("change"); // what is wrong with the entry
        QTest::addColumn<bool>("used");
        QTest::newRow("normal, 128x96") << "normal" << QSize(128, 96) << "" << true;
        QTest::newRow("large, 256x192") << "large" << QSize(256, 192) << "" << true;
        // 64x48 would have to be enlarged to fill a 120x90 cell, and the 800x600 picture can do
        // better. That differs from a small picture, whose entry is allowed to be small.
        QTest::newRow("normal, but too small (64x48)") << "normal" << QSize(64, 48) << "" << false;
        // The entry lies under the right file name but names another picture inside, so the name
        // alone is not enough to accept it.
        QTest::newRow("another picture's URI") << "normal" << QSize(128, 96) << "uri" << false;
        QTest::newRow("an older modification time")
                << "normal" << QSize(128, 96) << "mtime" << false;
        QTest::newRow("not a PNG") << "normal" << QSize(128, 96) << "text" << false;
        QTest::newRow("a PNG claiming 30000x30000")
                << "normal" << QSize(128, 96) << "bomb" << false;
        QTest::newRow("an empty file") << "normal" << QSize(128, 96) << "empty" << false;
    }
    void entriesOfOtherPrograms()
    {
        QFETCH(QString, size);
        QFETCH(QSize, thumbnail);
        QFETCH(QString, change);
        QFETCH(bool, used);
        const QString path = dir.filePath("seen.jpg");
        QVERIFY(Fixtures::write(path, solid(QSize(800, 600), Qt::red), "jpeg"));
        const QString entry = entryOf(path, size.toLatin1().constData());
        const QByteArray uri
                = change == "uri" ? QByteArray("file:///elsewhere.jpg") : ThumbCache::uriOf(path);
        const qint64 mtime
                = QFileInfo(path).lastModified().toSecsSinceEpoch() - (change == "mtime" ? 10 : 0);
        // A well-formed entry is written first in each row. The rows about damaged files then
        // replace it at the same path, so the reader finds a file there in all cases.
        QVERIFY(writeEntry(entry, solid(thumbnail, Qt::blue), uri, mtime));
        if (change == "text") {
            // Opening for writing empties the file, and the object goes out of scope at the end of
            // this block, which flushes and closes it before the reader looks.
            QFile out(entry);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write("not a picture");
        } else if (change == "bomb") {
            QVERIFY(Fixtures::writePngHeaderBomb(entry, 30000, 30000));
        } else if (change == "empty") {
            QVERIFY(Fixtures::writeEmpty(entry));
        }

        const ThumbnailReader::Result result = ThumbnailReader::read(path, side, quality);
        // The size is the same whether the entry was used or not: a rejected entry must cost no
        // more than a decode and may not leave the cell empty.
        QCOMPARE(result.image.size(), QSize(120, 90));
        QCOMPARE(int(result.source), int(used ? ThumbnailReader::Cache : ThumbnailReader::Decoded));
        QVERIFY(isNear(result.image.pixel(60, 45), used ? QColor(Qt::blue) : QColor(Qt::red)));
    }

    // A picture that cannot be read is marked as failed and read no more,
    // until it changes; a file that is merely missing is not marked.
    void failuresAreMarked()
    {
        const QString path = dir.filePath("notes.jpg");
        QVERIFY(Fixtures::writeHostile(path, QStringLiteral("text")));
        QVERIFY(setMTime(path, 1600000000));
        QVERIFY(ThumbnailReader::read(path, side, quality).image.isNull());
        // Failure marks live in a folder named after the program and its version, so a mark left
        // by one version is not looked up by another.
        const QString failed = ThumbCache::root() + QStringLiteral("/fail/varnel-")
                               + QStringLiteral(VARNEL_VERSION) + QLatin1Char('/')
                               + ThumbCache::fileNameOf(ThumbCache::uriOf(path));
        QVERIFY2(QFile::exists(failed), qPrintable(failed));
        QVERIFY(ThumbCache::isFailed(ThumbCache::uriOf(path), FileStamp::of(path)));
        QVERIFY(ThumbnailReader::read(path, side, quality).image.isNull());

        QVERIFY(QFile::remove(path));
        QVERIFY(Fixtures::writePicture(path, QSize(400, 300), "jpeg"));
        // The mark is tied to the file's stamp as well as its URI. The path stays the same here,
        // so only the changed stamp lets the new picture be read.
        QVERIFY(setMTime(path, 1600000100));
        QCOMPARE(ThumbnailReader::read(path, side, quality).image.size(), QSize(120, 90));

        const QString gone = dir.filePath("gone.jpg");
        QVERIFY(ThumbnailReader::read(gone, side, quality).image.isNull());
        QVERIFY(!ThumbCache::isFailed(ThumbCache::uriOf(gone), FileStamp::of(gone)));
        QVERIFY(!QFile::exists(ThumbCache::root() + QStringLiteral("/fail/varnel-")
                               + QStringLiteral(VARNEL_VERSION) + QLatin1Char('/')
                               + ThumbCache::fileNameOf(ThumbCache::uriOf(gone))));
        // Opening a pipe without a writer normally blocks, so the point is that the read returns
        // at all. A null image is the expected answer.
        const QString fifo = dir.filePath("pipe.jpg");
        QVERIFY(Fixtures::makeFifo(fifo));
        QVERIFY(ThumbnailReader::read(fifo, side, quality).image.isNull());
    }

    // The cache keeps no thumbnails of itself; and it can be left alone.
    void cacheCanBeLeftAlone()
    {
        QVERIFY(QDir().mkpath(ThumbCache::root() + QStringLiteral("/pictures")));
        const QString inside = ThumbCache::root() + QStringLiteral("/pictures/p.jpg");
        QVERIFY(Fixtures::writePicture(inside, QSize(400, 300), "jpeg"));
        // This picture is perfectly readable, so the missing entry below is due to its place
        // inside the cache and not to a failed read.
        QVERIFY(ThumbCache::isInside(inside));
        QVERIFY(ThumbnailReader::read(inside, side, quality).source == ThumbnailReader::Decoded);
        QVERIFY(!QFile::exists(entryOf(inside)));

        const QString path = dir.filePath("p.jpg");
        QVERIFY(Fixtures::writePicture(path, QSize(400, 300), "jpeg"));
        // With the switch off, the read neither looks for an entry nor leaves one behind; the next
        // init() turns it on again.
        ThumbnailReader::setCacheUsed(false);
        QVERIFY(ThumbnailReader::read(path, side, quality).source == ThumbnailReader::Decoded);
        QVERIFY(!QFile::exists(entryOf(path)));
    }

    // The camera's thumbnail stands in for a decode when it is big enough
    // and has the picture's shape; the picture's orientation applies to it.
    void embeddedThumbnails_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QSize>("thumbnail");
        QTest::addColumn<int>("orientation");
        QTest::addColumn<bool>("used");
        QTest::addColumn<QSize>("box");
        QTest::newRow("4:3 with 160x120")
                << QSize(1600, 1200) << QSize(160, 120) << 0 << true << QSize(120, 90);
        // 160/107 is about 1.495 and 1500/1000 is 1.5. The shapes differ only through rounding to
        // whole pixels, so this thumbnail counts as a match, while 160/120 = 1.333 in the next row
        // does not.
        QTest::newRow("3:2 with 160x107")
                << QSize(1500, 1000) << QSize(160, 107) << 0 << true << QSize(120, 80);
        QTest::newRow("3:2 with a letterboxed 160x120")
                << QSize(1500, 1000) << QSize(160, 120) << 0 << false << QSize(120, 80);
        QTest::newRow("cropped square, old 160x120 left")
                << QSize(1200, 1200) << QSize(160, 120) << 0 << false << QSize(120, 120);
        QTest::newRow("turned by an editor, old 160x120 left")
                << QSize(1200, 1600) << QSize(160, 120) << 0 << false << QSize(90, 120);
        // The shape is right, but 100 pixels would have to be enlarged to 120, so the picture is
        // decoded.
        QTest::newRow("too small for the cell (100x75)")
                << QSize(1600, 1200) << QSize(100, 75) << 0 << false << QSize(120, 90);
        // The shapes are compared as stored, 4:3 for both, and the turn comes afterwards, which
        // makes the cell 90x120.
        QTest::newRow("EXIF orientation 6: upright")
                << QSize(1600, 1200) << QSize(160, 120) << 6 << true << QSize(90, 120);
        QTest::newRow("EXIF orientation 8: upright")
                << QSize(1600, 1200) << QSize(160, 120) << 8 << true << QSize(90, 120);
    }
    void embeddedThumbnails()
    {
        QFETCH(QSize, picture);
        QFETCH(QSize, thumbnail);
        QFETCH(int, orientation);
        QFETCH(bool, used);
        QFETCH(QSize, box);
        // With the cache off, a read can only end as Embedded or Decoded, and no entry is left to
        // hide the choice between them.
        ThumbnailReader::setCacheUsed(false);
        const QString path = dir.filePath("camera.jpg");
        // The thumbnail's own mark in its top-left corner tells the turn.
        QImage small = Fixtures::gradient(thumbnail, Qt::green, Qt::green);
        QVERIFY(Fixtures::writeJpegWithThumbnail(path,
                                                 Fixtures::gradient(picture),
                                                 small,
                                                 orientation));
        const ThumbnailReader::Result result = ThumbnailReader::read(path, side, quality);
        QCOMPARE(result.image.size(), box);
        QCOMPARE(int(result.source),
                 int(used ? ThumbnailReader::Embedded : ThumbnailReader::Decoded));
        const QRgb middle = result.image.pixel(box.width() / 2, box.height() / 2);
        // The thumbnail is bright green in the middle and the picture is not. Comparing the test
        // with used checks both directions: green must appear when the thumbnail is taken and must
        // not when it is refused.
        QVERIFY2(used == (qGreen(middle) > 200 && qRed(middle) < 80),
                 qPrintable(QString::number(middle, 16)));
        if (!used || !orientation)
            return;
        // The thumbnail's white corner (top left as stored) lies where the
        // picture's turn puts it: top right for 6, bottom left for 8.
        const QPoint mark
                = orientation == 6 ? QPoint(box.width() - 1 - box.width() / 10, box.height() / 10)
                                   : QPoint(box.width() / 10, box.height() - 1 - box.height() / 10);
        QVERIFY2(qGray(result.image.pixel(mark)) > 200,
                 qPrintable(QString::number(result.image.pixel(mark), 16)));
    }

    // Broken EXIF data never reaches past its bytes: a few hundred
    // corruptions of a valid segment, and a few handmade ones.
    void brokenExifIsPassedOver()
    {
        const QByteArray thumb = Fixtures::jpegData(Fixtures::gradient(QSize(160, 120)), 80);
        const QByteArray good
                = Fixtures::withExif(Fixtures::jpegData(Fixtures::gradient(QSize(64, 48))),
                                     6,
                                     thumb);
        // The intact data has to yield the thumbnail byte for byte first; otherwise the rounds
        // below could pass merely because nothing is ever found.
        QCOMPARE(ExifThumbnail::find(good), thumb);
        QVERIFY(ExifThumbnail::find(QByteArray()).isEmpty());
        QVERIFY(ExifThumbnail::find(QByteArray("\xFF\xD8", 2)).isEmpty());
        QVERIFY(ExifThumbnail::find(good.left(40)).isEmpty());
        // The fixed seed gives the same sequence of corruptions on each run, so a failing round
        // can be repeated.
        QRandomGenerator random(20261218);
        for (int round = 0; round < 600; ++round) {
            QByteArray broken = good;
            const int flips = 1 + int(random.bounded(4));
            for (int i = 0; i < flips; ++i) {
                // Positions run from 2 to 61. The first two bytes, the JPEG start marker, stay
                // intact, so the search gets past them and into the damaged fields.
                const int at = 2 + int(random.bounded(60)); // the segment's header and IFDs
                broken[at] = char(random.bounded(256));
            }
            // Each seventh round, starting with round 0, also cuts the data to a random length
            // from 0 to one byte short of the whole. This comes after the changes, which need the
            // full length to write into.
            if (round % 7 == 0)
                broken.truncate(int(random.bounded(good.size())));
            const QByteArray found = ExifThumbnail::find(broken);
            // Damage may leave the thumbnail findable, so a result is allowed, but it must be
            // shorter than the input it was cut from and begin like a JPEG. Lengths and offsets
            // read from broken fields must not lead beyond the data.
            QVERIFY(found.isEmpty()
                    || (found.size() < broken.size() && found.startsWith("\xFF\xD8")));
        }
    }
};

// The test class is declared in a source file and not in a header, so the output of moc is
// included at the end, where the class is already known.
VARNEL_TEST_MAIN(TestThumbnailReader)
#include "tst_thumbnailreader.moc"
