/*
 * Presses, moves and releases the left button over the image view and checks what each of the
 * three tools makes of the drag. A case opens a generated picture in its own window, reads the
 * starting scale, angle or bar values, sends the pointer along, and compares the result with a
 * figure worked out by hand. Pointer places for zooming and turning are offsets from the picture's
 * centre on screen, so that centre has to be read after the zooming and scrolling that prepare a
 * case. The zoom and rotation tables also take the single undo step left by the release back and
 * forth again, while moving must leave the undo stack alone.
 */
#include "testmain.h"

#include "base/appglobals.h"
#include "base/settingskeys.h"
#include "browser/baseview.h"
#include "fixtures.h"
#include "imageview/pic.h"
#include "imageview/picstate.h"
#include "imageview/toolids.h"
#include "imageview/twundocmd.h"
#include "input.h"
#include "testfolder.h"
#include "viewharness.h"

#include <QScrollBar>
#include <QUndoStack>

#include <cmath>
#include <memory>

using namespace ViewHarness;

// The Move, Zoom and Rotate tools, driven by real mouse events that carry
// the held button.
namespace {
// Where a tool drag measures from: the scene rectangle's centre on screen.
QPoint dragCentre(PicView *view)
{
    // The result is in viewport pixels, the coordinates the mouse events use, and rounded to whole
    // ones. It holds for the present zoom and scroll only: after a change to the bars it has to be
    // asked for again.
    const QRectF area = view->sceneRect();
    return view->mapFromScene(area.center());
}

QString number(double value)
{
    return QString::number(value, 'g', 15);
}
} // namespace

class TestTools : public QObject
{
    Q_OBJECT

    TestFolder dir;

    // PNG keeps these cases clear of the two-stage showing that large JPEGs get.
    bool picture(const QString &name, const QSize &size)
    {
        return Fixtures::writePicture(dir.filePath(name), size, "png");
    }

    // A window showing a 400 x 300 picture in a 700 x 600 view (fitted at
    // 125 %, no scroll bars) with the given tool.
    bool open(MainWindow &window, int tool)
    {
        // The steps depend on each other, so the first failure ends the chain. The result goes
        // back as a bool for the caller's QVERIFY, which then leaves the test function itself.
        if (!picture("p.png", QSize(400, 300)) || !start(window)
            || !sizeView(window, QSize(700, 600)))
            return false;
        window.openFile(dir.filePath("p.png"));
        settle();
        scene(window)->setTool(tool);
        // The tool and the undo stack are globals. The cases use the stack without testing the
        // pointer again, so a missing one has to fail here.
        return ToolId::current == tool && AppGlobals::undoStack;
    }

private slots:
    // QtTest calls this before each row of a table as well as before each plain case, so a row
    // does not find the files of the one before.
    void init()
    {
        TestHome::reset();
        QVERIFY(dir.renew());
    }

    // A move multiplies the scale by the pointer's new distance from the centre over its distance
    // at the previous event, provided the previous distance was more than 4. The expected factors
    // are totals since the press, not those of the single moves.
    void zoomDrag_data()
    {
        // Pointer positions relative to the picture's centre on screen.
        QTest::addColumn<QPoint>("press");
        QTest::addColumn<QList<QPoint>>("moves");
        QTest::addColumn<QList<double>>("factors"); // scale after each move / scale at the press
        QTest::newRow("Manhattan 100 to 150 grows by 1.5")
                << QPoint(60, 40) << QList<QPoint> {{90, 60}} << QList<double> {1.5};
        QTest::newRow("150 back to 100 shrinks by 2/3")
                << QPoint(90, 60) << QList<QPoint> {{60, 40}} << QList<double> {2.0 / 3};
        // The second move alone gives 100 / 150, which times the first 1.5 comes back to 1.0.
        QTest::newRow("100 to 150 and back to 100")
                << QPoint(-100, 0) << QList<QPoint> {{-150, 0}, {-100, 0}}
                << QList<double> {1.5, 1.0};
        QTest::newRow("a move at the same distance does not zoom")
                << QPoint(100, 0) << QList<QPoint> {{0, 100}, {0, -150}}
                << QList<double> {1.0, 1.5};
        // From 3 to 10 nothing happens, as the start is too close, but 10 becomes the new start:
        // the move to 15 gives 15 / 10 = 1.5, not 15 / 3 = 5.
        QTest::newRow("a press 3 from the centre zooms only once more than 4 away")
                << QPoint(3, 0) << QList<QPoint> {{10, 0}, {15, 0}} << QList<double> {1.0, 1.5};
        QTest::newRow("a press 4 from the centre is still too close")
                << QPoint(0, -4) << QList<QPoint> {{0, -40}} << QList<double> {1.0};
        QTest::newRow("a press 5 from the centre zooms")
                << QPoint(0, -5) << QList<QPoint> {{0, -10}} << QList<double> {2.0};
        // The first move would give 0 / 50 = 0, a scale with no way back. The second starts at
        // distance 0, within the limit of 4, so it is passed over too.
        QTest::newRow("through the centre: a factor of 0 is refused")
                << QPoint(50, 0) << QList<QPoint> {{0, 0}, {-50, 0}} << QList<double> {1.0, 1.0};
    }
    void zoomDrag()
    {
        QFETCH(QPoint, press);
        QFETCH(QList<QPoint>, moves);
        QFETCH(QList<double>, factors);
        MainWindow window;
        QVERIFY(open(window, ToolId::Zoom));
        PicView *picView = view(window);
        QWidget *port = picView->viewport();
        // Read once, before the press: later positions are offsets from this same point even after
        // the scale has changed.
        const QPoint centre = dragCentre(picView);
        const double before = scaleOf(picView);
        const QPointF ratiosBefore = picView->zoomRatios();

        Input::press(port, centre + press);
        for (int i = 0; i < moves.size(); ++i) {
            Input::move(port, centre + moves[i], Qt::LeftButton);
            const double factor = scaleOf(picView) / before;
            QVERIFY2(near(factor, factors[i], 1e-12),
                     qPrintable(QStringLiteral("after move %1 the scale grew by %2")
                                        .arg(i)
                                        .arg(number(factor))));
        }
        QCOMPARE(AppGlobals::undoStack->count(), 0); // the step comes at the release
        // Released where the last move ended, so the release itself brings no further distance.
        Input::release(port, centre + moves.last());

        // One "Zoom" step; the picture's state has the zoom reached.
        QUndoStack *undo = AppGlobals::undoStack;
        // This holds for the rows that do not zoom as well: a drag whose factor stays 1.0 still
        // leaves one step.
        QCOMPARE(undo->count(), 1);
        QCOMPARE(undo->command(0)->text(), QStringLiteral("Zoom"));
        QCOMPARE(undo->command(0)->id(), int(TwundoCmd::Zoom));
        // The pointer is kept and read again after the undo, so the undo must write its ratios
        // into this same state, not only into the view.
        PicState *state = shownState(scene(window));
        QCOMPARE(QPointF(state->zoomx, state->zoomy), picView->zoomRatios());
        QVERIFY(state->changed);
        // Taken before the undo, which changes the scale the redo is to be compared with.
        const double reached = scaleOf(picView);

        // Undo gives the zoom from before the press, redo the one reached.
        undo->undo();
        QVERIFY2(near(scaleOf(picView), before, 1e-12), qPrintable(number(scaleOf(picView))));
        QCOMPARE(picView->zoomRatios(), ratiosBefore);
        QCOMPARE(QPointF(state->zoomx, state->zoomy), ratiosBefore);
        undo->redo();
        QVERIFY2(near(scaleOf(picView), reached, 1e-12), qPrintable(number(scaleOf(picView))));
    }

    void zoomDragKeepsTheLimits()
    {
        MainWindow window;
        QVERIFY(open(window, ToolId::Zoom));
        PicView *picView = view(window);
        // 1.25 times 72 is 90, the scale both checks below start from.
        picView->scaleBy(72, true); // 125 % to 9000 %
        QWidget *port = picView->viewport();
        const QPoint centre = dragCentre(picView);
        // Doubling from 9000 % is refused; the next step is measured from
        // the pointer's new place.
        Input::press(port, centre + QPoint(50, 0));
        Input::move(port, centre + QPoint(100, 0), Qt::LeftButton);
        QVERIFY2(near(scaleOf(picView), 90, 1e-9), qPrintable(number(scaleOf(picView))));
        // From 100 to 110 is a factor of 1.1, and 90 times 1.1 is 99, which is allowed. Measured
        // from the press at 50 it would be 2.2, giving 198, more than the doubling to 180 that was
        // just refused.
        Input::move(port, centre + QPoint(110, 0), Qt::LeftButton);
        QVERIFY2(near(scaleOf(picView), 99, 1e-9), qPrintable(number(scaleOf(picView))));
        Input::release(port, centre + QPoint(110, 0));
    }

    // The picture's centre is in the view's middle, or, zoomed in and
    // scrolled to the bottom-right, far from it: a sweep about the picture's
    // centre turns it the way the pointer went either way.
    void rotateDrag_data()
    {
        QTest::addColumn<bool>("scrolled");
        QTest::addColumn<QPoint>("press"); // relative to the picture's centre on screen
        QTest::addColumn<QPoint>("to");
        QTest::addColumn<double>("rotation");
        // The factor from radians to degrees is rounded, so a quarter turn comes out about 0.00003
        // over 90. The checks allow 1e-9, and a plain 90 would fail them.
        const double quarter = M_PI / 2 * 57.2958; // about 90.00003
        QTest::newRow("a quarter turn clockwise from (100, 0) to (0, 100)")
                << false << QPoint(100, 0) << QPoint(0, 100) << quarter;
        // The stored angle stays within a full circle: a turn of about -90.00003 from 0 is
        // expected as 269.99997.
        QTest::newRow("a quarter turn back from (0, 100) to (100, 0)")
                << false << QPoint(0, 100) << QPoint(100, 0) << 360 - quarter;
        // Half a turn ends at nearly the same angle either way, about 180.00006 clockwise and
        // 179.99994 the other way. The tolerance is fine enough to tell them apart, so this row
        // also fixes the direction.
        QTest::newRow("a half turn clockwise, from above to below")
                << false << QPoint(0, -100) << QPoint(0, 100) << 2 * quarter;
        // Press and move must both be more than 40 from the centre. This row and the next stand
        // either side of that limit for the press; the one ending at exactly 40 tests it for the
        // move.
        QTest::newRow("a press 30 from the centre does not turn")
                << false << QPoint(30, 0) << QPoint(0, 100) << 0.0;
        QTest::newRow("a press 41 from the centre turns")
                << false << QPoint(41, 0) << QPoint(0, 41) << quarter;
        QTest::newRow("a move to within 40 of the centre does not turn")
                << false << QPoint(100, 0) << QPoint(0, 40) << 0.0;
        QTest::newRow("scrolled: a quarter turn clockwise")
                << true << QPoint(100, 0) << QPoint(0, 100) << quarter;
        QTest::newRow("scrolled: a quarter turn back")
                << true << QPoint(0, 100) << QPoint(100, 0) << 360 - quarter;
    }
    void rotateDrag()
    {
        QFETCH(bool, scrolled);
        QFETCH(QPoint, press);
        QFETCH(QPoint, to);
        QFETCH(double, rotation);
        MainWindow window;
        QVERIFY(open(window, ToolId::Rotate));
        PicView *picView = view(window);
        QWidget *port = picView->viewport();
        if (scrolled) {
            for (int i = 0; i < 4; ++i)
                scene(window)->zoomBy(ZoomKind::In);
            // The bars get their ranges only once the pending events have run; setting them to
            // their maximum before that would leave the picture short of the corner.
            settle();
            picView->horizontalScrollBar()->setValue(picView->horizontalScrollBar()->maximum());
            picView->verticalScrollBar()->setValue(picView->verticalScrollBar()->maximum());
        }
        const QPoint centre = dragCentre(picView);
        const int off
                = (centre - QPoint(picView->width() / 2, picView->height() / 2)).manhattanLength();
        // Guards the set-up: a scrolled row whose centre still lay near the view's middle would
        // pass without testing anything new. One pixel is allowed otherwise for rounding to whole
        // pixels.
        QVERIFY2(scrolled ? off > 200 : off <= 1,
                 qPrintable(QStringLiteral("centre (%1, %2)").arg(centre.x()).arg(centre.y())));

        Input::press(port, centre + press);
        Input::move(port, centre + to, Qt::LeftButton);
        Input::release(port, centre + to);

        PicScene *picScene = scene(window);
        QVERIFY2(near(picScene->rotation(), rotation, 1e-9),
                 qPrintable(number(picScene->rotation())));
        QVERIFY2(near(picScene->picture()->rotation(), rotation, 1e-9),
                 qPrintable(number(picScene->picture()->rotation())));
        // One "Rotation" step, turned or not; undo and redo.
        QUndoStack *undo = AppGlobals::undoStack;
        QCOMPARE(undo->count(), 1);
        QCOMPARE(undo->command(0)->text(), QStringLiteral("Rotation"));
        undo->undo();
        // Rows that did not turn start and end at 0, so for them undo and redo must simply leave
        // the angle alone.
        QCOMPARE(picScene->rotation(), 0.0);
        QCOMPARE(shownState(picScene)->rotation, 0.0);
        undo->redo();
        QVERIFY2(near(picScene->rotation(), rotation, 1e-9),
                 qPrintable(number(picScene->rotation())));
    }

    void rotateDragFollowsTheFlips()
    {
        // A turn by the mouse goes through the state's relative rotation:
        // with one flip, a clockwise sweep turns the stored angle back, which
        // the mirrored view shows clockwise, as the pointer went.
        MainWindow window;
        QVERIFY(open(window, ToolId::Rotate));
        scene(window)->flipView(true);
        PicView *picView = view(window);
        const QPoint centre = dragCentre(picView);
        // The centre was read after the flip, so the sweep is clockwise as seen in the mirrored
        // view.
        Input::drag(picView->viewport(), centre + QPoint(100, 0), centre + QPoint(0, 100), 1);
        const double expected = 360 - M_PI / 2 * 57.2958;
        QVERIFY2(near(scene(window)->rotation(), expected, 1e-9),
                 qPrintable(number(scene(window)->rotation())));
    }

    // The bars go against the pointer, so the picture follows it. A step that would carry a bar
    // past its end is refused whole for that bar, not cut short: 4 from the maximum, a step of 10
    // leaves the bar at 4 from it. The other bar still takes its part.
    void moveDrag_data()
    {
        QTest::addColumn<QPoint>("bars");     // bar values before the drag
        QTest::addColumn<QPoint>("pointer");  // the pointer's move, view pixels
        QTest::addColumn<QPoint>("scrolled"); // bar values after it
        // The picture (1200 x 1000 at 100 % in 400 x 300) has ranges of
        // about 800 and 700.
        QTest::newRow("10 left scrolls the horizontal bar 10 right")
                << QPoint(300, 300) << QPoint(-10, 0) << QPoint(310, 300);
        QTest::newRow("7 down scrolls the vertical bar 7 up")
                << QPoint(300, 300) << QPoint(0, 7) << QPoint(300, 293);
        QTest::newRow("diagonally, both bars")
                << QPoint(300, 300) << QPoint(25, -30) << QPoint(275, 330);
        QTest::newRow("4 left of the maximum, 10 left is refused")
                << QPoint(-4, 300) << QPoint(-10, 0) << QPoint(-4, 300);
        QTest::newRow("exactly to the maximum")
                << QPoint(-10, 300) << QPoint(-10, 0) << QPoint(0, 300);
        QTest::newRow("5 above the minimum, 6 down is refused, the other bar moves")
                << QPoint(300, 5) << QPoint(-3, 6) << QPoint(303, 5);
    }
    void moveDrag()
    {
        QFETCH(QPoint, bars);
        QFETCH(QPoint, pointer);
        QFETCH(QPoint, scrolled);
        MainWindow window;
        QVERIFY(showPicture(window, dir.filePath("big.png"), QSize(1200, 1000), QSize(400, 300)));
        PicScene *picScene = scene(window);
        picScene->zoomBy(ZoomKind::ActualSize);
        settle();
        // No tool is chosen here; the case relies on a fresh window starting with Move.
        QCOMPARE(ToolId::current, ToolId::Move);
        PicView *picView = view(window);
        QScrollBar *hbar = picView->horizontalScrollBar();
        QScrollBar *vbar = picView->verticalScrollBar();
        // The rows start around 300 and move by at most 30, so with ranges this wide a bar meets
        // an end only where a row asks for it.
        QVERIFY(hbar->maximum() > 700 && vbar->maximum() > 600);
        // Negative start values count from the maximum.
        const auto place = [](QScrollBar *bar, int value) {
            bar->setValue(value < 0 ? bar->maximum() + value : value);
            return bar->value();
        };
        const int h = place(hbar, bars.x());
        const int v = place(vbar, bars.y());
        // Zero means the maximum here, as in the row that ends exactly on it, while a start value
        // of 0 would mean the minimum. Only the horizontal value is read this way; the vertical
        // one is taken as it stands.
        const QPoint expected(scrolled.x() <= 0 ? hbar->maximum() + scrolled.x() : scrolled.x(),
                              scrolled.y());
        QWidget *port = picView->viewport();
        // Counted after the zoom to actual size, so a step left by the set-up is not blamed on the
        // drag.
        const int stepsBefore = AppGlobals::undoStack->count();

        const QPoint from(200, 150);
        Input::press(port, from);
        QCOMPARE(port->cursor().shape(), Qt::ClosedHandCursor);
        Input::move(port, from + pointer, Qt::LeftButton);
        QVERIFY2(QPoint(hbar->value(), vbar->value()) == expected,
                 qPrintable(QStringLiteral("bars went from (%1, %2) to (%3, %4), maximum %5")
                                    .arg(h)
                                    .arg(v)
                                    .arg(hbar->value())
                                    .arg(vbar->value())
                                    .arg(hbar->maximum())));
        Input::release(port, from + pointer);
        QCOMPARE(port->cursor().shape(), Qt::OpenHandCursor);
        // Scrolling is no undo step.
        QCOMPARE(AppGlobals::undoStack->count(), stepsBefore);
    }

    void refusedMoveStepIsNotOwed()
    {
        // The next step is measured from where the pointer went, refused or not.
        MainWindow window;
        QVERIFY(showPicture(window, dir.filePath("big.png"), QSize(1200, 1000), QSize(400, 300)));
        scene(window)->zoomBy(ZoomKind::ActualSize);
        settle();
        QScrollBar *hbar = view(window)->horizontalScrollBar();
        hbar->setValue(hbar->maximum() - 4);
        QWidget *port = view(window)->viewport();
        Input::press(port, QPoint(200, 150));
        Input::move(port, QPoint(190, 150), Qt::LeftButton);
        QCOMPARE(hbar->value(), hbar->maximum() - 4);
        // Three pixels from 190 fit into the four that are left, so the bar ends 1 short of its
        // maximum. Counted from the press the step would be 13 and would be refused again.
        Input::move(port, QPoint(187, 150), Qt::LeftButton);
        QCOMPARE(hbar->value(), hbar->maximum() - 1);
        Input::release(port, QPoint(187, 150));
    }
};

VARNEL_TEST_MAIN(TestTools)
#include "tst_tools.moc"
