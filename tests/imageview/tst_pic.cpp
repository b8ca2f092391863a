#include "testmain.h"

#include "decode/guardedreader.h"
#include "fixtures.h"
#include "hostilefiles.h"
#include "imageview/pic.h"
#include "testfolder.h"

#include <QGraphicsScene>
#include <QPainter>
#include <QSignalSpy>
#include <QVideoSurfaceFormat>
#include <QtEndian>

#include <cmath>

class TestPic : public QObject
{
    Q_OBJECT

    TestFolder dir;

    // Paints the item the way the scene does, into an image of its size.
    static QImage render(Pic &pic)
    {
        // An item without a picture has size 0 x 0, and a painter cannot begin on a null image, so
        // the image is at least 1 x 1.
        QImage out(pic.pictureSize().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
        // Qt::gray is (160, 160, 164), so a spot the item leaves unpainted passes neither the
        // checks for black nor those for a channel above 200.
        out.fill(Qt::gray);
        QPainter painter(&out);
        pic.paint(&painter, nullptr, nullptr);
        return out;
    }

    static QString describe(QRgb pixel)
    {
        return QStringLiteral("(%1, %2, %3)").arg(qRed(pixel)).arg(qGreen(pixel)).arg(qBlue(pixel));
    }

private slots:
    void init() { TestHome::reset(); }

    void stillPicture()
    {
        QVERIFY(Fixtures::writePicture(dir.filePath("odd.png"), QSize(101, 51), "png"));
        Pic pic;
        pic.load(dir.filePath("odd.png"));
        QCOMPARE(pic.pictureSize(), QSize(101, 51));
        QCOMPARE(pic.boundingRect(), QRectF(0, 0, 101, 51));
        QCOMPARE(pic.transformOriginPoint(), QPointF(50, 25));
        QVERIFY(!pic.isAnimated());
        const QImage shown = render(pic);
        QVERIFY2(qGray(shown.pixel(2, 2)) > 200, qPrintable(describe(shown.pixel(2, 2))));
        QVERIFY2(qRed(shown.pixel(60, 30)) > qGreen(shown.pixel(60, 30)),
                 qPrintable(describe(shown.pixel(60, 30))));
    }

    void stillFormats_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("format");
        QTest::newRow("jpeg") << "s.jpg" << QByteArray("jpeg");
        QTest::newRow("tiff") << "s.tiff" << QByteArray("tiff");
        QTest::newRow("bmp") << "s.bmp" << QByteArray("bmp");
        QTest::newRow("one-frame gif named in capitals") << "ONE.GIF" << QByteArray("gif");
        QTest::newRow("tiff named gif plays nothing") << "tiff.gif" << QByteArray("tiff");
    }
    void stillFormats()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, format);
        QVERIFY(Fixtures::writePicture(dir.filePath(name), QSize(40, 30), format));
        Pic pic;
        pic.load(dir.filePath(name));
        QCOMPARE(pic.pictureSize(), QSize(40, 30));
        QVERIFY(!pic.isAnimated());
        QCOMPARE(pic.movieState(), QMovie::NotRunning);
    }

    void exifOrientedPhotoShownUpright()
    {
        QVERIFY(Fixtures::writeJpegWithOrientation(dir.filePath("phone.jpg"), QSize(80, 60), 6));
        Pic pic;
        pic.load(dir.filePath("phone.jpg"));
        QCOMPARE(pic.pictureSize(), QSize(60, 80));
    }

    void animatedGifPresentsFramesInTurn()
    {
        // Frames of 250 ms, long enough that polling sees each one.
        QVERIFY(Fixtures::writeGif(dir.filePath("anim.gif"),
                                   Fixtures::colourFrames(QSize(16, 12), 3),
                                   25));
        Pic pic;
        pic.load(dir.filePath("anim.gif"));
        QVERIFY(pic.isAnimated());
        QCOMPARE(pic.movieState(), QMovie::Running);
        // The movie's first frame started the surface with its format and was presented.
        QCOMPARE(pic.lastFrameNumber(), 0);
        QVERIFY(pic.isSurfaceActive());
        QCOMPARE(pic.surfaceFormat().frameSize(), QSize(16, 12));
        QVERIFY(pic.supportedPixelFormats(QAbstractVideoBuffer::NoHandle)
                        .contains(pic.surfaceFormat().pixelFormat()));

        QImage shown = render(pic);
        QCOMPARE(pic.lastPaintedFrame(), 0);
        QVERIFY2(qRed(shown.pixel(5, 5)) > 200 && qGreen(shown.pixel(5, 5)) < 50,
                 qPrintable(describe(shown.pixel(5, 5))));

        // The following frames arrive from the movie, in order.
        QTRY_COMPARE_WITH_TIMEOUT(pic.lastFrameNumber(), 1, 3000);
        shown = render(pic);
        QCOMPARE(pic.lastPaintedFrame(), 1);
        QVERIFY2(qGreen(shown.pixel(5, 5)) > 200 && qRed(shown.pixel(5, 5)) < 50,
                 qPrintable(describe(shown.pixel(5, 5))));
        QTRY_COMPARE_WITH_TIMEOUT(pic.lastFrameNumber(), 2, 3000);
        shown = render(pic);
        QVERIFY2(qBlue(shown.pixel(5, 5)) > 200, qPrintable(describe(shown.pixel(5, 5))));

        // The wrap to frame 0 makes frame 0 acceptable again.
        QTRY_COMPARE_WITH_TIMEOUT(pic.lastFrameNumber(), 0, 3000);
        QCOMPARE(pic.lastPaintedFrame(), -1);
        shown = render(pic);
        QCOMPARE(pic.lastPaintedFrame(), 0);
        QVERIFY2(qRed(shown.pixel(5, 5)) > 200, qPrintable(describe(shown.pixel(5, 5))));
    }

    void repaintBetweenFramesKeepsLastFrame()
    {
        QVERIFY(Fixtures::writeGif(dir.filePath("slow.gif"),
                                   Fixtures::colourFrames(QSize(10, 10), 2),
                                   100));
        Pic pic;
        pic.load(dir.filePath("slow.gif"));
        render(pic);
        const QImage again = render(pic);
        QVERIFY2(qRed(again.pixel(4, 4)) > 200, qPrintable(describe(again.pixel(4, 4))));
    }

    void dragPausesAndResumes()
    {
        QVERIFY(Fixtures::writeGif(dir.filePath("anim.gif"),
                                   Fixtures::colourFrames(QSize(16, 12), 3),
                                   3));
        Pic pic;
        pic.load(dir.filePath("anim.gif"));
        pic.setAnimationRunning(false);
        QVERIFY(!pic.isAnimated());
        QCOMPARE(pic.movieState(), QMovie::Paused);
        QCOMPARE(pic.picture().size(), QSize(16, 12));
        const QImage paused = render(pic);
        QVERIFY2(qRed(paused.pixel(5, 5)) > 200, qPrintable(describe(paused.pixel(5, 5))));
        pic.setAnimationRunning(true);
        QVERIFY(pic.isAnimated());
        QCOMPARE(pic.movieState(), QMovie::Running);
    }

    void pauseOnStillDoesNothing()
    {
        QVERIFY(Fixtures::writePicture(dir.filePath("s.png"), QSize(20, 20), "png"));
        Pic pic;
        pic.load(dir.filePath("s.png"));
        pic.setAnimationRunning(true);
        QVERIFY(!pic.isAnimated());
        pic.setAnimationRunning(false);
        QVERIFY(!pic.isAnimated());
    }

    void stillAfterAnimationStopsMovieAndSurface()
    {
        QVERIFY(Fixtures::writeGif(dir.filePath("anim.gif"),
                                   Fixtures::colourFrames(QSize(16, 12), 3),
                                   3));
        QVERIFY(Fixtures::writePicture(dir.filePath("after.jpg"), QSize(30, 20), "jpeg"));
        Pic pic;
        pic.load(dir.filePath("anim.gif"));
        QTRY_COMPARE_WITH_TIMEOUT(pic.lastFrameNumber(), 1, 3000);
        pic.load(dir.filePath("after.jpg"));
        QVERIFY(!pic.isAnimated());
        QCOMPARE(pic.movieState(), QMovie::NotRunning);
        QVERIFY(!pic.isSurfaceActive());
        QCOMPARE(pic.lastFrameNumber(), -1);
        QCOMPARE(pic.lastPaintedFrame(), -1);
        QCOMPARE(pic.pictureSize(), QSize(30, 20));
    }

    // The next picture comes while a mouse button holds the animation
    // paused: the paused movie goes with the GIF, so the release resumes
    // nothing and no frame of the old GIF is painted over the new picture.
    void pausedAnimationGoesWithItsPicture_data()
    {
        QTest::addColumn<QString>("next"); // empty: the item is blanked
        QTest::newRow("a still picture") << "after.jpg";
        QTest::newRow("another animation") << "other.gif";
        QTest::newRow("blank") << "";
    }
    void pausedAnimationGoesWithItsPicture()
    {
        QFETCH(QString, next);
        QVERIFY(Fixtures::writeGif(dir.filePath("anim.gif"),
                                   Fixtures::colourFrames(QSize(16, 12), 3),
                                   3));
        QVERIFY(Fixtures::writePicture(dir.filePath("after.jpg"), QSize(30, 20), "jpeg"));
        QVector<QImage> grey(3, QImage(QSize(30, 20), QImage::Format_RGB32));
        for (int i = 0; i < grey.size(); ++i)
            grey[i].fill(QColor(90 + i, 90 + i, 90 + i));
        QVERIFY(Fixtures::writeGif(dir.filePath("other.gif"), grey, 3));

        Pic pic;
        pic.load(dir.filePath("anim.gif"));
        QTRY_COMPARE_WITH_TIMEOUT(pic.lastFrameNumber(), 1, 3000);
        pic.setAnimationRunning(false); // the press
        pic.load(next.isEmpty() ? QString() : dir.filePath(next));
        pic.setAnimationRunning(true); // the release
        QTest::qWait(200);             // several frame delays of either GIF

        const bool animatedNext = next.endsWith(QLatin1String(".gif"));
        QCOMPARE(pic.isAnimated(), animatedNext);
        QCOMPARE(pic.movieState(), animatedNext ? QMovie::Running : QMovie::NotRunning);
        if (!animatedNext)
            QVERIFY(!pic.isSurfaceActive());
        const QImage shown = render(pic);
        if (next == QLatin1String("after.jpg")) {
            Pic alone;
            alone.load(dir.filePath(next));
            QVERIFY2(shown == render(alone), "the still is not painted as it is on its own");
            return;
        }
        for (const QPoint &at : {QPoint(1, 1), QPoint(8, 6), QPoint(14, 10)}) {
            const QRgb pixel = shown.pixel(at);
            // Black when blanked; else one of the grey frames, none of the
            // old GIF's red, green and blue ones.
            const bool grey = qRed(pixel) == qGreen(pixel) && qGreen(pixel) == qBlue(pixel);
            QVERIFY2(next.isEmpty() ? pixel == qRgb(0, 0, 0) : grey && qRed(pixel) > 80,
                     qPrintable(describe(pixel)));
        }
    }

    // Blanking an animation stops it: the item is black, not its frames.
    void emptyPathAfterAnimationIsBlack()
    {
        QVERIFY(Fixtures::writeGif(dir.filePath("anim.gif"),
                                   Fixtures::colourFrames(QSize(16, 12), 3),
                                   3));
        Pic pic;
        pic.load(dir.filePath("anim.gif"));
        QTRY_COMPARE_WITH_TIMEOUT(pic.lastFrameNumber(), 1, 3000);
        pic.load(QString());
        QTest::qWait(100);
        QVERIFY(!pic.isAnimated());
        QCOMPARE(pic.movieState(), QMovie::NotRunning);
        QCOMPARE(pic.pictureSize(), QSize(16, 12));
        const QImage shown = render(pic);
        QCOMPARE(shown.pixel(1, 1), qRgb(0, 0, 0));
        QCOMPARE(shown.pixel(10, 8), qRgb(0, 0, 0));
    }

    void presentOnStoppedSurfaceFails()
    {
        QVERIFY(Fixtures::writePicture(dir.filePath("s.png"), QSize(20, 20), "png"));
        Pic pic;
        pic.load(dir.filePath("s.png"));
        QImage frame(8, 8, QImage::Format_RGB32);
        frame.fill(Qt::red);
        QVERIFY(!pic.present(QVideoFrame(frame)));
        QCOMPARE(pic.error(), QAbstractVideoSurface::StoppedError);
        QVERIFY(pic.supportedPixelFormats(QAbstractVideoBuffer::GLTextureHandle).isEmpty());
    }

    void emptyPathBlanksAndKeepsSize()
    {
        QVERIFY(Fixtures::writePicture(dir.filePath("s.png"), QSize(33, 22), "png"));
        Pic pic;
        pic.load(dir.filePath("s.png"));
        pic.load(QString());
        QCOMPARE(pic.pictureSize(), QSize(33, 22));
        const QImage shown = render(pic);
        QCOMPARE(shown.pixel(1, 1), qRgb(0, 0, 0));
        QCOMPARE(shown.pixel(20, 15), qRgb(0, 0, 0));
    }

    void unreadableGivesEmptyItem_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind");
        QTest::newRow("fifo named gif") << "pipe.gif"
                                        << "fifo";
        QTest::newRow("header bomb") << "bomb.png"
                                     << "bomb";
        QTest::newRow("svg named jpg") << "svg.jpg"
                                       << "svg";
        QTest::newRow("many-scan jpeg") << "scans.jpg"
                                        << "scans";
        QTest::newRow("zero bytes") << "zero.gif"
                                    << "empty";
        QTest::newRow("missing") << "gone.jpg"
                                 << "missing";
    }
    void unreadableGivesEmptyItem()
    {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        const QString path = dir.filePath(name);
        QFile::remove(path);
        QVERIFY(Fixtures::writeHostile(path, kind));

        QVERIFY(Fixtures::writePicture(dir.filePath("before.png"), QSize(20, 10), "png"));
        Pic pic;
        pic.load(dir.filePath("before.png"));
        pic.load(path);
        QVERIFY(pic.picture().isNull());
        QCOMPARE(pic.pictureSize(), QSize(0, 0));
        QVERIFY(pic.boundingRect().isEmpty());
        QVERIFY(!pic.isAnimated());
        render(pic); // paints nothing, and does not crash
    }

    // Playing holds several whole canvases (the decoder's, the movie's
    // frame, the frame on show, the still picture): an animation plays only
    // while all of them fit the pixel budget a still picture has; past it
    // its first frame stays still, and past what decoding that frame takes
    // the file is refused.
    // AVIF sequences and animated JPEG XL play as GIF and WebP do: every
    // frame for the time the file gives it, round and round, paused by a
    // held mouse button and gone with a step to another picture.
    void sequencePlaysWithItsTiming_data()
    {
        QTest::addColumn<QByteArray>("format");
        QTest::newRow("avif") << QByteArray("avif");
        QTest::newRow("jxl") << QByteArray("jxl");
        QTest::newRow("webp") << QByteArray("webp");
    }
    void sequencePlaysWithItsTiming()
    {
        QFETCH(QByteArray, format);
        // Long enough for polling to see every frame, each of its own length.
        const QVector<int> delays {100, 300, 200};
        const QByteArray bytes
                = Fixtures::animationData(format, Fixtures::colourFrames(QSize(16, 12), 3), delays);
        if (bytes.isEmpty())
            QSKIP(qPrintable(Fixtures::encoderFor(format) + " is missing (scripts/setup.sh)"));
        const QString path = dir.filePath(QStringLiteral("seq.") + QString::fromLatin1(format));
        QVERIFY(Fixtures::writeBytes(path, bytes));
        Pic pic;
        pic.load(path);
        QCOMPARE(pic.pictureSize(), QSize(16, 12));
        QVERIFY(pic.isAnimated());
        QCOMPARE(pic.movieState(), QMovie::Running);
        // Each frame in turn, in its colour, held for its own delay (less
        // what decoding it took, which a loaded machine makes long).
        const auto channel = [](QRgb p, int i) {
            return i == 0 ? qRed(p) : i == 1 ? qGreen(p) : qBlue(p);
        };
        for (int frame : {0, 1, 2, 0}) {
            QTRY_COMPARE_WITH_TIMEOUT(pic.lastFrameNumber(), frame, 3000);
            QVERIFY2(pic.frameDelay() <= delays.at(frame)
                             && pic.frameDelay() > delays.at(frame) / 2,
                     qPrintable(QStringLiteral("frame %1 held %2 ms")
                                        .arg(frame)
                                        .arg(pic.frameDelay())));
            const QImage shown = render(pic);
            QVERIFY2(channel(shown.pixel(8, 6), frame) > 180,
                     qPrintable(describe(shown.pixel(8, 6))));
        }
        // A held mouse button pauses on the frame on show; the release goes on.
        pic.setAnimationRunning(false);
        QCOMPARE(pic.movieState(), QMovie::Paused);
        const int held = pic.lastFrameNumber();
        QVERIFY(channel(render(pic).pixel(8, 6), held) > 180);
        pic.setAnimationRunning(true);
        QCOMPARE(pic.movieState(), QMovie::Running);
        QTRY_VERIFY_WITH_TIMEOUT(pic.lastFrameNumber() != held, 3000);
        // A step to another picture stops it.
        QVERIFY(Fixtures::writePicture(dir.filePath("still.png"), QSize(20, 10), "png"));
        pic.load(dir.filePath("still.png"));
        QVERIFY(!pic.isAnimated());
        QCOMPARE(pic.movieState(), QMovie::NotRunning);
    }

    // A later frame the decoder cannot read stops the animation on the last
    // frame read, and says which frame it was; nothing crashes.
    void brokenLaterFrameStops()
    {
        QByteArray webp
                = Fixtures::animationData("webp", Fixtures::colourFrames(QSize(16, 12), 5), {40});
        if (webp.isEmpty())
            QSKIP("img2webp is missing (scripts/setup.sh installs it)");
        // The third frame's lossless bitstream, past its header, inverted.
        int at = -1;
        for (int i = 0; i < 3; ++i)
            at = webp.indexOf("ANMF", at + 1);
        QVERIFY(at > 0);
        const int end = at + 8 + int(qFromLittleEndian<quint32>(webp.constData() + at + 4));
        QCOMPARE(webp.mid(at + 24, 4), QByteArray("VP8L"));
        for (int i = at + 37; i < end && i < webp.size(); ++i)
            webp[i] = char(~webp.at(i));
        const QString path = dir.filePath("broken.webp");
        QVERIFY(Fixtures::writeBytes(path, webp));
        Pic pic;
        QSignalSpy broken(&pic, &Pic::animationBroken);
        pic.load(path);
        QVERIFY(pic.isAnimated());
        QVERIFY(broken.wait(3000));
        QCOMPARE(broken.count(), 1);
        QCOMPARE(broken.first().first().toInt(), 2);
        QCOMPARE(pic.movieState(), QMovie::NotRunning);
        QCOMPARE(pic.lastFrameNumber(), 1);
        const QImage shown = render(pic);
        QVERIFY2(qGreen(shown.pixel(8, 6)) > 200, qPrintable(describe(shown.pixel(8, 6))));
        // Nothing more is tried.
        QVERIFY(!broken.wait(300));
    }

    void animationMemoryWithinTheBudget_data()
    {
        QTest::addColumn<int>("side");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<bool>("plays");
        // Square canvases: the budget over the canvases held, as a side.
        const auto sideFor = [](int canvases) {
            return int(std::sqrt(double(GuardedReader::maxPixels / canvases)));
        };
        QTest::newRow("small canvas: plays") << 256 << true << true;
        QTest::newRow("just past what playing holds: still")
                << sideFor(GuardedReader::canvasesWhilePlaying) + 8 << true << false;
        QTest::newRow("past what its first frame takes: refused")
                << sideFor(GuardedReader::canvasesTwoCopyDecoders) + 8 << false << false;
    }
    void animationMemoryWithinTheBudget()
    {
        QFETCH(int, side);
        QFETCH(bool, shown);
        QFETCH(bool, plays);
        const QByteArray webp = HostileFiles::webpAnimationOnCanvas(quint32(side), 40);
        if (webp.isEmpty())
            QSKIP("img2webp is missing (scripts/setup.sh installs it)");
        const QString path = dir.filePath(QStringLiteral("canvas%1.webp").arg(side));
        QVERIFY(Fixtures::writeBytes(path, webp));
        Pic pic;
        pic.load(path);
        QCOMPARE(pic.pictureSize(), shown ? QSize(side, side) : QSize(0, 0));
        QCOMPARE(pic.isAnimated(), plays);
    }
};

VARNEL_TEST_MAIN(TestPic)
#include "tst_pic.moc"
