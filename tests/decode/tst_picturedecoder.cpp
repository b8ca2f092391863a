/*
 * Exercises the picture decoder through its one shared instance: how far a scale lets the first
 * decode be reduced, which decodes already started a later take() may use, and when jobs are
 * dropped. Tests write a picture, start decodes with startEarly() or prefetch() or let take() do
 * it, then compare sizes, stamps and jobCount(). The stamp of a reduced picture is what
 * decodeWhole() and takeWhole() use to fetch the whole one. The settings and the count of whole
 * decodes outlive a test, so init() restores the former and the latter is read as a difference.
 */
#include "testmain.h"

#include "decode/picturedecoder.h"
#include "fixtures.h"
#include "testfolder.h"

#include <QSignalSpy>

// The image view's decoder: reduced first decodes where they pay, decodes
// started early or ahead used only for the file as it is, nothing kept for
// files no longer wanted.
class TestPictureDecoder : public QObject
{
    Q_OBJECT

    TestFolder dir;

    // Wraps a constant as the size-to-scale callback that take() expects, so a row fixes the scale
    // whatever the picture's size.
    static std::function<double(const QSize &)> at(double scale)
    {
        return [scale](const QSize &) { return scale; };
    }

private slots:
    // Qt Test runs this before each test function and each data row. It is needed because some
    // tests switch staging or prefetching off and leave it so, and early decodes would otherwise
    // add to the next jobCount().
    void init()
    {
        PictureDecoder::setStaged(true);
        PictureDecoder::setPrefetching(true);
        PictureDecoder::instance().endEarly();
    }

    // The scale in eighths is rounded up, so that the decode is no smaller than what is shown: 0.2
    // * 8 = 1.6 gives 2, and 0.34 * 8 = 2.72 gives 3.
    void eighths_data()
    {
        QTest::addColumn<double>("scale");
        QTest::addColumn<int>("eighths");
        QTest::newRow("a fifth") << 0.2 << 2;
        QTest::newRow("a quarter") << 0.25 << 2;
        // 0.2520 * 8 = 2.016; rounding that straight up would cost a decode at three eighths for a
        // difference of a few pixels.
        QTest::newRow("just over a quarter (scroll-bar slack)") << 0.2520 << 2;
        QTest::newRow("a third") << 0.34 << 3;
        QTest::newRow("a half") << 0.5 << 4;
        // 0.01 * 8 = 0.08 still needs one eighth, the smallest answer among these rows.
        QTest::newRow("a tiny fraction") << 0.01 << 1;
        QTest::newRow("whole") << 1.0 << 8;
        QTest::newRow("enlarged") << 1.25 << 8;
        // A scale of zero is taken as unknown and asks for all eight eighths, not for the smallest
        // decode.
        QTest::newRow("no scale") << 0.0 << 8;
    }
    void eighths()
    {
        QFETCH(double, scale);
        QFETCH(int, eighths);
        QCOMPARE(PictureDecoder::eighthsFor(scale), eighths);
    }

    // An orientation of 0 means the file is written without one. "shown" is the upright full size,
    // "decoded" the size of the image that the first take() hands out.
    void firstDecode_data()
    {
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<int>("orientation");
        QTest::addColumn<double>("scale");
        QTest::addColumn<QSize>("shown");
        QTest::addColumn<QSize>("decoded");
        QTest::newRow("jpeg at a quarter: two eighths")
                << QByteArray("jpeg") << 0 << 0.25 << QSize(1600, 1200) << QSize(400, 300);
        QTest::newRow("jpeg at a half: four eighths")
                << QByteArray("jpeg") << 0 << 0.5 << QSize(1600, 1200) << QSize(800, 600);
        // 0.6 * 8 = 4.8 would round up to five eighths, 1000x750, but the whole picture is
        // expected here.
        QTest::newRow("jpeg at 0.6: whole")
                << QByteArray("jpeg") << 0 << 0.6 << QSize(1600, 1200) << QSize(1600, 1200);
        // Stored as 1600x1200; orientation 6 swaps the sides, so the quarter is 300x400 and not
        // 400x300.
        QTest::newRow("jpeg on its side (EXIF 6): upright, reduced")
                << QByteArray("jpeg") << 6 << 0.25 << QSize(1200, 1600) << QSize(300, 400);
        QTest::newRow("png at a quarter: whole (no reduced decoding)")
                << QByteArray("png") << 0 << 0.25 << QSize(1600, 1200) << QSize(1600, 1200);
    }
    void firstDecode()
    {
        QFETCH(QByteArray, format);
        QFETCH(int, orientation);
        QFETCH(double, scale);
        QFETCH(QSize, shown);
        QFETCH(QSize, decoded);
        const QString path = dir.filePath(QStringLiteral("first.") + QString::fromLatin1(format));
        // The jpeg rows share one file name, so the file of the row before goes first.
        QFile::remove(path);
        if (orientation)
            QVERIFY(Fixtures::writeJpegWithOrientation(path, QSize(1600, 1200), orientation));
        else
            QVERIFY(Fixtures::writePicture(path, QSize(1600, 1200), format));
        const DecodedPicture picture = PictureDecoder::instance().take(path, at(scale));
        QCOMPARE(picture.shownSize, shown);
        QCOMPARE(picture.image.size(), decoded);
        QCOMPARE(picture.isWhole(), decoded == shown);
        QCOMPARE(picture.stamp, FileStamp::of(path));
        // Turned upright: the white mark of the top-left quarter is where
        // the whole decode has it.
        QImage whole = PictureDecoder::instance().take(path, at(1)).image;
        // The whole decode brought to the same size is the reference, so the test needs no fixed
        // grey value for the mark.
        QImage small = whole.scaled(decoded);
        // An eighth of each side lies in the middle of the top-left quarter: (50, 37) in a 400x300
        // decode. A missing or wrong turn would put other content there.
        const QPoint mark(decoded.width() / 8, decoded.height() / 8);
        QVERIFY2(std::abs(qGray(picture.image.pixel(mark)) - qGray(small.pixel(mark))) < 40,
                 qPrintable(QStringLiteral("%1 against %2")
                                    .arg(qGray(picture.image.pixel(mark)))
                                    .arg(qGray(small.pixel(mark)))));
    }

    void staysWholeWhenNotStaged()
    {
        const QString path = dir.filePath("plain.jpg");
        QVERIFY(Fixtures::writePicture(path, QSize(1600, 1200), "jpeg"));
        // At 0.2 a staged first decode would be two eighths, 400x300; with staging off the same
        // call must give the whole picture.
        PictureDecoder::setStaged(false);
        const DecodedPicture picture = PictureDecoder::instance().take(path, at(0.2));
        QVERIFY(picture.isWhole());
    }

    // Started before the window exists: the reduced decode is taken, the
    // whole one goes on and becomes the whole decode of the picture shown.
    void earlyDecodesAreTaken()
    {
        const QString path = dir.filePath("early.jpg");
        QVERIFY(Fixtures::writePicture(path, QSize(2400, 1600), "jpeg"));
        PictureDecoder &decoder = PictureDecoder::instance();
        // 600x400 is a quarter of the picture, so two jobs start: one reduced, one whole.
        decoder.startEarly(path, QSize(600, 400));
        QCOMPARE(decoder.jobCount(), 2);
        const DecodedPicture first = decoder.take(path, at(0.25));
        QCOMPARE(first.image.size(), QSize(600, 400));
        QCOMPARE(decoder.jobCount(), 1);
        // The spy has to exist before decodeWhole(), or a signal sent at once would be missed.
        QSignalSpy whole(&decoder, &PictureDecoder::wholeDecoded);
        decoder.decodeWhole(path, first.stamp);
        QCOMPARE(decoder.jobCount(), 1); // no second whole decode
        // The early job may already have finished, so a signal that has been counted is accepted
        // before waiting for one.
        QVERIFY(whole.count() == 1 || whole.wait(10000));
        const DecodedPicture complete = decoder.takeWhole(first.stamp);
        QVERIFY(complete.isWhole());
        QCOMPARE(complete.image.size(), QSize(2400, 1600));
        QCOMPARE(decoder.jobCount(), 0);
    }

    // The picture named on the command line, whatever its format, is
    // decoded whole once: beside the whole early decode, a format that only
    // decodes whole gets no second whole decode for the window's size.
    void earlyDecodesOneWholeCopy_data()
    {
        QTest::addColumn<QByteArray>("format");
        for (const char *format : {"jpeg", "png", "gif", "tiff", "bmp", "webp"})
            QTest::newRow(format) << QByteArray(format);
    }
    void earlyDecodesOneWholeCopy()
    {
        QFETCH(QByteArray, format);
        const QString path
                = dir.filePath(QStringLiteral("early-once.") + QString::fromLatin1(format));
        QFile::remove(path);
        QVERIFY(Fixtures::writePicture(path, QSize(2400, 1600), format));
        PictureDecoder &decoder = PictureDecoder::instance();
        // The counter runs on over all tests and rows, so only its growth from here on counts.
        const int before = PictureDecoder::wholeDecodesMade();
        decoder.startEarly(path, QSize(600, 400));
        // Both early decodes have run their course before the window takes one.
        decoder.waitForDecodes();
        const DecodedPicture first = decoder.take(path, at(0.25));
        QVERIFY(!first.isNull());
        // Of these formats only jpeg gives a reduced picture at a quarter.
        QCOMPARE(first.isWhole(), format != "jpeg");
        // As the picture item does: the whole decode follows a reduced one.
        if (!first.isWhole()) {
            decoder.decodeWhole(path, first.stamp);
            QVERIFY(decoder.takeWhole(first.stamp, true).isWhole());
        }
        decoder.endEarly();
        // A surplus whole decode still running would not be counted yet; waiting lets it show up
        // in the comparison.
        decoder.waitForDecodes();
        QCOMPARE(PictureDecoder::wholeDecodesMade() - before, 1);
    }

    // An early decode of a picture that is not opened after all is dropped.
    void unusedEarlyDecodesGo()
    {
        const QString path = dir.filePath("unused.jpg");
        QVERIFY(Fixtures::writePicture(path, QSize(800, 600), "jpeg"));
        PictureDecoder::instance().startEarly(path, QSize(600, 400));
        // Makes sure there is something to drop, without which the zero below would prove nothing.
        QVERIFY(PictureDecoder::instance().jobCount() > 0);
        PictureDecoder::instance().endEarly();
        QCOMPARE(PictureDecoder::instance().jobCount(), 0);
    }

    // A file rewritten after its decode was started is decoded again.
    void rewrittenFileIsDecodedAgain()
    {
        const QString path = dir.filePath("rewritten.jpg");
        QVERIFY(Fixtures::writePicture(path, QSize(2400, 1600), "jpeg"));
        PictureDecoder &decoder = PictureDecoder::instance();
        decoder.prefetch(path);
        QVERIFY(decoder.isPrefetched(path));
        QVERIFY(QFile::remove(path));
        // The new picture has another size, so a stale decode handed out by take() would show in
        // shownSize as 2400x1600.
        QVERIFY(Fixtures::writePicture(path, QSize(1000, 900), "jpeg"));
        const DecodedPicture picture = decoder.take(path, at(1));
        QCOMPARE(picture.shownSize, QSize(1000, 900));
        QCOMPARE(picture.stamp, FileStamp::of(path));
        // The outdated prefetch must be gone too, not merely passed over.
        QCOMPARE(decoder.jobCount(), 0);
    }

    // One picture read ahead at a time; taking another drops it.
    void oneNeighbourAtATime()
    {
        QVERIFY(Fixtures::writePicture(dir.filePath("n1.jpg"), QSize(1600, 1200), "jpeg"));
        QVERIFY(Fixtures::writePicture(dir.filePath("n2.jpg"), QSize(1600, 1200), "jpeg"));
        QVERIFY(Fixtures::writePicture(dir.filePath("n3.jpg"), QSize(1600, 1200), "jpeg"));
        PictureDecoder &decoder = PictureDecoder::instance();
        decoder.prefetch(dir.filePath("n1.jpg"));
        decoder.prefetch(dir.filePath("n2.jpg"));
        QVERIFY(!decoder.isPrefetched(dir.filePath("n1.jpg")));
        QVERIFY(decoder.isPrefetched(dir.filePath("n2.jpg")));
        QCOMPARE(decoder.jobCount(), 1);
        // n3 was never read ahead; taking it still drops the waiting decode of n2.
        decoder.take(dir.filePath("n3.jpg"), at(1));
        QCOMPARE(decoder.jobCount(), 0);
        PictureDecoder::setPrefetching(false);
        decoder.prefetch(dir.filePath("n1.jpg"));
        QCOMPARE(decoder.jobCount(), 0);
    }

    void unreadableGivesNothing_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("missing") << "missing";
        QTest::newRow("fifo") << "fifo";
        QTest::newRow("text") << "text";
        QTest::newRow("many scans") << "scans";
    }
    void unreadableGivesNothing()
    {
        QFETCH(QString, kind);
        const QString path = dir.filePath(kind + QStringLiteral(".jpg"));
        QVERIFY(Fixtures::writeHostile(path, kind));
        PictureDecoder &decoder = PictureDecoder::instance();
        // The file is met by the read-ahead first and by take() afterwards, so neither may turn it
        // into a picture.
        decoder.prefetch(path);
        const DecodedPicture picture = decoder.take(path, at(0.25));
        QVERIFY(picture.isNull());
        // A null picture must not count as whole, or a caller asking only isWhole() would take a
        // failure for a finished decode.
        QVERIFY(!picture.isWhole());
    }
};

VARNEL_TEST_MAIN(TestPictureDecoder)
#include "tst_picturedecoder.moc"
