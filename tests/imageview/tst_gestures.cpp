/*
 * Plays touch sequences and native gesture events into a live MainWindow and compares the
 * resulting scale, rotation, shown picture and undo stack with values worked out by hand. A test
 * makes its own window, brings it to a known start through open(), sends its events and then reads
 * the state back through the ViewHarness helpers. The touch device is made once before the tests
 * and shared by them, while the picture folder is renewed before each test and data row. The order
 * of events matters: fingers are pressed, moved and lifted, and touchpad zooms and turns are
 * framed by a begin and an end event.
 */
#include "testmain.h"

#include "base/appglobals.h"
#include "imageview/toolids.h"
#include "testfolder.h"
#include "viewharness.h"

#include <QNativeGestureEvent>
#include <QScrollBar>
#include <QTouchDevice>
#include <QUndoStack>

#include <cmath>

using namespace ViewHarness;

// Touch-screen and touchpad gestures on the Image View: Qt's synthesized
// touch events on the viewport and the window system's native gestures
// sent to the view, each checked for what it does to the view and for the
// undo step it leaves.
namespace {
// Angle 0 lies to the right of the centre and 90 below it: with centre (350, 300) and radius 150
// they give (500, 300) and (350, 450).
QPointF onCircle(const QPointF &centre, double radius, double degrees)
{
    // Screen angles: y runs down, so growing degrees turn clockwise.
    const double r = degrees * M_PI / 180;
    return centre + QPointF(std::cos(r), std::sin(r)) * radius;
}

// Fifteen significant digits, because the checks allow differences as small as 1e-9, which the
// default six digits would hide in a failure message.
QString number(double v)
{
    return QString::number(v, 'g', 15);
}
} // namespace

// Qt Test runs only the private slots, and feeds a slot the rows of the slot with the same name
// plus _data. The helpers above them are plain members, so they return a bool or nothing and leave
// the checking to their callers.
class TestGestures : public QObject
{
    Q_OBJECT

    TestFolder dir;
    // Null until initTestCase() has run. The native gesture events name it as their device too.
    QTouchDevice *screen = nullptr;

    // A 400 x 300 picture fitted at 125 % into a 700 x 600 view, the Move tool current.
    bool open(MainWindow &window)
    {
        // The neighbours of b.png in name order, which the swipe tests step to. They are written
        // before b.png is shown, so they are already in the folder by then.
        if (!Fixtures::writePicture(dir.filePath("a.png"), QSize(400, 300), "png")
            || !Fixtures::writePicture(dir.filePath("c.png"), QSize(400, 300), "png"))
            return false;
        if (!showPicture(window, dir.filePath("b.png"), QSize(400, 300), QSize(700, 600)))
            return false;
        settle();
        // Choosing the current tool again would swap to the previous one.
        if (ToolId::current != ToolId::Move)
            scene(window)->setTool(ToolId::Move);
        // The empty undo stack is part of the start state: the tests compare absolute counts and
        // read text(0), so a step left over from opening would spoil them.
        return ToolId::current == ToolId::Move && AppGlobals::undoStack
               && AppGlobals::undoStack->count() == 0;
    }

    // Two fingers from a0, b0 to a1, b1 in steps, then lifted.
    void twoFingers(QWidget *port,
                    const QPointF &a0,
                    const QPointF &b0,
                    const QPointF &a1,
                    const QPointF &b1,
                    int steps = 4)
    {
        // A touchEvent() sequence is sent when the temporary dies at the end of the statement, so
        // chaining both fingers puts them into one event. Two statements would make two events.
        QTest::touchEvent(port, screen).press(0, a0.toPoint(), port).press(1, b0.toPoint(), port);
        for (int i = 1; i <= steps; ++i) {
            // Runs from 1/steps up to exactly 1, so the last move lands on a1 and b1. With four
            // steps, x from 300 to 250 goes through 287.5, 275 and 262.5 to 250, each rounded to a
            // whole pixel.
            const double t = double(i) / steps;
            QTest::touchEvent(port, screen)
                    .move(0, (a0 + (a1 - a0) * t).toPoint(), port)
                    .move(1, (b0 + (b1 - b0) * t).toPoint(), port);
        }
        // The fingers lift where the last move left them, so the release adds no movement of its
        // own.
        QTest::touchEvent(port, screen)
                .release(0, a1.toPoint(), port)
                .release(1, b1.toPoint(), port);
    }

    // The position is in the view's coordinates, not the viewport's; the window and global
    // positions are derived from it. What value means depends on the type: a change of scale,
    // degrees of turn, or the direction of a swipe. The event is delivered synchronously, so its
    // effect can be checked right after the call.
    void sendNative(PicView *view, Qt::NativeGestureType type, const QPointF &pos, double value)
    {
        QNativeGestureEvent event(type,
                                  screen,
                                  pos,
                                  view->mapTo(view->window(), pos.toPoint()),
                                  view->mapToGlobal(pos.toPoint()),
                                  value,
                                  1,
                                  0);
        QCoreApplication::sendEvent(view, &event);
    }

private slots:
    void initTestCase() { screen = QTest::createTouchDevice(QTouchDevice::TouchScreen); }

    // Runs before each data row as well as before each test, so a row can't see what the previous
    // one left in the folder. If the check fails, Qt Test skips the test function.
    void init()
    {
        TestHome::reset();
        QVERIFY(dir.renew());
    }

    void pinch_data()
    {
        // Finger positions in the viewport, at the start and the end.
        QTest::addColumn<QPointF>("a0");
        QTest::addColumn<QPointF>("b0");
        QTest::addColumn<QPointF>("a1");
        QTest::addColumn<QPointF>("b1");
        // The fingers' distance at the end divided by that at the start: 100 to 200 pixels gives
        // 2.
        QTest::addColumn<double>("factor");
        QTest::newRow("apart to twice the distance about the middle")
                << QPointF(300, 300) << QPointF(400, 300) << QPointF(250, 300) << QPointF(450, 300)
                << 2.0;
        QTest::newRow("together to half the distance")
                << QPointF(250, 300) << QPointF(450, 300) << QPointF(300, 300) << QPointF(400, 300)
                << 0.5;
        // Both pairs are centred on (250, 300), left of the middle of the view, so a zoom about
        // the view's middle would not pass for one about the fingers.
        QTest::newRow("apart off the middle: the point under the fingers stays")
                << QPointF(220, 300) << QPointF(280, 300) << QPointF(190, 300) << QPointF(310, 300)
                << 2.0;
        // The distance grows from 40 to 80 while the centre goes from (320, 300) to (400, 260), so
        // zoom and shift are checked together.
        QTest::newRow("apart while the fingers travel: the point follows them")
                << QPointF(300, 300) << QPointF(340, 300) << QPointF(360, 260) << QPointF(440, 260)
                << 2.0;
    }
    void pinch()
    {
        QFETCH(QPointF, a0);
        QFETCH(QPointF, b0);
        QFETCH(QPointF, a1);
        QFETCH(QPointF, b1);
        QFETCH(double, factor);
        MainWindow window;
        QVERIFY(open(window));
        PicView *picView = view(window);
        QWidget *port = picView->viewport();
        const double before = scaleOf(picView);
        const QPointF startCentre = (a0 + b0) / 2;
        const QPointF endCentre = (a1 + b1) / 2;
        // The scene point under the fingers, taken before the gesture changes the transform.
        // Mapping it forward again afterwards shows where that point has gone.
        const QPointF grabbed = picView->viewportTransform().inverted().map(startCentre);

        twoFingers(port, a0, b0, a1, b1);
        QVERIFY2(near(scaleOf(picView) / before, factor, 1e-9),
                 qPrintable(number(scaleOf(picView) / before)));
        // Wherever the picture has room to move, the point grabbed is under
        // the fingers' centre: to the whole pixels the bars scroll by, and
        // the half bar by which the scroll bars that came shifted the
        // viewport's middle.
        if (factor > 1) {
            // Doubling takes the picture from 500 x 375 to 1000 x 750, more than the 700 x 600
            // view, so it can scroll. Halved, it fits entirely and has no room to follow the
            // fingers, so that row checks the scale alone.
            const QPointF now = picView->viewportTransform().map(grabbed);
            const double slack = 1.5 + picView->verticalScrollBar()->sizeHint().width() / 2.0;
            QVERIFY2(std::abs(now.x() - endCentre.x()) <= slack
                             && std::abs(now.y() - endCentre.y()) <= slack,
                     qPrintable(describe(now) + QStringLiteral(" for ") + describe(endCentre)));
        }
        // No turn below the threshold; one "Zoom" step, recorded like a drag's.
        QCOMPARE(scene(window)->rotation(), 0.0);
        // The gesture arrived as four moves, yet it must leave a single step.
        QCOMPARE(AppGlobals::undoStack->count(), 1);
        QCOMPARE(AppGlobals::undoStack->text(0), QStringLiteral("Zoom"));
        const PicState *state = shownState(scene(window));
        QVERIFY(near(state->zoomx, picView->zoomRatios().x(), 1e-12));
        // Undoing once has to bring back the scale from before the first move, not the one before
        // the last move.
        AppGlobals::undoStack->undo();
        QVERIFY2(near(scaleOf(picView), before, 1e-9), qPrintable(number(scaleOf(picView))));
    }

    // One finger lifted and put down again: a second gesture, a second step.
    void pinchAgainWithoutLiftingBoth()
    {
        MainWindow window;
        QVERIFY(open(window));
        PicView *picView = view(window);
        QWidget *port = picView->viewport();
        const double before = scaleOf(picView);
        QTest::touchEvent(port, screen)
                .press(0, QPoint(300, 300), port)
                .press(1, QPoint(400, 300), port);
        QTest::touchEvent(port, screen)
                .move(0, QPoint(250, 300), port)
                .move(1, QPoint(450, 300), port);
        // Finger 0 is sent along at its old place, so it stays down and the touch sequence goes on
        // with one finger.
        QTest::touchEvent(port, screen)
                .move(0, QPoint(250, 300), port)
                .release(1, QPoint(450, 300), port);
        // Lifting one of the two fingers is enough to end the pinch: its step is there while the
        // other finger still rests on the screen.
        QCOMPARE(AppGlobals::undoStack->count(), 1);
        // The second pinch starts from a new distance of 100 pixels, and its factor counts from
        // here, not from the 200 the first one ended with.
        QTest::touchEvent(port, screen)
                .move(0, QPoint(250, 300), port)
                .press(1, QPoint(350, 300), port);
        QTest::touchEvent(port, screen)
                .move(0, QPoint(250, 300), port)
                .move(1, QPoint(400, 300), port);
        QTest::touchEvent(port, screen)
                .release(0, QPoint(250, 300), port)
                .release(1, QPoint(400, 300), port);
        // Twice the distance, then 100 to 150.
        QVERIFY2(near(scaleOf(picView) / before, 3.0, 1e-9),
                 qPrintable(number(scaleOf(picView) / before)));
        // The factors multiply, 200/100 times 150/100 making 3. Undoing one step takes back only
        // the 1.5 and leaves 2.
        QCOMPARE(AppGlobals::undoStack->count(), 2);
        AppGlobals::undoStack->undo();
        QVERIFY(near(scaleOf(picView) / before, 2.0, 1e-9));
    }

    void pinchTurn_data()
    {
        QTest::addColumn<double>("degrees"); // clockwise on screen
        QTest::addColumn<double>("rotation");
        // How many "Rotation" steps are expected on the undo stack; steps with another text are
        // not counted.
        QTest::addColumn<int>("steps");
        // The full 30 is expected: once the threshold is passed, it is not taken off the turn.
        QTest::newRow("30 clockwise turns the picture 30") << 30.0 << 30.0 << 1;
        QTest::newRow("40 counter-clockwise") << -40.0 << -40.0 << 1;
        QTest::newRow("6 is below the threshold: no turn, no step") << 6.0 << 0.0 << 0;
    }
    void pinchTurn()
    {
        QFETCH(double, degrees);
        QFETCH(double, rotation);
        QFETCH(int, steps);
        MainWindow window;
        QVERIFY(open(window));
        PicView *picView = view(window);
        QWidget *port = picView->viewport();
        PicScene *picScene = scene(window);
        const QPointF centre(350, 300);
        const double radius = 150;
        // Many small steps, the distance kept, as fingers turn.
        QTest::touchEvent(port, screen)
                .press(0, onCircle(centre, radius, 180).toPoint(), port)
                .press(1, onCircle(centre, radius, 0).toPoint(), port);
        // Twenty moves make 1.5 degrees each for the 30 degree row, so the turn builds up
        // gradually past the threshold.
        const int n = 20;
        for (int i = 1; i <= n; ++i) {
            const double a = degrees * i / n;
            QTest::touchEvent(port, screen)
                    .move(0, onCircle(centre, radius, 180 + a).toPoint(), port)
                    .move(1, onCircle(centre, radius, a).toPoint(), port);
        }
        QTest::touchEvent(port, screen)
                .release(0, onCircle(centre, radius, 180 + degrees).toPoint(), port)
                .release(1, onCircle(centre, radius, degrees).toPoint(), port);
        // Whole-pixel finger positions: the turn comes within half a degree.
        const double turned = std::remainder(picScene->rotation(), 360.0);
        QVERIFY2(std::abs(turned - rotation) < 0.5, qPrintable(number(turned)));
        // Counted by text instead of by the size of the stack, because the rounded finger
        // positions change the distance slightly and may leave a step of another kind.
        int turns = 0;
        for (int i = 0; i < AppGlobals::undoStack->count(); ++i)
            turns += AppGlobals::undoStack->text(i) == QStringLiteral("Rotation");
        QCOMPARE(turns, steps);
        if (steps) {
            // Undoes everything, since the turn need not be the topmost step.
            while (AppGlobals::undoStack->canUndo())
                AppGlobals::undoStack->undo();
            QCOMPARE(std::remainder(picScene->rotation(), 360.0), 0.0);
        }
    }

    void swipe_data()
    {
        QTest::addColumn<QPointF>("by");
        QTest::addColumn<QString>("shown");
        QTest::newRow("three fingers left: the next picture") << QPointF(-200, 0) << "c.png";
        QTest::newRow("three fingers right: the previous picture") << QPointF(200, 0) << "a.png";
        // The sideways part, 100 pixels, is smaller than the 220 downwards, so the direction
        // decides here and not the length.
        QTest::newRow("mostly down: no step") << QPointF(-100, 220) << "b.png";
        QTest::newRow("too short: no step") << QPointF(-60, 0) << "b.png";
    }
    void swipe()
    {
        QFETCH(QPointF, by);
        QFETCH(QString, shown);
        MainWindow window;
        QVERIFY(open(window));
        QWidget *port = view(window)->viewport();
        // The same offset is added to all three fingers throughout, so their distances stay the
        // same and the movement is a pure shift.
        const QPoint p[3] = {{300, 300}, {350, 320}, {400, 300}};
        QTest::touchEvent(port, screen)
                .press(0, p[0], port)
                .press(1, p[1], port)
                .press(2, p[2], port);
        for (int step = 1; step <= 4; ++step) {
            // For a swipe of -200 the offsets are -50, -100, -150 and -200, measured from the
            // press and not from the previous move.
            const QPoint d = (by * step / 4).toPoint();
            QTest::touchEvent(port, screen)
                    .move(0, p[0] + d, port)
                    .move(1, p[1] + d, port)
                    .move(2, p[2] + d, port);
        }
        const QPoint d = by.toPoint();
        QTest::touchEvent(port, screen)
                .release(0, p[0] + d, port)
                .release(1, p[1] + d, port)
                .release(2, p[2] + d, port);
        QCOMPARE(shownState(scene(window))->name, shown);
        // Back from the next picture with a swipe the other way.
        if (shown != QLatin1String("b.png")) {
            // Reached only by the two rows that changed the picture. Starting again from the same
            // places with the offset negated, this time in a single move, must lead back to b.png
            // from either neighbour.
            QTest::touchEvent(port, screen)
                    .press(0, p[0], port)
                    .press(1, p[1], port)
                    .press(2, p[2], port);
            QTest::touchEvent(port, screen)
                    .move(0, p[0] - d, port)
                    .move(1, p[1] - d, port)
                    .move(2, p[2] - d, port);
            QTest::touchEvent(port, screen)
                    .release(0, p[0] - d, port)
                    .release(1, p[1] - d, port)
                    .release(2, p[2] - d, port);
            QCOMPARE(shownState(scene(window))->name, QStringLiteral("b.png"));
        }
    }

    // One finger is the mouse's left button: with the Move tool it moves the picture.
    void oneFingerMoves()
    {
        MainWindow window;
        QVERIFY(open(window));
        PicView *picView = view(window);
        // Fitted, the whole picture is visible and the scroll bars have nowhere to go; zooming in
        // gives the horizontal bar the range this test needs.
        scene(window)->setZoom(QPointF(), 4.0);
        settle();
        QWidget *port = picView->viewport();
        // Read after settle(), so that the late effects of the zoom are not taken for the finger's
        // work.
        const int h = picView->horizontalScrollBar()->value();
        QTest::touchEvent(port, screen).press(0, QPoint(300, 300), port);
        QTest::touchEvent(port, screen).move(0, QPoint(260, 300), port);
        QTest::touchEvent(port, screen).move(0, QPoint(200, 300), port);
        QTest::touchEvent(port, screen).release(0, QPoint(200, 300), port);
        // The finger goes from x 300 to 200 and the picture follows it to the left, which raises
        // the bar's value by 100. The whole way from the press counts, with nothing lost to a drag
        // threshold.
        QCOMPARE(picView->horizontalScrollBar()->value(), h + 100);
        // Moving the picture is no undo step, and neither is the zoom set directly above.
        QCOMPARE(AppGlobals::undoStack->count(), 0);
    }

    void touchpad_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QList<double>>("values");
        QTest::addColumn<double>("factor");
        QTest::addColumn<double>("rotation");
        QTest::addColumn<QString>("step");
        // The values are changes of scale that multiply: 1.5 times 1.2 is 1.8, where adding them
        // up would give 1.7.
        QTest::newRow("pinch out")
                << int(Qt::ZoomNativeGesture) << QList<double> {0.5, 0.2} << 1.8 << 0.0 << "Zoom";
        QTest::newRow("pinch in") << int(Qt::ZoomNativeGesture) << QList<double> {-0.5} << 0.5
                                  << 0.0 << "Zoom";
        // Positive values turn counter-clockwise while the scene's rotation grows clockwise, so 10
        // and 5 add up to -15.
        QTest::newRow("turn counter-clockwise by 15")
                << int(Qt::RotateNativeGesture) << QList<double> {10, 5} << 1.0 << -15.0
                << "Rotation";
    }
    void touchpad()
    {
        QFETCH(int, type);
        QFETCH(QList<double>, values);
        QFETCH(double, factor);
        QFETCH(double, rotation);
        QFETCH(QString, step);
        MainWindow window;
        QVERIFY(open(window));
        PicView *picView = view(window);
        const double before = scaleOf(picView);
        // sendNative() wants view coordinates, which can differ from the viewport's by the view's
        // frame, so the point is mapped over.
        const QPointF at = picView->viewport()->mapTo(picView, QPoint(350, 300));
        sendNative(picView, Qt::BeginNativeGesture, at, 0);
        for (double v : values)
            sendNative(picView, Qt::NativeGestureType(type), at, v);
        QCOMPARE(AppGlobals::undoStack->count(), 0); // the step comes at the end
        sendNative(picView, Qt::EndNativeGesture, at, 0);
        // Scale and rotation are both checked in every row, so a zoom that also turns the picture,
        // or a turn that also zooms it, fails.
        QVERIFY2(near(scaleOf(picView) / before, factor, 1e-9),
                 qPrintable(number(scaleOf(picView) / before)));
        const double turned = std::remainder(scene(window)->rotation(), 360.0);
        QVERIFY2(near(turned, rotation, 1e-9), qPrintable(number(turned)));
        QCOMPARE(AppGlobals::undoStack->count(), 1);
        QCOMPARE(AppGlobals::undoStack->text(0), step);
        AppGlobals::undoStack->undo();
        QVERIFY(near(scaleOf(picView), before, 1e-9));
        QCOMPARE(scene(window)->rotation(), 0.0);
    }

    void touchpadSwipe_data()
    {
        // Degrees counted counter-clockwise from the right, so 90 is up and 180 is left, the
        // opposite sense to onCircle().
        QTest::addColumn<double>("angle");
        QTest::addColumn<QString>("shown");
        QTest::newRow("left: next") << 180.0 << "c.png";
        QTest::newRow("up: nothing") << 90.0 << "b.png";
    }
    void touchpadSwipe()
    {
        QFETCH(double, angle);
        QFETCH(QString, shown);
        MainWindow window;
        QVERIFY(open(window));
        // A touchpad swipe is one complete event, with no begin or end around it.
        sendNative(view(window), Qt::SwipeNativeGesture, QPointF(300, 300), angle);
        QCOMPARE(shownState(scene(window))->name, shown);
    }
};

// The moc output is included below because the Q_OBJECT class is defined in this .cpp and not in a
// header.
VARNEL_TEST_MAIN(TestGestures)
#include "tst_gestures.moc"
