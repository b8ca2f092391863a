#include "testmain.h"

#include "../app/commandharness.h"
#include "../fileops/saveasharness.h"
#include "colourfixtures.h"
#include "decode/colourmanager.h"
#include "decode/guardedreader.h"
#include "decode/thumbnailreader.h"
#include "fixtures.h"
#include "imageview/pic.h"
#include "promptlog.h"
#include "testfolder.h"

#include <QColorSpace>
#include <QFileInfo>
#include <QPainter>
#include <QtEndian>

using namespace CommandHarness;

namespace {

// Three pages, each of its own size and colour.
QVector<QImage> threePages()
{
    QVector<QImage> pages;
    const QList<QPair<QSize, QColor>> looks {{QSize(40, 30), Qt::red},
                                             {QSize(50, 20), Qt::green},
                                             {QSize(30, 36), Qt::blue}};
    for (const auto &look : looks) {
        QImage page(look.first, QImage::Format_RGB32);
        page.fill(look.second);
        pages.append(page);
    }
    return pages;
}

// The extents the "iloc" box of a HEIF file lists, in order: where each
// starts in the file (of the file's own data, construction method 0) or in
// the "idat" box (method 1), as offsets into heif of the offset field.
struct HeifExtent
{
    int method;
    int offsetField;
    int offsetBytes;
    int lengthBytes;
};
QVector<HeifExtent> heifExtents(const QByteArray &heif)
{
    QVector<HeifExtent> extents;
    const auto *d = reinterpret_cast<const uchar *>(heif.constData());
    int p = heif.indexOf("iloc");
    if (p < 0)
        return extents;
    p += 4;
    const int version = d[p];
    p += 4;
    const int offsetSize = d[p] >> 4, lengthSize = d[p] & 15;
    const int baseSize = d[p + 1] >> 4, indexSize = version ? d[p + 1] & 15 : 0;
    p += 2;
    const int items
            = version < 2 ? qFromBigEndian<quint16>(d + p) : int(qFromBigEndian<quint32>(d + p));
    p += version < 2 ? 2 : 4;
    for (int i = 0; i < items && p < heif.size(); ++i) {
        p += version < 2 ? 2 : 4;
        const int method = version ? qFromBigEndian<quint16>(d + p) & 15 : 0;
        p += (version ? 2 : 0) + 2 + baseSize;
        const int count = qFromBigEndian<quint16>(d + p);
        p += 2;
        for (int e = 0; e < count; ++e) {
            p += indexSize;
            extents.append({method, p, offsetSize, lengthSize});
            p += offsetSize + lengthSize;
        }
    }
    return extents;
}

// a within tolerance levels of b in each channel (HEIF's colours pass
// through YCbCr; a TIFF's are exact).
bool near(QRgb a, const QColor &b, int tolerance)
{
    return qAbs(qRed(a) - b.red()) <= tolerance && qAbs(qGreen(a) - b.green()) <= tolerance
           && qAbs(qBlue(a) - b.blue()) <= tolerance;
}

int toleranceOf(const QByteArray &format)
{
    return format == "heif" ? 3 : 0;
}

QString describe(QRgb p)
{
    return QStringLiteral("(%1, %2, %3)").arg(qRed(p)).arg(qGreen(p)).arg(qBlue(p));
}

} // namespace

// The pages of a multi-page TIFF: the reader's pages, the keys that turn
// them, the info line that names them, and what takes the page on show.
class TestPages : public QObject
{
    Q_OBJECT

    TestFolder dir;

    QString writeTiff(const QString &name, int brokenPage = -1)
    {
        const QString path = dir.filePath(name);
        return Fixtures::writeBytes(path, Fixtures::multiPageTiffData(threePages(), brokenPage))
                       ? path
                       : QString();
    }

    // Three pages as a TIFF or a HEIF file; empty when it cannot be made.
    QString writePages(const QByteArray &format, const QString &name, int brokenPage = -1)
    {
        if (format == "tiff")
            return writeTiff(name + QStringLiteral(".tif"), brokenPage);
        QByteArray heif = Fixtures::multiPictureHeifData(threePages());
        if (heif.isEmpty() || (brokenPage >= 0 && !breakHeifPage(heif, brokenPage)))
            return QString();
        const QString path = dir.filePath(name + QStringLiteral(".heic"));
        return Fixtures::writeBytes(path, heif) ? path : QString();
    }

    // Cuts the coded data of a page to its first byte (heif-enc writes each
    // page's coded data in page order; its length follows the offset).
    static bool breakHeifPage(QByteArray &heif, int page)
    {
        int seen = 0;
        for (const HeifExtent &extent : heifExtents(heif)) {
            if (extent.method != 0 || seen++ != page)
                continue;
            if (extent.offsetBytes != 4 || extent.lengthBytes != 4)
                return false;
            qToBigEndian<quint32>(1, heif.data() + extent.offsetField + 4);
            return true;
        }
        return false;
    }

    static void pagesFormats()
    {
        QTest::addColumn<QByteArray>("format");
        QTest::newRow("tiff") << QByteArray("tiff");
        QTest::newRow("heif") << QByteArray("heif");
    }

    static QRgb centre(const Pic *pic)
    {
        const QImage image = pic->picture().toImage();
        return image.pixel(image.width() / 2, image.height() / 2);
    }

private slots:
    void init()
    {
        TestHome::reset();
        QVERIFY(dir.clear());
    }

    void readerSelectsPages_data() { pagesFormats(); }
    void readerSelectsPages()
    {
        QFETCH(QByteArray, format);
        const QString path = writePages(format, QStringLiteral("three"));
        if (path.isEmpty() && format == "heif")
            QSKIP("heif-enc is missing");
        QVERIFY(!path.isEmpty());
        const QVector<QImage> pages = threePages();
        for (int k = 0; k < pages.size(); ++k) {
            GuardedReader reader(path);
            QVERIFY(reader.open());
            QCOMPARE(reader.pageCount(), 3);
            QVERIFY2(reader.selectPage(k), qPrintable(reader.errorString()));
            QCOMPARE(reader.page(), k);
            QCOMPARE(reader.storedSize(), pages.at(k).size());
            const QImage image = reader.read();
            QCOMPARE(image.size(), pages.at(k).size());
            QVERIFY2(near(image.pixel(3, 3), pages.at(k).pixel(3, 3), toleranceOf(format)),
                     qPrintable(describe(image.pixel(3, 3))));
        }
        GuardedReader past(path);
        QVERIFY(past.open());
        QVERIFY(!past.selectPage(3));
        QVERIFY(past.failedOnContent());
        GuardedReader before(path);
        QVERIFY(!before.selectPage(-1));
    }

    // A picture without pages has one; a page past it is refused.
    void onePageFormats_data()
    {
        QTest::addColumn<QByteArray>("format");
        QTest::newRow("tiff") << QByteArray("tiff");
        QTest::newRow("png") << QByteArray("png");
        QTest::newRow("gif") << QByteArray("gif");
    }
    void onePageFormats()
    {
        QFETCH(QByteArray, format);
        const QString path = dir.filePath(QStringLiteral("one.") + QString::fromLatin1(format));
        QVERIFY(Fixtures::writePicture(path, QSize(20, 10), format));
        GuardedReader reader(path);
        QVERIFY(reader.open());
        QCOMPARE(reader.pageCount(), 1);
        QVERIFY(reader.selectPage(0));
        QVERIFY(!reader.selectPage(1));
    }

    // A page whose pixels are missing decodes to nothing; the others read.
    void brokenPageFailsAlone_data() { pagesFormats(); }
    void brokenPageFailsAlone()
    {
        QFETCH(QByteArray, format);
        const QString path = writePages(format, QStringLiteral("broken"), 1);
        if (path.isEmpty() && format == "heif")
            QSKIP("heif-enc is missing");
        GuardedReader reader(path);
        QVERIFY(reader.open());
        QVERIFY(reader.selectPage(1));
        QVERIFY(reader.read().isNull());
        QVERIFY(reader.failedOnContent());
        GuardedReader last(path);
        QVERIFY(last.selectPage(2));
        QCOMPARE(last.read().size(), QSize(30, 36));
    }

    // Directories an attacker wrote: a page whose header claims more pixels
    // than the budget is refused before anything is decoded; a chain of
    // directories that runs back on itself is counted once round.
    void hostilePages_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("second page past the budget") << "bomb";
        QTest::newRow("directories in a loop") << "loop";
    }
    void hostilePages()
    {
        QFETCH(QString, kind);
        QByteArray tiff = Fixtures::multiPageTiffData(threePages());
        const auto le32 = [&tiff](int at) {
            return int(qFromLittleEndian<quint32>(tiff.constData() + at));
        };
        const auto le16 = [&tiff](int at) {
            return int(qFromLittleEndian<quint16>(tiff.constData() + at));
        };
        const int first = le32(4);
        const int second = le32(first + 2 + le16(first) * 12);
        const int secondNext = second + 2 + le16(second) * 12;
        if (kind == "bomb") {
            // Its width and height (the first two entries, LONG values).
            qToLittleEndian<quint32>(40000, tiff.data() + second + 2 + 8);
            qToLittleEndian<quint32>(40000, tiff.data() + second + 2 + 12 + 8);
        } else {
            qToLittleEndian<quint32>(quint32(first), tiff.data() + secondNext);
        }
        const QString path = dir.filePath(kind + QStringLiteral(".tif"));
        QVERIFY(Fixtures::writeBytes(path, tiff));
        GuardedReader reader(path);
        QVERIFY(reader.open());
        if (kind == "bomb") {
            QCOMPARE(reader.pageCount(), 3);
            QVERIFY(!reader.selectPage(1));
            QVERIFY(reader.refusedForSize());
            Pic pic;
            pic.load(path, 1);
            QVERIFY(pic.picture().isNull());
            pic.load(path, 2);
            QCOMPARE(pic.pictureSize(), QSize(30, 36));
        } else {
            QCOMPARE(reader.pageCount(), 2);
            QVERIFY(reader.selectPage(1));
            QCOMPARE(reader.read().size(), QSize(50, 20));
        }
    }

    // A HEIF page whose picture ("ispe") or grid output claims more pixels
    // than the budget is refused before anything is decoded; the pages
    // around it still read.
    void hostileHeifPages_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("second page's ispe past the budget") << "ispe";
        QTest::newRow("second page's grid output past the budget") << "grid";
    }
    void hostileHeifPages()
    {
        QFETCH(QString, kind);
        QByteArray heif = Fixtures::multiPictureHeifData(threePages());
        if (heif.isEmpty())
            QSKIP("heif-enc is missing");
        const quint16 side = 20000; // within libheif's own limit, past the budget
        bool changed = false;
        if (kind == "ispe") {
            QByteArray ispe("ispe\0\0\0\0", 8);
            ispe.append("\0\0\0\x32\0\0\0\x14", 8); // 50 x 20
            for (int at = heif.indexOf(ispe); at >= 0; at = heif.indexOf(ispe, at + 1)) {
                qToBigEndian<quint32>(side, heif.data() + at + 8);
                qToBigEndian<quint32>(side, heif.data() + at + 12);
                changed = true;
            }
        } else {
            // heif-enc writes each page as a grid whose descriptor is in
            // "idat", in page order: version, flags, rows, columns, size.
            const int idat = heif.indexOf("idat");
            int seen = 0;
            for (const HeifExtent &extent : heifExtents(heif)) {
                if (extent.method != 1 || seen++ != 1 || idat < 0)
                    continue;
                const int at
                        = idat + 4
                          + int(qFromBigEndian<quint32>(heif.constData() + extent.offsetField));
                qToBigEndian<quint16>(side, heif.data() + at + 4);
                qToBigEndian<quint16>(side, heif.data() + at + 6);
                changed = true;
            }
        }
        QVERIFY(changed);
        const QString path = dir.filePath(kind + QStringLiteral(".heic"));
        QVERIFY(Fixtures::writeBytes(path, heif));
        GuardedReader reader(path);
        QVERIFY(reader.open());
        QCOMPARE(reader.pageCount(), 3);
        QVERIFY(!reader.selectPage(1));
        QVERIFY(reader.refusedForSize());
        Pic pic;
        pic.load(path, 1);
        QVERIFY(pic.picture().isNull());
        pic.load(path, 2);
        QCOMPARE(pic.pictureSize(), QSize(30, 36));
        pic.load(path, 0);
        QCOMPARE(pic.pictureSize(), QSize(40, 30));
    }

    // Ctrl+Page Down and Ctrl+Page Up turn the pages; the info line names
    // the page on show; every picture comes up at its first page.
    void keysTurnPages_data() { pagesFormats(); }
    void keysTurnPages()
    {
        QFETCH(QByteArray, format);
        const QString path = writePages(format, QStringLiteral("b"));
        if (path.isEmpty() && format == "heif")
            QSKIP("heif-enc is missing");
        const QString name = QFileInfo(path).fileName();
        QVERIFY(writePictures(dir.path(), {QStringLiteral("c.png")}));
        MainWindow window;
        QVERIFY(start(window));
        window.openFile(path);
        PicScene *scene = window.imageScene();
        PicView *view = ViewHarness::view(window);
        view->setInfoShown(true);
        QCOMPARE(scene->pageCount(), 3);
        QCOMPARE(scene->pageShown(), 0);
        QVERIFY2(view->infoText().contains(QStringLiteral("page 1 of 3")),
                 qPrintable(view->infoText()));
        QCOMPARE(scene->picture()->pictureSize(), QSize(40, 30));

        struct Step
        {
            const char *key;
            int page;
            QSize size;
            QColor colour;
        };
        const Step steps[] = {{"Ctrl+PgDown", 1, QSize(50, 20), Qt::green},
                              {"Ctrl+PgDown", 2, QSize(30, 36), Qt::blue},
                              {"Ctrl+PgDown", 2, QSize(30, 36), Qt::blue}, // the last page stays
                              {"Ctrl+PgUp", 1, QSize(50, 20), Qt::green},
                              {"Ctrl+PgUp", 0, QSize(40, 30), Qt::red},
                              {"Ctrl+PgUp", 0, QSize(40, 30), Qt::red}};
        for (const Step &step : steps) {
            pressKey(view, QKeySequence(QString::fromLatin1(step.key)));
            QCOMPARE(scene->pageShown(), step.page);
            QCOMPARE(scene->picture()->pictureSize(), step.size);
            QCOMPARE(scene->sceneRect().size(), QSizeF(step.size));
            QVERIFY2(near(centre(scene->picture()), step.colour, toleranceOf(format)),
                     qPrintable(describe(centre(scene->picture()))));
            const QString named = QStringLiteral("page %1 of 3").arg(step.page + 1);
            QVERIFY2(view->infoText().contains(named), qPrintable(view->infoText()));
        }

        // Refresh reads the file again and stays on its page.
        pressKey(view, QKeySequence(QStringLiteral("Ctrl+PgDown")));
        action("&Refresh")->trigger();
        QCOMPARE(scene->pageShown(), 1);
        QCOMPARE(scene->picture()->pictureSize(), QSize(50, 20));
        pressKey(view, QKeySequence(QStringLiteral("Ctrl+PgUp")));

        // Away and back: the first page again; a picture without pages is not named so.
        pressKey(view, QKeySequence(QStringLiteral("Ctrl+PgDown")));
        QCOMPARE(scene->pageShown(), 1);
        action("Next Image")->trigger();
        QTRY_COMPARE(shownName(window), QStringLiteral("c.png"));
        QCOMPARE(scene->pageCount(), 1);
        QVERIFY2(!view->infoText().contains(QStringLiteral("page")), qPrintable(view->infoText()));
        pressKey(view, QKeySequence(QStringLiteral("Ctrl+PgDown")));
        QCOMPARE(scene->pageShown(), 0);
        action("Previous Image")->trigger();
        QTRY_COMPARE(shownName(window), name);
        QCOMPARE(scene->pageShown(), 0);
        QCOMPARE(scene->pageCount(), 3);
    }

    // A page that cannot be read says so in the view; the keys go on past it.
    void brokenPageGetsANotice_data() { pagesFormats(); }
    void brokenPageGetsANotice()
    {
        QFETCH(QByteArray, format);
        const QString path = writePages(format, QStringLiteral("broken"), 1);
        if (path.isEmpty() && format == "heif")
            QSKIP("heif-enc is missing");
        MainWindow window;
        QVERIFY(start(window));
        window.openFile(path);
        PicScene *scene = window.imageScene();
        PicView *view = ViewHarness::view(window);
        QVERIFY(!scene->isPictureEmpty());
        action("Next Page")->trigger();
        QCOMPARE(scene->pageShown(), 1);
        QVERIFY(scene->isPictureEmpty());
        QCOMPARE(view->notice(), QStringLiteral("Page 2 of 3 cannot be shown."));
        action("Next Page")->trigger();
        QCOMPARE(scene->pageShown(), 2);
        QCOMPARE(scene->picture()->pictureSize(), QSize(30, 36));
        QVERIFY(view->notice().isEmpty());
    }

    // Printing (and Copy Picture, which renders the same way) takes the page on show.
    void printTakesThePageShown_data() { pagesFormats(); }
    void printTakesThePageShown()
    {
        QFETCH(QByteArray, format);
        const QString path = writePages(format, QStringLiteral("print"));
        if (path.isEmpty() && format == "heif")
            QSKIP("heif-enc is missing");
        MainWindow window;
        QVERIFY(start(window));
        window.openFile(path);
        action("Next Page")->trigger();
        const QImage printed = window.imageScene()->printImage();
        QCOMPARE(printed.size(), QSize(50, 20));
        QVERIFY2(near(printed.pixel(25, 10), Qt::green, toleranceOf(format)),
                 qPrintable(describe(printed.pixel(25, 10))));
    }

    // A later HEIF page carries its own colour profile, which the colour
    // management then takes, as for the first page.
    void heifPageCarriesItsProfile()
    {
        const QByteArray icc = Fixtures::wideGamutProfile();
        QVector<QImage> pages = threePages();
        pages[1].setColorSpace(QColorSpace::fromIccProfile(icc));
        QVERIFY(pages[1].colorSpace().isValid());
        const QByteArray heif = Fixtures::multiPictureHeifData(pages);
        if (heif.isEmpty())
            QSKIP("heif-enc is missing");
        const QString path = dir.filePath(QStringLiteral("profiled.heic"));
        QVERIFY(Fixtures::writeBytes(path, heif));
        GuardedReader reader(path);
        QVERIFY(reader.selectPage(1));
        const QImage image = reader.read();
        QCOMPARE(image.size(), QSize(50, 20));
        QCOMPARE(ColourManager::profileOf(reader, image), icc);
        GuardedReader plain(path);
        QVERIFY(plain.selectPage(2));
        QVERIFY(ColourManager::profileOf(plain, plain.read()).isEmpty());
    }

    // Save As of a HEIF file writes the page on show, read by libheif.
    void saveAsTakesThePageShown()
    {
        const QString path = writePages("heif", QStringLiteral("save"));
        if (path.isEmpty())
            QSKIP("heif-enc is missing");
        MainWindow window;
        QVERIFY(start(window));
        window.openFile(path);
        action("Next Page")->trigger();
        QCOMPARE(window.imageScene()->pageShown(), 1);
        const QString out = dir.filePath(QStringLiteral("page2.png"));
        SaveAsHarness::answerSaveOptions({});
        SaveAsHarness::answerFile(out, 1);
        action("Save &As...")->trigger();
        const QImage back(out);
        QCOMPARE(back.size(), QSize(50, 20));
        QVERIFY2(near(back.pixel(25, 10), Qt::green, toleranceOf("heif")),
                 qPrintable(describe(back.pixel(25, 10))));
    }

    // The thumbnail of a multi-page TIFF is its first page.
    void thumbnailShowsTheFirstPage_data() { pagesFormats(); }
    void thumbnailShowsTheFirstPage()
    {
        QFETCH(QByteArray, format);
        const QString path = writePages(format, QStringLiteral("thumb"));
        if (path.isEmpty() && format == "heif")
            QSKIP("heif-enc is missing");
        const ThumbnailReader::Result result = ThumbnailReader::read(path, 64, 75);
        QVERIFY(!result.image.isNull());
        const QImage image = result.image;
        QCOMPARE(image.width() * 3, image.height() * 4); // 40 x 30
        const QRgb middle = image.pixel(image.width() / 2, image.height() / 2);
        QVERIFY2(near(middle, Qt::red, toleranceOf(format)), qPrintable(describe(middle)));
    }
};

VARNEL_TEST_MAIN(TestPages)
#include "tst_pages.moc"
