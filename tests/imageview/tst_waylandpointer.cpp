#include "testmain.h"

#include "base/settingskeys.h"
#include "fixtures.h"
#include "imageview/cropper.h"
#include "imageview/toolids.h"
#include "input.h"
#include "testfolder.h"
#include "viewharness.h"

#include <QGuiApplication>

using namespace ViewHarness;

namespace {
// What the platform printed while a test ran.
QStringList printed;

void keep(QtMsgType, const QMessageLogContext &context, const QString &message)
{
    printed << QStringLiteral("%1: %2").arg(QLatin1String(context.category), message);
}
} // namespace

// On Wayland a program may not move the pointer: the Crop tool's press
// outside the picture is pulled to its edge as anywhere, and the pointer
// stays with the user without a warning from the platform. The view's own
// pointer mover is used here, not a test's.
class TestWaylandPointer : public QObject
{
    Q_OBJECT

    TestFolder dir;

private slots:
    void initTestCase()
    {
        QVERIFY2(QGuiApplication::platformName().startsWith(QLatin1String("wayland")),
                 qPrintable(QGuiApplication::platformName()));
        QVERIFY(!PicView::canMovePointer());
        QVERIFY(!PicView::canActivateWindows());
    }
    void init() { TestHome::reset(); }

    void pressOutsideThePictureMovesNoPointer_data()
    {
        QTest::addColumn<QPointF>("press"); // scene point outside the 400 x 300 picture
        QTest::addColumn<QRectF>("drawn");
        QTest::newRow("left of the picture") << QPointF(-60, 100) << QRectF(0, 100, 150, 100);
        QTest::newRow("below and right of it") << QPointF(450, 350) << QRectF(150, 200, 250, 100);
    }
    void pressOutsideThePictureMovesNoPointer()
    {
        QFETCH(QPointF, press);
        QFETCH(QRectF, drawn);
        Keys::HintCropTool.write(false);
        MainWindow window;
        QVERIFY(showPicture(window, dir.filePath("p.png"), QSize(400, 300), QSize(600, 500)));
        scene(window)->zoomBy(ZoomKind::ActualSize);
        settle();
        scene(window)->setTool(ToolId::Crop);
        PicView *picView = view(window);
        QWidget *port = picView->viewport();
        const QPoint from = picView->mapFromScene(press);
        const QPoint to = picView->mapFromScene(QPointF(150, 200));

        printed.clear();
        const QtMessageHandler previous = qInstallMessageHandler(keep);
        Input::move(port, from);
        Input::press(port, from);
        Input::move(port, (from + to) / 2, Qt::LeftButton);
        Input::move(port, to, Qt::LeftButton);
        Input::release(port, to);
        QCoreApplication::processEvents();
        qInstallMessageHandler(previous);

        QVERIFY2(printed.isEmpty(), qPrintable(printed.join(QLatin1String(" | "))));
        QCOMPARE(scene(window)->cropRect(), drawn);
    }
};

VARNEL_TEST_MAIN(TestWaylandPointer)
#include "tst_waylandpointer.moc"
