#include "testmain.h"

#include "browser/folderlist.h"
#include "decode/picturedecoder.h"
#include "fixtures.h"
#include "imageview/cropper.h"
#include "imageview/pic.h"
#include "imageview/toolids.h"
#include "testfolder.h"
#include "viewharness.h"

#include <QScrollBar>
#include <QSignalSpy>

#include <cmath>
#include <memory>

using namespace ViewHarness;

namespace {

// Where the view stands: what a jump between the first decode and the whole
// one would change.
struct Geometry
{
    QTransform transform;
    QPoint scroll;
    QRectF sceneRect;
    QRectF item;
    QPointF itemPos;
    double itemRotation = 0;
    QPointF ratios;

    bool operator==(const Geometry &o) const
    {
        return transform == o.transform && scroll == o.scroll && sceneRect == o.sceneRect
               && item == o.item && itemPos == o.itemPos && itemRotation == o.itemRotation
               && ratios == o.ratios;
    }
};

Geometry geometryOf(MainWindow &window)
{
    PicView *picView = view(window);
    Pic *pic = scene(window)->picture();
    return {picView->transform(),
            QPoint(picView->horizontalScrollBar()->value(), picView->verticalScrollBar()->value()),
            scene(window)->sceneRect(),
            pic->boundingRect(),
            pic->pos(),
            pic->rotation(),
            picView->zoomRatios()};
}

QString describe(const Geometry &g)
{
    return QStringLiteral("m11 %1 m22 %2 scroll (%3, %4) scene %5 item %6 at %7 turned %8 "
                          "ratios %9")
            .arg(g.transform.m11(), 0, 'g', 12)
            .arg(g.transform.m22(), 0, 'g', 12)
            .arg(g.scroll.x())
            .arg(g.scroll.y())
            .arg(ViewHarness::describe(g.sceneRect),
                 ViewHarness::describe(g.item),
                 ViewHarness::describe(g.itemPos))
            .arg(g.itemRotation)
            .arg(ViewHarness::describe(g.ratios));
}

QImage screen(MainWindow &window)
{
    return view(window)->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The first pixel where a and b differ, or an empty text.
QString firstDifference(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return QStringLiteral("sizes %1x%2 and %3x%4")
                .arg(a.width())
                .arg(a.height())
                .arg(b.width())
                .arg(b.height());
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (a.pixel(x, y) != b.pixel(x, y))
                return QStringLiteral("(%1, %2): %3 against %4")
                        .arg(x)
                        .arg(y)
                        .arg(a.pixel(x, y), 8, 16, QLatin1Char('0'))
                        .arg(b.pixel(x, y), 8, 16, QLatin1Char('0'));
        }
    }
    return QString();
}

// Mean absolute difference per channel, 0..255.
double meanDifference(const QImage &a, const QImage &b)
{
    if (a.size() != b.size() || a.isNull())
        return 255;
    double sum = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q))
                   + std::abs(qBlue(p) - qBlue(q));
        }
    }
    return sum / (3.0 * a.width() * a.height());
}

} // namespace

// The image view shows a JPEG that is shown small first from a reduced
// decode, then from the whole picture decoded in the background: the
// geometry never changes between the two, and once the whole picture is in,
// the screen is the very screen the whole decode alone gives.
class TestStagedDecode : public QObject
{
    Q_OBJECT

    TestFolder dir;

    bool jpeg(const QString &name,
              const QSize &size,
              const QColor &from = Qt::red,
              const QColor &to = Qt::blue)
    {
        return Fixtures::write(dir.filePath(name), Fixtures::gradient(size, from, to), "jpeg");
    }

    // The window shown with a 600 x 400 view, as every case here wants it.
    static bool shown(MainWindow &window)
    {
        return start(window) && sizeView(window, QSize(600, 400));
    }

    static bool waitComplete(Pic *pic)
    {
        if (!pic->isReduced())
            return true;
        QSignalSpy complete(pic, &Pic::pictureComplete);
        return complete.wait(10000) || !pic->isReduced();
    }

private slots:
    void init()
    {
        TestHome::reset();
        QVERIFY(dir.renew());
        PictureDecoder::setStaged(true);
        PictureDecoder::setPrefetching(false);
    }
    void cleanup()
    {
        PictureDecoder::setStaged(true);
        PictureDecoder::setPrefetching(true);
    }

    void wholeDecodeLeavesTodaysScreen_data()
    {
        QTest::addColumn<int>("orientation"); // EXIF orientation, 0: none
        QTest::addColumn<double>("rotation");
        QTest::addColumn<bool>("mirrored");
        QTest::addColumn<int>("zoomIns");
        QTest::addColumn<QRectF>("crop");
        QTest::newRow("fitted") << 0 << 0.0 << false << 0 << QRectF();
        QTest::newRow("zoomed in twice") << 0 << 0.0 << false << 2 << QRectF();
        QTest::newRow("turned 90, mirrored") << 0 << 90.0 << true << 0 << QRectF();
        QTest::newRow("turned 33, zoomed in") << 0 << 33.0 << false << 1 << QRectF();
        QTest::newRow("cropped") << 0 << 0.0 << false << 0 << QRectF(300, 200, 1200, 800);
        QTest::newRow("EXIF orientation 6 (stored on its side)")
                << 6 << 0.0 << false << 0 << QRectF();
        QTest::newRow("EXIF orientation 3, zoomed in") << 3 << 0.0 << false << 1 << QRectF();
    }
    void wholeDecodeLeavesTodaysScreen()
    {
        QFETCH(int, orientation);
        QFETCH(double, rotation);
        QFETCH(bool, mirrored);
        QFETCH(int, zoomIns);
        QFETCH(QRectF, crop);
        const QSize stored(2400, 1600);
        if (orientation)
            QVERIFY(Fixtures::writeJpegWithOrientation(dir.filePath("a.jpg"), stored, orientation));
        else
            QVERIFY(jpeg("a.jpg", stored));
        QVERIFY(jpeg("b.jpg", QSize(64, 48)));

        MainWindow window;
        QVERIFY(shown(window));
        PicScene *picScene = scene(window);
        Pic *pic = picScene->picture();

        // The view is set up on the picture, then left and come back to.
        window.openFile(dir.filePath("a.jpg"));
        QVERIFY(waitComplete(pic));
        for (int i = 0; i < zoomIns; ++i)
            picScene->zoomBy(ZoomKind::In);
        if (rotation != 0)
            picScene->setRotation(rotation, true);
        if (mirrored)
            picScene->flipView(true);
        if (!crop.isEmpty())
            picScene->setCrop(crop);
        settle();
        picScene->navigate(NavCode::Next);
        settle();
        picScene->navigate(NavCode::Previous);
        QVERIFY2(pic->isReduced(), "the picture was not shown from a reduced decode first");
        const QSize whole = orientation >= 5 ? stored.transposed() : stored;
        QCOMPARE(pic->boundingRect().size(), QSizeF(whole));
        QVERIFY(pic->picture().width() < whole.width());
        const Geometry reduced = geometryOf(window);
        const QImage first = screen(window);

        QVERIFY(waitComplete(pic));
        settle();
        QCOMPARE(pic->picture().size(), whole);
        const Geometry complete = geometryOf(window);
        const QImage staged = screen(window);
        QVERIFY2(complete == reduced,
                 qPrintable(QStringLiteral("first %1\nwhole %2")
                                    .arg(describe(reduced), describe(complete))));
        // The first screen is the same picture, only less sharp.
        const double jump = meanDifference(first, staged);
        QVERIFY2(jump < 4, qPrintable(QStringLiteral("mean difference %1").arg(jump)));

        // Today's path: the whole picture decoded at once, the state applied.
        PictureDecoder::setStaged(false);
        pic->load(picScene->currentFilePath());
        picScene->showState();
        settle();
        const Geometry today = geometryOf(window);
        QVERIFY2(today == complete,
                 qPrintable(QStringLiteral("today %1\nstaged %2")
                                    .arg(describe(today), describe(complete))));
        const QString wrong = firstDifference(screen(window), staged);
        QVERIFY2(wrong.isEmpty(), qPrintable(QStringLiteral("screens differ at %1").arg(wrong)));
    }

    // Zooming in before the whole picture arrives: the geometry is the whole
    // picture's all along, and stays when it arrives.
    void zoomBeforeWholeArrives()
    {
        QVERIFY(jpeg("a.jpg", QSize(2400, 1600)));
        MainWindow window;
        QVERIFY(shown(window));
        PicScene *picScene = scene(window);
        window.openFile(dir.filePath("a.jpg"));
        // No event has run since: the whole decode cannot have been taken.
        QVERIFY(picScene->picture()->isReduced());
        const double fitted = scaleOf(view(window));
        picScene->zoomBy(ZoomKind::In);
        picScene->zoomBy(ZoomKind::In);
        QVERIFY(picScene->picture()->isReduced());
        QVERIFY(near(scaleOf(view(window)), fitted * 1.44, 1e-12));
        settle(); // the scroll bars come
        const Geometry zoomed = geometryOf(window);
        QCOMPARE(zoomed.item, QRectF(0, 0, 2400, 1600));
        QVERIFY(waitComplete(picScene->picture()));
        settle();
        const Geometry after = geometryOf(window);
        QVERIFY2(after == zoomed,
                 qPrintable(QStringLiteral("zoomed %1\nafter %2")
                                    .arg(describe(zoomed), describe(after))));
    }

    // Shown at half its size or more, a picture is decoded whole at once.
    void largeShownPictureIsDecodedWhole()
    {
        QVERIFY(jpeg("a.jpg", QSize(900, 600)));
        MainWindow window;
        QVERIFY(shown(window));
        window.openFile(dir.filePath("a.jpg"));
        QVERIFY(!scene(window)->picture()->isReduced());
        QCOMPARE(scene(window)->picture()->picture().size(), QSize(900, 600));
    }

    // The neighbour in the direction of travel is read ahead, one at a
    // time: a step to it shows the whole picture at once; a change of
    // direction or of folder drops it.
    void neighbourIsPrefetched()
    {
        PictureDecoder::setPrefetching(true);
        PictureDecoder &decoder = PictureDecoder::instance();
        const QColor colours[] = {Qt::red, Qt::green, Qt::blue, Qt::yellow};
        for (int i = 0; i < 4; ++i)
            QVERIFY(jpeg(QStringLiteral("p%1.jpg").arg(i),
                         QSize(2400, 1600),
                         colours[i],
                         Qt::black));
        QDir(dir.path()).mkdir(QStringLiteral("other"));
        QVERIFY(jpeg("other/q.jpg", QSize(2400, 1600)));

        MainWindow window;
        QVERIFY(shown(window));
        PicScene *picScene = scene(window);
        Pic *pic = picScene->picture();
        const auto entry = [&](int i) {
            return FolderList::currentFolderList()->entryPath(QStringLiteral("p%1.jpg").arg(i));
        };

        window.openFile(dir.filePath("p0.jpg"));
        QVERIFY(pic->isReduced());
        QVERIFY(!decoder.isPrefetched(entry(1))); // only once the picture on show is whole
        QVERIFY(waitComplete(pic));
        QTRY_VERIFY(decoder.isPrefetched(entry(1)));
        QVERIFY(decoder.jobCount() <= 1);

        for (int i = 1; i <= 2; ++i) {
            picScene->navigate(NavCode::Next);
            QVERIFY2(!pic->isReduced(),
                     qPrintable(QStringLiteral("step %1 was decoded again").arg(i)));
            QCOMPARE(pic->picture().size(), QSize(2400, 1600));
            QTRY_VERIFY(decoder.isPrefetched(entry(i + 1)));
            QVERIFY(decoder.jobCount() <= 2);
        }

        // Back: the picture read ahead (p3) goes; p1, not read ahead, comes
        // reduced first, then p0 is read ahead.
        picScene->navigate(NavCode::Previous);
        QVERIFY(!decoder.isPrefetched(entry(3)));
        QVERIFY(pic->isReduced());
        QVERIFY(waitComplete(pic));
        QTRY_VERIFY(decoder.isPrefetched(entry(0)));
        QVERIFY(decoder.jobCount() <= 1);

        // Another folder: nothing of this one is kept.
        const QString first = entry(0);
        window.openFile(dir.filePath("other/q.jpg"));
        QVERIFY(!decoder.isPrefetched(first));
        QVERIFY(waitComplete(pic));
        QCOMPARE(decoder.jobCount(), 0); // q.jpg has no neighbour
    }

    // A picture read ahead and then rewritten on disk is read again.
    void changedFileIsReadAgain()
    {
        PictureDecoder::setPrefetching(true);
        QVERIFY(jpeg("p0.jpg", QSize(2400, 1600)));
        QVERIFY(jpeg("p1.jpg", QSize(2400, 1600), Qt::blue, Qt::blue));
        MainWindow window;
        QVERIFY(shown(window));
        PicScene *picScene = scene(window);
        window.openFile(dir.filePath("p0.jpg"));
        QVERIFY(waitComplete(picScene->picture()));
        const QString next = FolderList::currentFolderList()->entryPath(QStringLiteral("p1.jpg"));
        QTRY_VERIFY(PictureDecoder::instance().isPrefetched(next));
        // Rewritten with another size and colour (and, for the stamp, time).
        QVERIFY(QFile::remove(dir.filePath("p1.jpg")));
        QVERIFY(jpeg("p1.jpg", QSize(1800, 1500), Qt::green, Qt::green));

        picScene->navigate(NavCode::Next);
        QVERIFY(waitComplete(picScene->picture()));
        QCOMPARE(picScene->picture()->boundingRect(), QRectF(0, 0, 1800, 1500));
        const QImage shown = picScene->picture()->picture().toImage();
        const QRgb middle = shown.pixel(shown.width() / 2, shown.height() / 2);
        QVERIFY2(qGreen(middle) > 200 && qBlue(middle) < 60,
                 qPrintable(QString::number(middle, 16)));
    }

    // What needs every pixel waits for them.
    void completeNowTakesTheWholePicture()
    {
        QVERIFY(jpeg("a.jpg", QSize(2400, 1600)));
        MainWindow window;
        QVERIFY(shown(window));
        window.openFile(dir.filePath("a.jpg"));
        Pic *pic = scene(window)->picture();
        QVERIFY(pic->isReduced());
        pic->completeNow();
        QVERIFY(!pic->isReduced());
        QCOMPARE(pic->picture().size(), QSize(2400, 1600));
    }
};

VARNEL_TEST_MAIN(TestStagedDecode)
#include "tst_stageddecode.moc"
