#include "testmain.h"

#include "base/backdrop.h"
#include "testfolder.h"
#include "viewharness.h"

using namespace ViewHarness;

// What shows through a transparent picture in the Image View, read back
// from the viewport's pixels.
class TestBackdrop : public QObject
{
    Q_OBJECT

    TestFolder dir;

private slots:
    void init()
    {
        TestHome::reset();
        QVERIFY(dir.renew());
        Backdrop::set(Backdrop::ViewBackground, 0);
    }
    void cleanup() { Backdrop::set(Backdrop::ViewBackground, 0); }

    void behindTransparentPicture_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("flipped");
        QTest::newRow("the view's background: black as ever")
                << int(Backdrop::ViewBackground) << false;
        QTest::newRow("checkerboard") << int(Backdrop::Checkerboard) << false;
        QTest::newRow("checkerboard under a flipped view") << int(Backdrop::Checkerboard) << true;
        QTest::newRow("colour") << int(Backdrop::Colour) << false;
    }
    void behindTransparentPicture()
    {
        QFETCH(int, mode);
        QFETCH(bool, flipped);
        // Left half clear, right half half-opaque red.
        QImage picture(160, 120, QImage::Format_ARGB32);
        picture.fill(Qt::transparent);
        for (int y = 0; y < 120; ++y)
            for (int x = 80; x < 160; ++x)
                picture.setPixel(x, y, qRgba(255, 0, 0, 255));
        QVERIFY(Fixtures::write(dir.filePath("t.png"), picture, "png"));
        MainWindow window;
        QVERIFY(start(window));
        QVERIFY(sizeView(window, QSize(700, 600)));
        window.openFile(dir.filePath("t.png"));
        settle();
        PicScene *picScene = scene(window);
        PicView *picView = view(window);
        picScene->setZoom(QPointF(), 1.0);
        if (flipped)
            picScene->flipView(true);
        Backdrop::set(mode, 0x3366cc);
        settle();
        const QImage shot
                = picView->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        // The picture's clear half on screen, and its top-left corner there.
        const QRect clearHalf = picView->mapFromScene(QRectF(0, 0, 80, 120)).boundingRect();
        const QRect redHalf = picView->mapFromScene(QRectF(80, 0, 80, 120)).boundingRect();
        const QRect whole = picView->mapFromScene(QRectF(0, 0, 160, 120)).boundingRect();
        const QPoint corner = whole.topLeft();
        const auto at
                = [&](int dx, int dy) { return shot.pixel(corner + QPoint(dx, dy)) & 0xffffff; };
        const int x0 = flipped ? 82 : 2;
        const QString seen = QString::number(at(x0, 2), 16) + QLatin1Char(' ')
                             + QString::number(at(x0 + Backdrop::checkSide, 2), 16);
        const QPoint inClear = clearHalf.center();
        switch (mode) {
        case Backdrop::ViewBackground:
            QCOMPARE(shot.pixel(inClear) & 0xffffff, 0u);
            break;
        case Backdrop::Checkerboard: {
            // Squares of checkSide from the picture's top-left corner on
            // screen, light first, whichever way the view is flipped; the
            // clear half starts 80 pixels (five pairs of squares) in when
            // the flip puts it on the right.
            const int light = Backdrop::lightCheck & 0xffffff;
            const int dark = Backdrop::darkCheck & 0xffffff;
            const int step = Backdrop::checkSide;
            const int x = (flipped ? 80 : 0) + 2;
            QVERIFY2(int(at(x, 2)) == light && int(at(x + step, 2)) == dark, qPrintable(seen));
            QCOMPARE(int(at(x, 2 + step)), dark);
            QCOMPARE(int(at(x + step, 2 + step)), light);
            break;
        }
        default:
            QCOMPARE(shot.pixel(inClear) & 0xffffff, 0x3366ccu);
            break;
        }
        // The opaque half is the picture's, and outside the picture the view's black.
        QCOMPARE(shot.pixel(redHalf.center()) & 0xffffff, 0xff0000u);
        QCOMPARE(shot.pixel(corner + QPoint(-3, 10)) & 0xffffff, 0u);
    }
};

VARNEL_TEST_MAIN(TestBackdrop)
#include "tst_backdrop.moc"
