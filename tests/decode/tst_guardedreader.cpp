/*
 * Exercises GuardedReader on generated files and one stored sample, checking what it accepts, what
 * it refuses and what it reports. The usual path is to construct a reader on a path, call open(),
 * which settles format and size, and then read(), readScaled() or takeDevice(). Files are written
 * to one folder shared by all the tests, so each test uses file names of its own. Refusals are
 * checked at open(), before any pixels are asked for.
 */
#include "testmain.h"

#include "decode/guardedreader.h"
#include "fixtures.h"
#include "testfolder.h"

#include <QColorSpace>
#include <QElapsedTimer>
#include <QFileInfo>

// Every picture the program reads passes the guarded reader; files that would
// block, exhaust memory or reach a decoder the program does not mean to use
// are refused before anything is decoded.
class TestGuardedReader : public QObject
{
    Q_OBJECT

    TestFolder dir;

private slots:
    // Turning a picture upright keeps the colour space it was decoded in,
    // which says which profile it is shown through.
    void uprightKeepsTheColourSpace_data()
    {
        // The transformation travels as an int, which needs no metatype registration, and is
        // turned back into flags in the test.
        QTest::addColumn<int>("orientation");
        QTest::newRow("mirrored") << int(QImageIOHandler::TransformationMirror);
        QTest::newRow("upside down") << int(QImageIOHandler::TransformationRotate180);
        QTest::newRow("turned right") << int(QImageIOHandler::TransformationRotate90);
        QTest::newRow("turned left") << int(QImageIOHandler::TransformationRotate270);
        QTest::newRow("mirrored and turned")
                << int(QImageIOHandler::TransformationMirrorAndRotate90);
    }
    void uprightKeepsTheColourSpace()
    {
        QFETCH(int, orientation);
        // The sides differ so that a quarter turn shows in the size; a square would hide a missing
        // one.
        QImage image(8, 4, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        // Only labels the pixels, without converting them. The space is deliberately not sRGB, so
        // a result that had fallen back to sRGB would fail.
        image.setColorSpace(QColorSpace::AdobeRgb);
        const QImage turned
                = GuardedReader::upright(image, QImageIOHandler::Transformations(orientation));
        // Qt's transformations are bit flags, and each quarter turn contains the Rotate90 bit:
        // Rotate270 is Rotate180 with Rotate90 added. Rotate180 itself is mirror plus flip, lacks
        // the bit and keeps 8 x 4.
        QCOMPARE(turned.size(),
                 orientation & QImageIOHandler::TransformationRotate90 ? QSize(4, 8) : QSize(8, 4));
        QCOMPARE(turned.colorSpace(), QColorSpace(QColorSpace::AdobeRgb));
    }

    void readsEachFormat_data()
    {
        // The first column is what gets written and the last what has to be recognised. In "png
        // named jpg" they disagree with the name, and the contents win.
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("expected");
        QTest::newRow("jpeg") << QByteArray("jpeg") << "a.jpg" << int(GuardedReader::Jpeg);
        QTest::newRow("png") << QByteArray("png") << "a.png" << int(GuardedReader::Png);
        QTest::newRow("tiff") << QByteArray("tiff") << "a.tif" << int(GuardedReader::Tiff);
        QTest::newRow("bmp") << QByteArray("bmp") << "a.bmp" << int(GuardedReader::Bmp);
        QTest::newRow("gif") << QByteArray("gif") << "a.gif" << int(GuardedReader::Gif);
        QTest::newRow("png named jpg")
                << QByteArray("png") << "lies.jpg" << int(GuardedReader::Png);
    }
    void readsEachFormat()
    {
        QFETCH(QByteArray, format);
        QFETCH(QString, name);
        QVERIFY(Fixtures::writePicture(dir.filePath(name), QSize(64, 40), format));
        GuardedReader reader(dir.filePath(name));
        QVERIFY2(reader.open(), qPrintable(reader.errorString()));
        // QTEST compares with the named column of the current row, so "expected" needs no QFETCH.
        QTEST(int(reader.format()), "expected");
        // The size has to be known once open() succeeds, before anything is decoded by read().
        QCOMPARE(reader.size(), QSize(64, 40));
        const QImage image = reader.read();
        QCOMPARE(image.size(), QSize(64, 40));
    }

    void scaledReadOfJpeg()
    {
        QVERIFY(Fixtures::writePicture(dir.filePath("big.jpg"), QSize(800, 600), "jpeg"));
        GuardedReader reader(dir.filePath("big.jpg"));
        QVERIFY(reader.open());
        // 120 x 90 has the same 4:3 shape as 800 x 600, so the requested size can be met exactly
        // without distortion.
        QCOMPARE(reader.readScaled(QSize(120, 90), 55).size(), QSize(120, 90));
    }

    void exifOrientationShownUpright_data()
    {
        // Values 6 and 8 are quarter turns, so the stored 60 x 40 is shown as 40 x 60; 1 and 3
        // keep the sides as they are.
        QTest::addColumn<int>("orientation");
        QTest::addColumn<QSize>("shown");
        QTest::newRow("1 as stored") << 1 << QSize(60, 40);
        QTest::newRow("3 upside down") << 3 << QSize(60, 40);
        QTest::newRow("6 turned right") << 6 << QSize(40, 60);
        QTest::newRow("8 turned left") << 8 << QSize(40, 60);
    }
    void exifOrientationShownUpright()
    {
        QFETCH(int, orientation);
        const QString path = dir.filePath(QStringLiteral("exif%1.jpg").arg(orientation));
        QVERIFY(Fixtures::writeJpegWithOrientation(path, QSize(60, 40), orientation));
        GuardedReader reader(path);
        QVERIFY(reader.open());
        // storedSize() reports the file's own dimensions while size() reports the upright ones, so
        // the two differ for orientations 6 and 8.
        QCOMPARE(reader.storedSize(), QSize(60, 40));
        QTEST(reader.size(), "shown");
        const QImage image = reader.read();
        QTEST(image.size(), "shown");
        // The white mark of the stored top-left corner lands where the turn puts it.
        const QPoint corner = orientation == 1   ? QPoint(2, 2)
                              : orientation == 3 ? QPoint(image.width() - 3, image.height() - 3)
                              : orientation == 6 ? QPoint(image.width() - 3, 2)
                                                 : QPoint(2, image.height() - 3);
        // The stored mark is probed at (2, 2). For orientation 6 the picture is 40 wide, so the
        // probe moves to (37, 2); for 3 it is (57, 37) and for 8 (2, 57). Probing inside the
        // corner and asking only for more than 200 leaves room for JPEG loss.
        QVERIFY2(qGray(image.pixel(corner)) > 200,
                 qPrintable(QStringLiteral("pixel at %1,%2 is %3")
                                    .arg(corner.x())
                                    .arg(corner.y())
                                    .arg(qGray(image.pixel(corner)))));
    }

    void hostileFilesRefused_data()
    {
        // The second column tells the fixture what to create under the name. At four bytes a
        // pixel, 23170 x 23170 comes to 2,147,395,600 bytes, just under 2^31, so a check for
        // signed 32-bit overflow alone would let it through.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind");
        QTest::newRow("fifo named gif") << "pipe.gif"
                                        << "fifo";
        QTest::newRow("zero bytes") << "empty.jpg"
                                    << "empty";
        QTest::newRow("png header claiming 23170 x 23170") << "bomb.png"
                                                           << "bomb";
        QTest::newRow("svg named jpg") << "drawing.jpg"
                                       << "svg";
        QTest::newRow("many-scan progressive jpeg") << "scans.jpg"
                                                    << "scans";
        QTest::newRow("folder named jpg") << "folder.jpg"
                                          << "folder";
        QTest::newRow("missing file") << "missing.png"
                                      << "missing";
        QTest::newRow("text named bmp") << "notes.bmp"
                                        << "text";
    }
    void hostileFilesRefused()
    {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        const QString path = dir.filePath(name);
        QVERIFY(Fixtures::writeHostile(path, kind));

        // Started after the fixture is written, so only the reader's work is timed.
        QElapsedTimer clock;
        clock.start();
        GuardedReader reader(path);
        // For the fifo, a plain blocking open for reading would wait for a writer that never
        // comes, and the test would hang here instead of failing.
        QVERIFY(!reader.open());
        QVERIFY(!reader.errorString().isEmpty());
        // A refusal is final for this reader: asking for the picture or the device afterwards
        // gives null, not another attempt.
        QVERIFY(reader.read().isNull());
        QVERIFY(!reader.takeDevice());
        // Refusal happens before decoding: no multi-second work hides here.
        QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
    }

    void fewScansStillRead()
    {
        // The counterpart of the many-scan row above: 20 scans have to stay within the limit, so
        // tightening it too far fails here.
        QVERIFY(Fixtures::writeManyScanJpeg(dir.filePath("some.jpg"), 20));
        GuardedReader reader(dir.filePath("some.jpg"));
        QVERIFY2(reader.open(), qPrintable(reader.errorString()));
    }

    void gifBudgetUsesLogicalScreen()
    {
        // A tiny frame on a logical screen of 65535 x 65535 pixels.
        QByteArray gif = Fixtures::gifData({Fixtures::gradient(QSize(4, 4))});
        // Bytes 6 to 9 follow the six-byte signature and hold the screen's width and height, two
        // little-endian bytes each. All set to 0xFF they read 65535 x 65535, over four billion
        // pixels, while the frame still says 4 x 4.
        gif[6] = char(0xFF);
        gif[7] = char(0xFF);
        gif[8] = char(0xFF);
        gif[9] = char(0xFF);
        QFile out(dir.filePath("screen.gif"));
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(gif);
        // Closing flushes the buffered bytes, so the reader sees the complete file.
        out.close();
        GuardedReader reader(dir.filePath("screen.gif"));
        QVERIFY(!reader.open());
    }

    // A grid HEIF whose descriptor makes a picture of 28009 x 26161 while its
    // "ispe" says 48 x 32 (found by fuzz_reader: the decoder took gigabytes).
    // The descriptor's size is the one checked.
    void gridLargerThanItsIspeRefused()
    {
        const QString path = QStringLiteral(VARNEL_TEST_DATA "/grid-larger-than-ispe.heic");
        // A missing sample would also make open() fail, so its presence is checked first.
        QVERIFY(QFileInfo::exists(path));
        GuardedReader reader(path);
        QVERIFY(!reader.open());
        // Pins down the reason for the refusal. 48 x 32 is only 1,536 pixels, whereas the grid
        // makes over 732 million; a file refused as damaged would not satisfy this.
        QVERIFY(reader.refusedForSize());
    }

    void tiffNamedGifIsTiff()
    {
        QVERIFY(Fixtures::writePicture(dir.filePath("really-tiff.gif"), QSize(30, 20), "tiff"));
        GuardedReader reader(dir.filePath("really-tiff.gif"));
        QVERIFY(reader.open());
        QCOMPARE(reader.format(), GuardedReader::Tiff);
    }

    void deviceHandedOverAtStart()
    {
        QVERIFY(Fixtures::writeGif(dir.filePath("anim.gif"),
                                   Fixtures::colourFrames(QSize(8, 8), 3)));
        GuardedReader reader(dir.filePath("anim.gif"));
        QVERIFY(reader.open());
        // The caller now owns the open file. Recognising the format may have moved the read
        // position, so the device has to come back rewound for a decoder that starts at the
        // signature.
        std::unique_ptr<QFile> device = reader.takeDevice();
        QVERIFY(device);
        QVERIFY(device->isOpen());
        QCOMPARE(device->pos(), 0);
        QCOMPARE(device->read(6), QByteArray("GIF89a"));
    }

    // The file opened is known by its stamp, whatever the path's spelling.
    void stampNamesTheFileOpened()
    {
        QVERIFY(Fixtures::writePicture(dir.filePath("stamped.jpg"), QSize(40, 30), "jpeg"));
        QVERIFY(QFile::link(dir.filePath("stamped.jpg"), dir.filePath("link.jpg")));
        GuardedReader reader(dir.filePath("link.jpg"));
        // The stamp belongs to the opened file, so there is none until open() has succeeded.
        QVERIFY(!reader.stamp().isValid());
        QVERIFY(reader.open());
        QVERIFY(reader.stamp().isValid());
        // Opened through the link, yet equal to the stamp of the link's target. The two checks
        // below show that a missing path and a folder have no valid stamp.
        QCOMPARE(reader.stamp(), FileStamp::of(dir.filePath("stamped.jpg")));
        QVERIFY(!(FileStamp::of(dir.filePath("nothing.jpg")).isValid()));
        QVERIFY(!(FileStamp::of(dir.path()).isValid()));
    }

    // A decode whose cancel flag is set gives nothing; one whose flag stays
    // clear reads as before.
    void cancelledDecodeStops()
    {
        QVERIFY(Fixtures::writePicture(dir.filePath("long.jpg"), QSize(3000, 2000), "jpeg"));
        // The reader is handed a pointer to this flag, so the flag is declared first and outlives
        // both readers.
        std::atomic<bool> cancel {false};
        {
            GuardedReader reader(dir.filePath("long.jpg"));
            reader.setCancelFlag(&cancel);
            // No open() comes first: read() has to manage that by itself, and the same reader then
            // has to decode a second time for the scaled picture.
            QCOMPARE(reader.read().size(), QSize(3000, 2000));
            QCOMPARE(reader.readScaled(QSize(750, 500), 75).size(), QSize(750, 500));
        }
        cancel = true;
        GuardedReader reader(dir.filePath("long.jpg"));
        reader.setCancelFlag(&cancel);
        // A set flag does not stop open(); only the decode that follows gives a null image.
        QVERIFY(reader.open());
        QVERIFY(reader.read().isNull());
    }
};

VARNEL_TEST_MAIN(TestGuardedReader)
#include "tst_guardedreader.moc"
