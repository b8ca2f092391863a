/*
 * Builds small TIFF and JPEG files byte by byte, gives them chosen sizes and modification times,
 * and checks how listings of them are ordered. The data goes from exifBlock through jpegTaken and
 * writeFile into a test folder; QDir lists that folder, ListingOrder::sort arranges the list in
 * place, and names reduces it to something comparable. An order is passed as one int, with the
 * kind shifted up by kindShift and reversedBit below it. The settings tests check how that int is
 * put together from two stored keys.
 */
#include "testmain.h"

#include "base/settingskeys.h"
#include "browser/listingorder.h"
#include "decode/exiftaken.h"
#include "testfolder.h"
#include "testhome.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QSettings>
#include <QtEndian>

#include <future>
#include <vector>

namespace {
// put16 and put32 write the low byte first whatever the machine's own order is, as the "II" mark
// at the head of the block promises: 0x8769 goes out as 69 87.
void put16(QByteArray &b, quint16 v)
{
    char c[2];
    qToLittleEndian(v, c);
    b.append(c, 2);
}
void put32(QByteArray &b, quint32 v)
{
    char c[4];
    qToLittleEndian(v, c);
    b.append(c, 4);
}

// A little-endian EXIF block whose IFD0 points at an EXIF IFD holding
// DateTimeOriginal (taken, "YYYY:MM:DD HH:MM:SS").
QByteArray exifBlock(const QByteArray &taken)
{
    // The length is given because the fourth byte is a NUL, where a plain C string would end.
    QByteArray tiff("II*\0", 4);
    put32(tiff, 8);
    put16(tiff, 1); // IFD0 at 8: one entry
    put16(tiff, 0x8769);
    put16(tiff, 4);
    put32(tiff, 1);
    // Offsets count from the start of the block. The header takes 8 bytes and a directory with one
    // entry takes 2 + 12 + 4 = 18, so the second directory starts at 8 + 18 = 26 and the text
    // after it at 26 + 18 = 44. An added entry would move both numbers.
    put32(tiff, 26); // the EXIF IFD
    put32(tiff, 0);
    put16(tiff, 1); // EXIF IFD at 26
    put16(tiff, 0x9003);
    put16(tiff, 2);
    put32(tiff, 20);
    put32(tiff, 44); // the text
    put32(tiff, 0);
    // Cut or filled to 19 characters, so that with the closing NUL the text has the 20 bytes its
    // entry declares, whatever was passed in.
    tiff.append(taken.leftJustified(19, ' ', true)).append('\0');
    return tiff;
}

// A small JPEG with taken as its date taken ("" for no EXIF), padded to
// about `bytes` with a comment segment.
QByteArray jpegTaken(const QByteArray &taken, int bytes = 0, int commentBefore = 0)
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::gray);
    QByteArray plain;
    QBuffer buffer(&plain);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "jpeg");
    // The file is put together anew: start marker, optional comment, optional EXIF, optional
    // padding, then the encoded picture without its own start marker.
    QByteArray out("\xFF\xD8", 2);
    if (commentBefore > 0) {
        out.append("\xFF\xFE", 2);
        // A segment's length is big-endian, unlike the EXIF fields, and counts its own two bytes.
        // For a comment of 10000 bytes it is 10002, written as 27 12; more than 65533 bytes would
        // not fit.
        out.append(char((commentBefore + 2) >> 8)).append(char((commentBefore + 2) & 0xFF));
        out.append(QByteArray(commentBefore, 'c'));
    }
    if (!taken.isEmpty()) {
        const QByteArray payload = QByteArray("Exif\0\0", 6) + exifBlock(taken);
        out.append("\xFF\xE1", 2);
        out.append(char((payload.size() + 2) >> 8)).append(char((payload.size() + 2) & 0xFF));
        out.append(payload);
    }
    // The 4 is the padding segment's own marker and length. With bytes at 0 the result is negative
    // and no padding is added; the cap of 60000 keeps the length within its 16 bits.
    const int padding = qMin(60000, bytes - plain.size() - out.size() - 4);
    if (padding > 0) {
        out.append("\xFF\xFE", 2);
        out.append(char((padding + 2) >> 8)).append(char((padding + 2) & 0xFF));
        out.append(QByteArray(padding, 'x'));
    }
    // Skips the two bytes of the picture's own start marker, since out already begins with one.
    return out + plain.mid(2);
}

// Writes the file and then sets its modification time. The flush has to come first: bytes still
// buffered would be written on closing and set the time to now. False if any step fails.
bool writeFile(const QString &path, const QByteArray &bytes, const QDateTime &modified)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush())
        return false;
    return file.setFileTime(modified, QFileDevice::FileModificationTime);
}

QStringList names(const QFileInfoList &list)
{
    QStringList out;
    for (const QFileInfo &info : list)
        out << info.fileName();
    return out;
}
} // namespace

// The orders beyond name and date, the comparison of names with numbers,
// the date taken, and how the settings keep an order.
class TestListingOrder : public QObject
{
    Q_OBJECT

    TestFolder dir;

private slots:
    void init() { TestHome::reset(); }

    void naturalCompare_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("sign");
        // By characters alone '2' sorts after '1' and img2 would follow img10; the digits have to
        // be compared as the numbers 2 and 10.
        QTest::newRow("2 before 10") << "img2.jpg"
                                     << "img10.jpg" << -1;
        QTest::newRow("10 after 9") << "img10.jpg"
                                    << "img9.jpg" << 1;
        // By character code 'B' comes before 'a', so a comparison that looks at case first would
        // give -1 here.
        QTest::newRow("case ignored first") << "B1.jpg"
                                            << "a2.jpg" << 1;
        QTest::newRow("runs further on") << "x1-y2.jpg"
                                         << "x1-y10.jpg" << -1;
        QTest::newRow("leading zeros: same value") << "007.jpg"
                                                   << "8.jpg" << -1;
        // Twenty digits against twenty-one, both beyond the largest unsigned 64-bit value, so
        // converting the runs to integers would overflow.
        QTest::newRow("numbers longer than 64 bits") << "a99999999999999999999.jpg"
                                                     << "a100000000000000000000.jpg" << -1;
        QTest::newRow("digits before letters") << "a1.jpg"
                                               << "ab.jpg" << -1;
        QTest::newRow("prefix first") << "img"
                                      << "img1" << -1;
        QTest::newRow("the same") << "a1.jpg"
                                  << "a1.jpg" << 0;
    }
    void naturalCompare()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, sign);
        const auto signOf = [](int r) { return r < 0 ? -1 : r > 0 ? 1 : 0; };
        QCOMPARE(signOf(ListingOrder::naturalCompare(a, b)), sign);
        // Swapping the names must swap the sign, which a sort needs for a consistent order. Just
        // the sign is compared, as the size of the result carries no meaning here.
        QCOMPARE(signOf(ListingOrder::naturalCompare(b, a)), -sign);
    }

    // Names equal but for case or leading zeros still come in one fixed order.
    void naturalTiesAreBroken()
    {
        // A result of 0 would leave such a pair in whatever order the directory happened to give.
        QVERIFY(ListingOrder::naturalCompare("img01.jpg", "img1.jpg") != 0);
        QVERIFY(ListingOrder::naturalCompare("A.jpg", "a.jpg") != 0);
        QCOMPARE(ListingOrder::naturalCompare("A.jpg", "a.jpg") < 0,
                 ListingOrder::naturalCompare("a.jpg", "A.jpg") > 0);
    }

    void dateTaken_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QDateTime>("taken");
        // The expected times are in UTC, so the outcome does not depend on the time zone of the
        // machine running the test.
        QTest::newRow("JPEG with EXIF") << jpegTaken("2019:07:04 10:11:12")
                                        << QDateTime(QDate(2019, 7, 4), QTime(10, 11, 12), Qt::UTC);
        QTest::newRow("bare TIFF header") << exifBlock("2001:01:02 03:04:05")
                                          << QDateTime(QDate(2001, 1, 2), QTime(3, 4, 5), Qt::UTC);
        QTest::newRow("JPEG without EXIF") << jpegTaken("") << QDateTime();
        QTest::newRow("blank date") << jpegTaken("    :  :     :  :  ") << QDateTime();
        // The EXIF block starts at byte 12 of the file, so 40 bytes leave 28 of it: the second
        // directory's entry count is there, but its entry and the text are gone. The reader has to
        // give an invalid date and not read past the end.
        QTest::newRow("cut short") << jpegTaken("2019:07:04 10:11:12").left(40) << QDateTime();
        QTest::newRow("not a picture") << QByteArray("hello") << QDateTime();
    }
    void dateTaken()
    {
        QFETCH(QByteArray, bytes);
        QTEST(ExifTaken::fromHead(bytes), "taken");
    }

    // From a file: the first few KiB, more for a JPEG whose date is further on.
    void dateTakenFromFile_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QDateTime>("taken");
        const QDateTime when(QDate(2021, 2, 3), QTime(4, 5, 6), Qt::UTC);
        QTest::newRow("EXIF first") << jpegTaken("2021:02:03 04:05:06", 50000) << when;
        QTest::newRow("EXIF after 10 KiB of comment")
                << jpegTaken("2021:02:03 04:05:06", 0, 10000) << when;
        // The comment fills the file up to byte 65506, so the EXIF segment begins just before the
        // 64 KiB mark (65536), but its date text starts at 65506 + 10 + 44 = 65560, beyond it.
        QTest::newRow("EXIF past the 64 KiB read")
                << jpegTaken("2021:02:03 04:05:06", 0, 65500) << QDateTime();
        QTest::newRow("empty file") << QByteArray() << QDateTime();
    }
    void dateTakenFromFile()
    {
        QFETCH(QByteArray, bytes);
        const QString path = dir.filePath("taken.jpg");
        // The file's own date is valid and differs from the expected ones, so rows that expect no
        // date also show that read does not fall back on the modification time.
        QVERIFY(writeFile(path, bytes, QDateTime(QDate(2020, 1, 1), QTime(12, 0))));
        QTEST(ExifTaken::read(path), "taken");
        QVERIFY(!ExifTaken::read(dir.filePath("missing.jpg")).isValid());
    }

    // Each order over one folder, forwards and reversed; folders first.
    void orders_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("natural") << int(ListingOrder::Natural)
                                 << QStringList({"sub", "A2.jpg", "a10.png", "b1.tif", "c3.JPG"});
        QTest::newRow("size") << int(ListingOrder::Size)
                              << QStringList({"sub", "c3.JPG", "b1.tif", "a10.png", "A2.jpg"});
        QTest::newRow("type") << int(ListingOrder::Type)
                              << QStringList({"sub", "A2.jpg", "c3.JPG", "a10.png", "b1.tif"});
        // a10 and c3 have no date taken: their files' dates count.
        QTest::newRow("date taken")
                << int(ListingOrder::Taken)
                << QStringList({"sub", "c3.JPG", "b1.tif", "a10.png", "A2.jpg"});
    }
    void orders()
    {
        QFETCH(int, kind);
        QFETCH(QStringList, expected);
        // Natural: A2 before a10 (2 before 10). Size: c3 < b1 < a10 < A2. Type: jpg, jpg,
        // png, tif. Taken: c3 (file 1990) < b1 (2005) < a10 (file 2010) < A2 (2015).
        const QString folder = dir.filePath(QStringLiteral("orders%1").arg(kind));
        QVERIFY(QDir().mkpath(folder + "/sub"));
        const QDateTime y2020(QDate(2020, 1, 1), QTime(12, 0));
        // The sizes are about 30000, 20000, 9064 and, for c3, the bare 8 x 8 JPEG. Names, sizes
        // and dates are chosen so that a wrong key shows up as a wrong sequence.
        QVERIFY(writeFile(folder + "/A2.jpg", jpegTaken("2015:05:05 05:05:05", 30000), y2020));
        QVERIFY(writeFile(folder + "/a10.png",
                          QByteArray(20000, 'p'),
                          QDateTime(QDate(2010, 1, 1), QTime(12, 0))));
        QVERIFY(writeFile(folder + "/b1.tif",
                          exifBlock("2005:05:05 05:05:05") + QByteArray(9000, 0),
                          y2020));
        QVERIFY(writeFile(folder + "/c3.JPG",
                          jpegTaken(""),
                          QDateTime(QDate(1990, 1, 1), QTime(12, 0))));

        // Listed unsorted, so that the order checked comes from ListingOrder::sort.
        QFileInfoList list
                = QDir(folder).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot,
                                             QDir::Unsorted);
        ListingOrder::sort(list, kind << ListingOrder::kindShift, true);
        QCOMPARE(names(list), expected);

        // Reversing turns round everything after "sub", which stays in front. Ties turn round too:
        // by type, A2 and c3 share an extension and come as A2, c3 forwards and c3, A2 reversed.
        std::reverse(expected.begin() + 1, expected.end());
        ListingOrder::sort(list,
                           (kind << ListingOrder::kindShift) | ListingOrder::reversedBit,
                           true);
        QCOMPARE(names(list), expected);
    }

    // The same shuffle every time until the random order is chosen again.
    void randomIsStablePerChoice()
    {
        const QString folder = dir.filePath("random");
        QVERIFY(QDir().mkpath(folder));
        for (int i = 0; i < 40; ++i)
            QVERIFY(writeFile(QStringLiteral("%1/%2.png").arg(folder).arg(i),
                              "x",
                              QDateTime(QDate(2020, 1, 1), QTime(12, 0))));
        const int order = ListingOrder::Random << ListingOrder::kindShift;
        // Each call starts from the same list, sorted by name, so a difference between two results
        // can come only from the shuffle.
        const auto shuffled = [&] {
            QFileInfoList list = QDir(folder).entryInfoList(QDir::Files, QDir::Name);
            ListingOrder::sort(list, order, false);
            return names(list);
        };
        const QStringList first = shuffled();
        QCOMPARE(shuffled(), first);
        // Sorted again, the shuffled names must equal the folder's: nothing lost and nothing
        // listed twice.
        QStringList sorted = first;
        sorted.sort();
        QStringList all = QDir(folder).entryList(QDir::Files, QDir::Name);
        all.sort();
        QCOMPARE(sorted, all);
        ListingOrder::reseedRandom();
        QVERIFY(shuffled() != first); // 40! orders: the same one again would be a fault
    }

    // Listings sort on their own threads, several at once: the dates
    // already read and the shuffle are shared between them.
    void sortsOnSeveralThreads()
    {
        const QString folder = dir.filePath("threads");
        QVERIFY(QDir().mkpath(folder));
        // The seconds run against the names: 0.jpg is taken at :59 and 59.jpg at :00. The
        // modification times are all equal, so neither they nor the names can produce the expected
        // order by chance.
        for (int i = 0; i < 60; ++i)
            QVERIFY(writeFile(QStringLiteral("%1/%2.jpg").arg(folder).arg(i),
                              jpegTaken(QStringLiteral("2020:01:01 00:00:%1")
                                                .arg(59 - i, 2, 10, QLatin1Char('0'))
                                                .toLatin1()),
                              QDateTime(QDate(2020, 1, 1), QTime(12, 0))));
        const auto sorted = [folder](int kind) {
            QFileInfoList list = QDir(folder).entryInfoList(QDir::Files, QDir::Unsorted);
            ListingOrder::sort(list, kind << ListingOrder::kindShift, false);
            return names(list);
        };
        // Standard threads, whose hand-over ThreadSanitizer sees (Qt's
        // futures are ordered inside the uninstrumented Qt libraries).
        std::vector<std::future<QStringList>> runs;
        // Even runs shuffle and odd runs sort by date taken, so both kinds overlap. Each run works
        // on its own list.
        for (int i = 0; i < 8; ++i)
            runs.push_back(
                    std::async(std::launch::async,
                               sorted,
                               i % 2 ? int(ListingOrder::Taken) : int(ListingOrder::Random)));
        QList<QStringList> results;
        for (std::future<QStringList> &run : runs)
            results << run.get();
        // Each result is compared with the first of its kind: results[0] for the shuffles,
        // results[1] for the dates. Runs that each drew their own shuffle would differ here.
        for (int i = 0; i < results.size(); ++i)
            QCOMPARE(results[i], results[i % 2]);
        QStringList oldestFirst;
        for (int i = 59; i >= 0; --i)
            oldestFirst << QStringLiteral("%1.jpg").arg(i);
        QCOMPARE(results[1], oldestFirst);
    }

    // "SortOrder" reads as before; a further order keeps there the name
    // order, reversed as shown, and has its own key.
    void settings_data()
    {
        QTest::addColumn<int>("sortOrder");
        QTest::addColumn<QVariant>("kind"); // invalid: no key
        QTest::addColumn<int>("current");
        // -1 stands for writing no "SortOrder" at all, which must give 16.
        QTest::newRow("default") << -1 << QVariant() << 16;
        QTest::newRow("date reversed, no further key") << 9 << QVariant() << 9;
        QTest::newRow("name reversed") << 24 << QVariant(0) << 24;
        // Here 24 is 16 | 8: the 8 carries the reversal over, and the kind 2 takes the place of
        // the 16, giving 8 | 2 << 16 = 131080.
        QTest::newRow("size reversed") << 24 << QVariant(2) << (8 | 2 << 16);
        QTest::newRow("natural") << 16 << QVariant(1) << (1 << 16);
        // An unknown kind, like one that is not a number, is ignored and "SortOrder" counts alone.
        QTest::newRow("a kind this version does not know") << 1 << QVariant(77) << 1;
        QTest::newRow("garbage kind") << 1 << QVariant("x") << 1;
    }
    void settings()
    {
        QFETCH(int, sortOrder);
        QFETCH(QVariant, kind);
        // The keys are written by name and the expected values are plain numbers, so a renamed key
        // or a renumbered order fails here instead of silently changing what stored settings mean.
        QSettings settings;
        if (sortOrder >= 0)
            settings.setValue("SortOrder", sortOrder);
        if (kind.isValid())
            settings.setValue("SortOrderKind", kind);
        QTEST(ListingOrder::current(), "current");
    }

    void choosingKeepsTheOlderKeyReadable()
    {
        // 9 is 8 | 1. Choosing a further kind keeps the 8 and replaces the 1 with 16, hence 24
        // below.
        Keys::SortOrder.write(9); // by date, reversed
        ListingOrder::choose(ListingOrder::Type);
        QCOMPARE(Keys::SortOrder.read(), 24); // by name, reversed
        QCOMPARE(Keys::SortOrderKind.read(), int(ListingOrder::Type));
        QCOMPARE(ListingOrder::current(), 8 | ListingOrder::Type << ListingOrder::kindShift);
        // Going back to Specified sets the further kind to 0, so that the 24 in the older key
        // counts again; the reversal survives this step too.
        ListingOrder::choose(ListingOrder::Specified);
        QCOMPARE(Keys::SortOrderKind.read(), 0);
        QCOMPARE(ListingOrder::current(), 24);
    }
};

// The class is declared in a .cpp file, so the moc output included below has to come after it.
VARNEL_TEST_MAIN(TestListingOrder)
#include "tst_listingorder.moc"
