#include "testmain.h"

#include "base/appglobals.h"
#include "base/settingskeys.h"
#include "imageview/cropper.h"
#include "imageview/pic.h"
#include "imageview/toolids.h"
#include "input.h"
#include "testfolder.h"
#include "viewharness.h"

#include <QScrollBar>
#include <QUndoStack>

using namespace ViewHarness;

// The navigator: when it shows and hides, what it draws and marks, dragging
// it, and the corner it takes beside the crop handles.
namespace {
QString rgb(QRgb c)
{
    return QStringLiteral("(%1, %2, %3)").arg(qRed(c)).arg(qGreen(c)).arg(qBlue(c));
}

bool close(QRgb a, QRgb b, int tolerance = 8)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance
           && std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}
} // namespace

class TestNavigator : public QObject
{
    Q_OBJECT

    TestFolder dir;

    // A solid green picture of size shown in a 700 x 600 view.
    bool open(MainWindow &window, const QSize &size)
    {
        QImage green(size, QImage::Format_RGB32);
        green.fill(QColor(0, 255, 0));
        if (!Fixtures::write(dir.filePath("g.png"), green, "png") || !start(window)
            || !sizeView(window, QSize(700, 600)))
            return false;
        window.openFile(dir.filePath("g.png"));
        settle();
        return window.view() == ViewId::Image;
    }

    QImage grabPort(PicView *view)
    {
        return view->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }

private slots:
    void init()
    {
        TestHome::reset();
        QVERIFY(dir.renew());
    }

    void showsOnlyWhileLarger()
    {
        MainWindow window;
        QVERIFY(open(window, QSize(2000, 1500)));
        PicView *picView = view(window);
        PicScene *picScene = scene(window);
        // Fitted: nothing runs past the view.
        QVERIFY(!picView->isNavigatorShown());
        picScene->zoomBy(ZoomKind::ActualSize);
        settle();
        QVERIFY(picView->isNavigatorShown());
        // It hides by itself once the view rests.
        QTRY_VERIFY_WITH_TIMEOUT(!picView->isNavigatorShown(), 5000);
        // A scroll brings it back; fitting again hides it at once.
        picView->horizontalScrollBar()->setValue(picView->horizontalScrollBar()->value() + 30);
        QVERIFY(picView->isNavigatorShown());
        picScene->zoomBy(ZoomKind::Fit);
        settle();
        QVERIFY(!picView->isNavigatorShown());
    }

    void preferenceOff()
    {
        Keys::ShowNavigator.write(false);
        MainWindow window;
        QVERIFY(open(window, QSize(2000, 1500)));
        PicView *picView = view(window);
        scene(window)->zoomBy(ZoomKind::ActualSize);
        settle();
        QVERIFY(!picView->isNavigatorShown());
        Keys::ShowNavigator.write(true);
        picView->loadPrefs();
        picView->horizontalScrollBar()->setValue(10);
        QVERIFY(picView->isNavigatorShown());
    }

    void drawsTheMarkedPart()
    {
        MainWindow window;
        QVERIFY(open(window, QSize(2000, 1500)));
        PicView *picView = view(window);
        scene(window)->setZoom(QPointF(), 1.0);
        settle();
        picView->horizontalScrollBar()->setValue(0);
        picView->verticalScrollBar()->setValue(0);
        settle();
        QVERIFY(picView->isNavigatorShown());
        const QRect frame = picView->navigator().frame();
        const QRectF part = picView->navigator().marked();
        QVERIFY(!frame.isEmpty());
        // The overview keeps the picture's proportions, in the bottom-right corner.
        QVERIFY2(std::abs(frame.width() / double(frame.height()) - 4.0 / 3) < 0.02,
                 qPrintable(describe(QRectF(frame))));
        const QSize port = picView->viewport()->size();
        QCOMPARE(frame.right(), port.width() - 1 - Navigator::margin);
        QCOMPARE(frame.bottom(), port.height() - 1 - Navigator::margin);
        // The part marked is the share of the picture the view shows, from
        // its top-left corner.
        const double k = frame.width() / 2000.0;
        QVERIFY2(std::abs(part.left() - frame.left()) < 1 && std::abs(part.top() - frame.top()) < 1,
                 qPrintable(describe(part)));
        QVERIFY2(std::abs(part.width() - port.width() * k) < 1.5
                         && std::abs(part.height() - port.height() * k) < 1.5,
                 qPrintable(describe(part) + QStringLiteral(" in ") + describe(QRectF(frame))));

        const QImage shot = grabPort(picView);
        const QRect marked = part.toAlignedRect();
        // Inside the part: the picture's green; outside it: the green dimmed;
        // on the part's edge the light frame.
        const QPoint inside = marked.center();
        const QPoint outside(frame.right() - 3, frame.bottom() - 3);
        const QPoint edge(marked.right(), marked.center().y());
        QVERIFY2(close(shot.pixel(inside), qRgb(0, 255, 0)), qPrintable(rgb(shot.pixel(inside))));
        QVERIFY2(close(shot.pixel(outside), qRgb(0, 127, 0), 12),
                 qPrintable(rgb(shot.pixel(outside))));
        QVERIFY2(close(shot.pixel(edge), qRgb(255, 255, 255)), qPrintable(rgb(shot.pixel(edge))));
        // Beyond the frame: the picture itself, untouched.
        const QPoint beyond(frame.left() - 4, frame.top() - 4);
        QVERIFY2(close(shot.pixel(beyond), qRgb(0, 255, 0), 0),
                 qPrintable(rgb(shot.pixel(beyond))));
    }

    void drag()
    {
        MainWindow window;
        QVERIFY(open(window, QSize(2000, 1500)));
        PicView *picView = view(window);
        PicScene *picScene = scene(window);
        // The Zoom tool current: a drag on the navigator zooms nothing.
        picScene->setTool(ToolId::Zoom);
        picScene->setZoom(QPointF(), 1.0);
        settle();
        picView->horizontalScrollBar()->setValue(1);
        QVERIFY(picView->isNavigatorShown());
        const QRect frame = picView->navigator().frame();
        const double scale = scaleOf(picView);
        QWidget *port = picView->viewport();
        const QPoint at(frame.left() + frame.width() / 2, frame.top() + frame.height() / 2);
        Input::press(port, at);
        // The view centres on the overview's point: the picture's middle.
        const QPointF centre = picView->exactCenter();
        QVERIFY2(std::abs(centre.x() - 1000) < 2000.0 / frame.width() + 1
                         && std::abs(centre.y() - 750) < 1500.0 / frame.height() + 1,
                 qPrintable(describe(centre)));
        const QPoint later = at + QPoint(-frame.width() / 4, -frame.height() / 4);
        Input::move(port, later, Qt::LeftButton);
        const QPointF moved = picView->exactCenter();
        QVERIFY2(std::abs(moved.x() - 500) < 2000.0 / frame.width() + 1
                         && std::abs(moved.y() - 375) < 1500.0 / frame.height() + 1,
                 qPrintable(describe(moved)));
        Input::release(port, later);
        QCOMPARE(scaleOf(picView), scale);
        QCOMPARE(AppGlobals::undoStack->count(), 0);
        // The view rests: it hides after the delay.
        QTRY_VERIFY_WITH_TIMEOUT(!picView->isNavigatorShown(), 5000);
    }

    void keepsClearOfCropHandles_data()
    {
        // A crop rectangle in picture pixels at Actual Size, the view at the
        // picture's top-left corner.
        QTest::addColumn<QRectF>("crop");
        QTest::addColumn<int>(
                "corner"); // 0 bottom-right, 1 top-right, 2 top-left, 3 bottom-left, -1 none
        QTest::newRow("handles far from the corners") << QRectF(250, 200, 200, 150) << 0;
        QTest::newRow("bottom-right handle in the bottom-right corner")
                << QRectF(300, 200, 340, 340) << 1;
        QTest::newRow("right side handles in both right corners") << QRectF(200, 20, 440, 540) << 2;
        QTest::newRow("a rectangle over the whole view: every corner has a handle")
                << QRectF(20, 20, 640, 540) << -1;
    }
    void keepsClearOfCropHandles()
    {
        QFETCH(QRectF, crop);
        QFETCH(int, corner);
        MainWindow window;
        QVERIFY(open(window, QSize(2000, 1500)));
        PicView *picView = view(window);
        PicScene *picScene = scene(window);
        picScene->setZoom(QPointF(), 1.0);
        settle();
        picView->horizontalScrollBar()->setValue(0);
        picView->verticalScrollBar()->setValue(0);
        picScene->setTool(ToolId::Crop);
        picScene->crop()->setCrop(crop, picScene->picture());
        picView->horizontalScrollBar()->setValue(1);
        picView->horizontalScrollBar()->setValue(0);
        settle();
        QVERIFY(picView->isNavigatorShown());
        const QRect frame = picView->navigator().frame();
        const QRect port = picView->viewport()->rect();
        int got = -1;
        if (!frame.isEmpty()) {
            const bool right = frame.right() > port.width() / 2;
            const bool bottom = frame.bottom() > port.height() / 2;
            got = right ? (bottom ? 0 : 1) : (bottom ? 3 : 2);
        }
        QCOMPARE(got, corner);
        // Whatever it takes, no handle is under it.
        for (int i = 0; i < Cropper::handleCount; ++i) {
            const QRect handle
                    = picView->mapFromScene(picScene->crop()->handleRect(i)).boundingRect();
            QVERIFY2(!frame.intersects(handle), qPrintable(QString::number(i)));
        }
        // And nothing of it is drawn where there is no room.
        if (corner < 0) {
            const QImage shot = grabPort(picView);
            QCOMPARE(picView->navigator().frame(), QRect());
            Q_UNUSED(shot)
        }
    }
};

VARNEL_TEST_MAIN(TestNavigator)
#include "tst_navigator.moc"
