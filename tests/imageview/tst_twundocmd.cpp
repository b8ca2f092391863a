/*
 * Checks that edits to a picture's view can be undone and redone without loss. Most tests open a
 * picture in a real window, change it through an undo command or simulated mouse input, and
 * compare the scene with what was expected. A Seen snapshot taken before the edit and one taken
 * after it are the yardsticks: undo must bring back the first, redo the second. Commands and tools
 * share one global undo stack, so step counts depend on that stack being empty when a test starts
 * its edits. Later tests cover steps made by tools and what happens to steps when another picture
 * is shown.
 */
#include "testmain.h"

#include "base/appglobals.h"
#include "base/settingskeys.h"
#include "browser/baseview.h"
#include "fixtures.h"
#include "imageview/cropper.h"
#include "imageview/pic.h"
#include "imageview/picstate.h"
#include "imageview/toolids.h"
#include "imageview/twundocmd.h"
#include "input.h"
#include "testfolder.h"
#include "viewharness.h"

#include <QScrollBar>
#include <QUndoStack>

#include <memory>

using namespace ViewHarness;

// View edits as undo steps: what each command does on its first redo, undo
// and redo, pushed onto the one stack as the command slots push them.
namespace {
// What the user sees of the picture, and what its state remembers.
struct Seen
{
    // The fields up to picturePos are read from the live view and scene, the state ones from the
    // picture's stored record. Keeping both lets a comparison catch a command that moves the view
    // but leaves the record behind, or the reverse.
    double scale = 0;
    QPointF ratios;
    double rotation = 0;
    QPoint flips;
    QPoint viewSigns; // signs of m11 and m22
    QRectF crop;
    int mode = 0;
    QRectF sceneRect;
    QPointF picturePos;
    // The state.
    double stateRotation = 0;
    QPoint stateFlips;
    QPointF stateRatios;

    // Copies plain values, so a snapshot stays as it was while later steps change the scene. It
    // reads the scene as it stands and does not wait for pending events; callers settle first
    // where that matters.
    static Seen of(PicScene *scene)
    {
        Seen s;
        const PicView *view = scene->picView();
        s.scale = scaleOf(view);
        s.ratios = view->zoomRatios();
        s.rotation = scene->picture()->rotation();
        s.flips = scene->flips();
        // The flip is read a second time from the view's transform, because flips() could report a
        // flip that was never drawn. An unflipped view gives (1, 1), a horizontal flip (-1, 1).
        s.viewSigns = QPoint(view->transform().m11() < 0 ? -1 : 1,
                             view->transform().m22() < 0 ? -1 : 1);
        s.crop = scene->cropRect();
        s.mode = scene->crop()->mode();
        s.sceneRect = scene->sceneRect();
        s.picturePos = scene->picture()->pos();
        const PicState *state = shownState(scene);
        s.stateRotation = state->rotation;
        // The record holds flips as 1 or -1, not as true or false, so this point can be compared
        // directly with flips().
        s.stateFlips = QPoint(state->hflip, state->vflip);
        s.stateRatios = QPointF(state->zoomx, state->zoomy);
        return s;
    }

    QString text() const
    {
        // Each arg() fills the lowest-numbered marker still left, so the calls must stay in the
        // order of the numbers. Scales and ratios are printed with 12 digits because the default
        // of 6 would show two different values as the same.
        return QStringLiteral("scale %1 ratios (%2, %3) rotation %4 flips (%5, %6) view signs "
                              "(%7, %8) crop %9 mode %10 scene %11 picture at (%12, %13); state "
                              "rotation %14 flips (%15, %16) ratios (%17, %18)")
                .arg(scale, 0, 'g', 12)
                .arg(ratios.x(), 0, 'g', 12)
                .arg(ratios.y(), 0, 'g', 12)
                .arg(rotation)
                .arg(flips.x())
                .arg(flips.y())
                .arg(viewSigns.x())
                .arg(viewSigns.y())
                .arg(describe(crop))
                .arg(mode)
                .arg(describe(sceneRect))
                .arg(picturePos.x())
                .arg(picturePos.y())
                .arg(stateRotation)
                .arg(stateFlips.x())
                .arg(stateFlips.y())
                .arg(stateRatios.x(), 0, 'g', 12)
                .arg(stateRatios.y(), 0, 'g', 12);
    }

    // The same view; zoom ratios and scales within rounding.
    bool sameAs(const Seen &o) const
    {
        // Scales and ratios come out of multiplying and dividing, so they get a small tolerance.
        // Rotation, flips, signs and mode are set outright and must match exactly: 359.999 in
        // place of 0 counts as a difference.
        return near(scale, o.scale, 1e-12) && near(ratios.x(), o.ratios.x(), 1e-12)
               && near(ratios.y(), o.ratios.y(), 1e-12) && rotation == o.rotation
               && flips == o.flips && viewSigns == o.viewSigns && crop == o.crop && mode == o.mode
               && sceneRect == o.sceneRect && picturePos == o.picturePos
               && stateRotation == o.stateRotation && stateFlips == o.stateFlips
               && near(stateRatios.x(), o.stateRatios.x(), 1e-12)
               && near(stateRatios.y(), o.stateRatios.y(), 1e-12);
    }
};

// Both texts go into one arg() call, which replaces the two markers in a single pass, so a percent
// sign inside the first text cannot be taken for a marker.
QString both(const Seen &seen, const Seen &expected)
{
    return QStringLiteral("seen     %1\nexpected %2").arg(seen.text(), expected.text());
}

// Takes one step on the undo stack (&QUndoStack::undo or &QUndoStack::redo)
// and says how the scene then differs from expected: empty when it shows
// just that.
QString differsAfter(void (QUndoStack::*step)(), PicScene *scene, const Seen &expected)
{
    (AppGlobals::undoStack->*step)();
    // The snapshot is taken straight after the step, with no settling, so the step must have done
    // its whole work by the time undo() or redo() returns.
    const Seen seen = Seen::of(scene);
    return seen.sameAs(expected) ? QString() : both(seen, expected);
}
} // namespace

class TestTwundoCmd : public QObject
{
    Q_OBJECT

    TestFolder dir;

    // A 300 x 200 picture in a 600 x 500 view: it never needs scroll bars
    // at the scales used here, so the viewport keeps its size.
    bool open(MainWindow &window)
    {
        // Even at the fitted scale of about 1.99 the picture is roughly 596 x 397, which still
        // fits the view. A test that needs scroll bars has to open a larger picture itself.
        if (!showPicture(window, dir.filePath("p.png"), QSize(300, 200), QSize(600, 500)))
            return false;
        settle();
        // Opening a picture must leave no step behind. The tests compare count() with absolute
        // numbers, so a leftover step would shift every one of those checks.
        return AppGlobals::undoStack && AppGlobals::undoStack->count() == 0;
    }

    // QUndoStack::push() calls redo() on the command, so the edit has already happened when this
    // returns. The stack owns the command from then on, and pushing also deletes any steps that
    // had been undone.
    static void push(PicScene *scene, int kind, int param)
    {
        AppGlobals::undoStack->push(new TwundoCmd(scene, kind, param));
    }

private slots:
    // Qt Test runs this before every test function and again before each data row, so neither
    // settings nor picture files carry over from one case to the next.
    void init()
    {
        TestHome::reset();
        QVERIFY(dir.renew());
    }

    // The from columns describe the view before the command; text and id are the command's own;
    // the last four columns are what the first redo must give. Kinds and params are written as
    // plain numbers, so renumbering the constants makes these rows fail.
    void eachKindUndoneAndRedone_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("param");
        QTest::addColumn<double>("fromScale");
        QTest::addColumn<double>("fromRotation");
        QTest::addColumn<bool>("fromFlipped"); // horizontally
        QTest::addColumn<QRectF>("fromCrop");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("id");
        QTest::addColumn<double>("scale");
        QTest::addColumn<double>("rotation");
        QTest::addColumn<QPoint>("flips");
        QTest::addColumn<QRectF>("crop");
        const QRectF none(0, 0, 0, 0);
        const QRectF crop(50, 40, 100, 80);
        const QPoint unflipped(1, 1);
        const QPoint flippedH(-1, 1);
        // The smaller of the two side ratios wins, so that the whole picture fits: 496 / 200 =
        // 2.48 and 596 / 300 = 1.987, so the width decides. The sides used are 4 less than the 600
        // x 500 view.
        const double fit = 496 / 200.0 < 596 / 300.0 ? 496 / 200.0 : 596 / 300.0;
        QTest::newRow("Zoom in") << 32 << 1 << 1.0 << 0.0 << false << none << "Zoom" << 32 << 1.2
                                 << 0.0 << unflipped << none;
        // Zooming out divides by the same 1.2 that zooming in multiplies by: 1 / 1.2 = 0.8333.
        QTest::newRow("Zoom out") << 32 << 2 << 1.0 << 0.0 << false << none << "Zoom" << 32
                                  << 0.8333333333333334 << 0.0 << unflipped << none;
        QTest::newRow("Zoom to fit, not limited")
                << 32 << 4 << 1.0 << 0.0 << false << none << "Zoom" << 32 << fit << 0.0 << unflipped
                << none;
        QTest::newRow("Actual size from 200 %") << 32 << 16 << 2.0 << 0.0 << false << none << "Zoom"
                                                << 32 << 1.0 << 0.0 << unflipped << none;
        QTest::newRow("Zoom in on a cropped picture")
                << 32 << 1 << 1.0 << 0.0 << false << crop << "Zoom" << 32 << 1.2 << 0.0 << unflipped
                << crop;
        QTest::newRow("Rotate Right") << 64 << 90 << 1.0 << 0.0 << false << none << "Rotation" << 64
                                      << 1.0 << 90.0 << unflipped << none;
        // Angles are brought back into one turn: 0 - 90 is shown and stored as 270, not -90.
        QTest::newRow("Rotate Left") << 64 << -90 << 1.0 << 0.0 << false << none << "Rotation" << 64
                                     << 1.0 << 270.0 << unflipped << none;
        // 300 + 90 = 390, which is shown as 30.
        QTest::newRow("Rotate Right from 300")
                << 64 << 90 << 1.0 << 300.0 << false << none << "Rotation" << 64 << 1.0 << 30.0
                << unflipped << none;
        QTest::newRow("Rotate Right on a flipped picture, not turned back by the flip")
                << 64 << 90 << 1.0 << 0.0 << true << none << "Rotation" << 64 << 1.0 << 90.0
                << flippedH << none;
        // Turning 300 x 200 about its centre makes its bounds 200 x 300 with the corner at (50,
        // -50). The picture is moved by (-50, 50) to bring that corner back to the origin, and the
        // crop moves along: (50, 40) becomes (0, 90), its size still 100 x 80.
        QTest::newRow("Rotate Right under a crop window")
                << 64 << 90 << 1.0 << 0.0 << false << crop << "Rotation" << 64 << 1.0 << 90.0
                << unflipped << crop.translated(-50, 50);
        // Param 1 flips horizontally and 0 vertically, so 0 is a real choice here and not an
        // absent value.
        QTest::newRow("Flip Horizontally") << 128 << 1 << 1.0 << 0.0 << false << none << "Flip"
                                           << 128 << 1.0 << 0.0 << flippedH << none;
        QTest::newRow("Flip Vertically") << 128 << 0 << 1.0 << 0.0 << false << none << "Flip" << 128
                                         << 1.0 << 0.0 << QPoint(1, -1) << none;
        QTest::newRow("Flip Horizontally back") << 128 << 1 << 1.0 << 0.0 << true << none << "Flip"
                                                << 128 << 1.0 << 0.0 << unflipped << none;
        // A reset of one thing takes its param as its id, here 8, the same id a step made by the
        // Crop tool has. Reset All reports 256 instead, as resetAll() checks.
        QTest::newRow("Remove Cropping")
                << 256 << 8 << 1.0 << 0.0 << false << crop << "Remove Cropping" << 8 << 1.0 << 0.0
                << unflipped << none;
        // With nothing to remove, the command still becomes a step, and undoing it must leave the
        // view as it was.
        QTest::newRow("Remove Cropping without a crop")
                << 256 << 8 << 1.0 << 0.0 << false << none << "Remove Cropping" << 8 << 1.0 << 0.0
                << unflipped << none;
        QTest::newRow("Remove Rotation")
                << 256 << 64 << 1.0 << 90.0 << false << none << "Remove Rotation" << 64 << 1.0
                << 0.0 << unflipped << none;
    }
    void eachKindUndoneAndRedone()
    {
        QFETCH(int, kind);
        QFETCH(int, param);
        QFETCH(double, fromScale);
        QFETCH(double, fromRotation);
        QFETCH(bool, fromFlipped);
        QFETCH(QRectF, fromCrop);
        QFETCH(QString, text);
        QFETCH(int, id);
        QFETCH(double, scale);
        QFETCH(double, rotation);
        QFETCH(QPoint, flips);
        QFETCH(QRectF, crop);
        MainWindow window;
        QVERIFY(open(window));
        PicScene *picScene = scene(window);
        // Going to actual size first makes the following scaleBy() end at exactly fromScale,
        // whatever scale the picture was opened at. As scaleBy() acts on the view directly, the
        // scene is told about the zoom separately afterwards.
        picScene->zoomBy(ZoomKind::ActualSize);
        view(window)->scaleBy(fromScale, false);
        picScene->zoomRecorded();
        if (fromFlipped)
            picScene->flipView(true);
        picScene->setRotation(fromRotation, true);
        // The crop is set after the rotation because its rectangle is in the frame of the turned
        // picture. Rows without a crop pass the empty rectangle, which must leave the mode at
        // NoCrop.
        picScene->setCrop(fromCrop);
        settle();
        const Seen before = Seen::of(picScene);

        QUndoStack *undo = AppGlobals::undoStack;
        push(picScene, kind, param);
        QCOMPARE(undo->count(), 1);
        QCOMPARE(undo->command(0)->text(), text);
        QCOMPARE(undo->command(0)->id(), id);
        const Seen after = Seen::of(picScene);
        QVERIFY2(near(after.scale, scale, 1e-12), qPrintable(after.text()));
        QVERIFY2(after.rotation == rotation && after.stateRotation == rotation,
                 qPrintable(after.text()));
        QVERIFY2(after.flips == flips && after.stateFlips == flips, qPrintable(after.text()));
        QVERIFY2(after.viewSigns == flips, qPrintable(after.text()));
        QVERIFY2(after.crop == crop, qPrintable(after.text()));
        QVERIFY2(after.mode == (crop.isEmpty() ? Cropper::NoCrop : Cropper::Cropped),
                 qPrintable(after.text()));
        // The zoom reached is the picture's remembered zoom.
        QVERIFY2(after.stateRatios == after.ratios, qPrintable(after.text()));

        // The second undo is not a repeat for its own sake: a command that overwrote its saved
        // starting values during redo would pass the first undo and fail this one.
        QString wrong = differsAfter(&QUndoStack::undo, picScene, before);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        wrong = differsAfter(&QUndoStack::redo, picScene, after);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        wrong = differsAfter(&QUndoStack::undo, picScene, before);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    }

    void rotateRightStoresTheSumAsItsTarget()
    {
        MainWindow window;
        QVERIFY(open(window));
        PicScene *picScene = scene(window);
        picScene->setRotation(300, true);
        // The target is worked out in the constructor from the rotation at that moment, 300 + 90 =
        // 390, and is kept unreduced while the scene shows 30. Holding the pointer after the push
        // is fine because the stack keeps the command alive.
        auto *command = new TwundoCmd(picScene, TwundoCmd::Rotation, 90);
        QCOMPARE(command->rotationTarget(), 390.0);
        AppGlobals::undoStack->push(command);
        QCOMPARE(command->rotationTarget(), 390.0);
        QCOMPARE(picScene->rotation(), 30.0);
        AppGlobals::undoStack->undo();
        QCOMPARE(picScene->rotation(), 300.0);
        QCOMPARE(shownState(picScene)->rotation, 300.0);
    }

    void resetAll()
    {
        MainWindow window;
        QVERIFY(open(window));
        PicScene *picScene = scene(window);
        PicView *picView = view(window);
        picScene->flipView(true);
        picScene->setRotation(90, true);
        picScene->zoomBy(ZoomKind::In);
        // Set last, since the rectangle refers to the picture already turned, whose scene is 200 x
        // 300 and not 300 x 200.
        picScene->setCrop(QRectF(20, 30, 100, 150));
        settle();
        const Seen before = Seen::of(picScene);
        // Confirms that all four edits took hold. Without this, a reset that did nothing could
        // look right simply because there was nothing to reset.
        QVERIFY2(before.flips == QPoint(-1, 1) && before.rotation == 90
                         && before.mode == Cropper::Cropped
                         && before.picturePos == QPointF(-50, 50),
                 qPrintable(before.text()));

        QUndoStack *undo = AppGlobals::undoStack;
        push(picScene, TwundoCmd::Reset, TwundoCmd::ResetAll);
        QCOMPARE(undo->count(), 1);
        QCOMPARE(undo->text(0), QStringLiteral("Reset All"));
        QCOMPARE(undo->command(0)->id(), 256);
        // The fit would be about 1.99, as in the table above, but Reset All stops at the limit of
        // 1.25, whereas the plain zoom to fit goes all the way.
        const Seen after = Seen::of(picScene);
        // No crop, no turn, no flip, fitted but not above the maximum initial zoom.
        QVERIFY2(after.crop.isEmpty() && after.mode == Cropper::NoCrop && after.rotation == 0
                         && after.stateRotation == 0 && after.flips == QPoint(1, 1)
                         && after.viewSigns == QPoint(1, 1) && after.scale == 1.25
                         && after.sceneRect == QRectF(0, 0, 300, 200)
                         && after.picturePos == QPointF(0, 0) && after.stateRatios == after.ratios,
                 qPrintable(after.text()));
        QCOMPARE(PicView::maxInitialZoom(), 1.25);

        // Undo gives back zoom, flip, rotation and then the crop: the
        // rectangle in the turned picture's frame, nothing owed.
        QString wrong = differsAfter(&QUndoStack::undo, picScene, before);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        QCOMPARE(picScene->crop()->owedShift(), QPointF(0, 0));
        // The flip lives in the sign of m11 and the scale is its size, hence the minus. The 90
        // degree turn belongs to the picture item and so does not show up in the view's transform.
        QVERIFY(near(picView->transform().m11(), -before.scale, 1e-12));
        wrong = differsAfter(&QUndoStack::redo, picScene, after);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    }

    void stepsNeverMerge()
    {
        MainWindow window;
        QVERIFY(open(window));
        PicScene *picScene = scene(window);
        picScene->zoomBy(ZoomKind::ActualSize);
        // Two commands with the same id are what Qt offers to mergeWith(), so the count of 2 shows
        // that merging is refused. The scale goes 1.0, 1.2, 1.44 and comes back by the same stops.
        push(picScene, TwundoCmd::Zoom, ZoomKind::In);
        push(picScene, TwundoCmd::Zoom, ZoomKind::In);
        QUndoStack *undo = AppGlobals::undoStack;
        QCOMPARE(undo->count(), 2);
        QVERIFY(near(scaleOf(view(window)), 1.44, 1e-12));
        undo->undo();
        QVERIFY(near(scaleOf(view(window)), 1.2, 1e-12));
        undo->undo();
        QVERIFY(near(scaleOf(view(window)), 1.0, 1e-12));
        // Two turns likewise.
        push(picScene, TwundoCmd::Rotation, 90);
        // Both zoom steps were undone, so the first turn discarded them and the count is 2 again,
        // not 4. Undoing one turn must go from 180 to 90, not to 0.
        push(picScene, TwundoCmd::Rotation, 90);
        QCOMPARE(undo->count(), 2);
        undo->undo();
        QCOMPARE(picScene->rotation(), 90.0);
    }

    // Undo and redo bring back the scale a zoom step left from and went to,
    // also when the scroll bars differ between the two (the ratios alone,
    // measured with other bars, would come back a few percent off).
    void undoneZoomComesBackAtItsScale_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("param");
        // The casts are needed because Qt Test checks the type of each streamed value against its
        // column, and an enum is not an int there.
        QTest::newRow("zoom in from the fit") << int(TwundoCmd::Zoom) << int(ZoomKind::In);
        QTest::newRow("fit from zoomed in") << int(TwundoCmd::Zoom) << int(ZoomKind::Fit);
        QTest::newRow("reset all from zoomed in") << int(TwundoCmd::Reset) << TwundoCmd::ResetAll;
    }
    void undoneZoomComesBackAtItsScale()
    {
        QFETCH(int, kind);
        QFETCH(int, param);
        MainWindow window;
        // A 900 x 700 picture fits this view only when scaled down, so zooming in from the fit
        // brings up scroll bars, which shrink the viewport the ratios are measured against.
        QVERIFY(showPicture(window, dir.filePath("big.png"), QSize(900, 700), QSize(600, 400)));
        settle();
        PicScene *picScene = scene(window);
        PicView *picView = view(window);
        // The fit and reset rows have to start from a view with scroll bars, so that the step
        // makes them go away; the zoom-in row starts at the fit and goes the other way.
        if (param != ZoomKind::In) {
            picScene->zoomBy(ZoomKind::In);
            picScene->zoomBy(ZoomKind::In);
            settle();
        }
        const bool barsBefore = picView->verticalScrollBar()->isVisible();
        const double before = scaleOf(picView);
        push(picScene, kind, param);
        settle();
        const double after = scaleOf(picView);
        // Guards the setup: if the bars were the same before and after, the scale checks below
        // would pass without testing the case they are meant for.
        QVERIFY(barsBefore != picView->verticalScrollBar()->isVisible());

        QUndoStack *undo = AppGlobals::undoStack;
        undo->undo();
        settle();
        QVERIFY2(near(scaleOf(picView), before, 1e-12),
                 qPrintable(QStringLiteral("undone to %1, was %2")
                                    .arg(scaleOf(picView), 0, 'g', 15)
                                    .arg(before, 0, 'g', 15)));
        undo->redo();
        settle();
        QVERIFY2(near(scaleOf(picView), after, 1e-12),
                 qPrintable(QStringLiteral("redone to %1, was %2")
                                    .arg(scaleOf(picView), 0, 'g', 15)
                                    .arg(after, 0, 'g', 15)));
        // The record follows the view: showing the picture again gives that scale.
        undo->undo();
        settle();
        picScene->navigate(NavCode::Next);
        picScene->navigate(NavCode::Previous);
        settle();
        QVERIFY2(near(scaleOf(picView), before, 1e-9),
                 qPrintable(QStringLiteral("shown again at %1, left at %2")
                                    .arg(scaleOf(picView), 0, 'g', 15)
                                    .arg(before, 0, 'g', 15)));
    }

    void zoomDragBackToItsStartIsAStep()
    {
        MainWindow window;
        QVERIFY(open(window));
        PicScene *picScene = scene(window);
        picScene->setTool(ToolId::Zoom);
        PicView *picView = view(window);
        QWidget *port = picView->viewport();
        // The drags are placed relative to the scene's centre in viewport pixels. Starting and
        // ending 100 pixels to its right gives the same distance from the centre, so the zoom must
        // end where it began.
        const QPoint centre = picView->mapFromScene(picView->sceneRect().center());
        const double before = scaleOf(picView);
        Input::press(port, centre + QPoint(100, 0));
        Input::move(port, centre + QPoint(150, 0), Qt::LeftButton);
        Input::move(port, centre + QPoint(100, 0), Qt::LeftButton);
        Input::release(port, centre + QPoint(100, 0));
        QVERIFY(near(scaleOf(picView), before, 1e-12));
        QUndoStack *undo = AppGlobals::undoStack;
        // The step is made on release even though the scale is unchanged, so a drag is not dropped
        // for having no net effect.
        QCOMPARE(undo->count(), 1);
        QCOMPARE(undo->text(0), QStringLiteral("Zoom"));
        // A press and release without a move is one more.
        Input::press(port, centre + QPoint(60, 0));
        Input::release(port, centre + QPoint(60, 0));
        QCOMPARE(undo->count(), 2);
        undo->undo();
        undo->undo();
        QVERIFY(near(scaleOf(picView), before, 1e-12));
    }

    void leavingTheCropToolIsAStep()
    {
        MainWindow window;
        QVERIFY(open(window));
        PicScene *picScene = scene(window);
        // At actual size one scene unit is one pixel, so the mouse drags below land on exact
        // rectangles and can be compared without tolerance.
        picScene->zoomBy(ZoomKind::ActualSize);
        PicView *picView = view(window);
        QWidget *port = picView->viewport();
        // Maps at the time of the call, not once in advance, because the view's mapping can change
        // when the scene rectangle shrinks to the crop.
        const auto at = [picView](double x, double y) { return picView->mapFromScene(x, y); };
        QUndoStack *undo = AppGlobals::undoStack;

        picScene->setTool(ToolId::Crop);
        Input::drag(port, at(50, 40), at(250, 190));
        const QRectF first(50, 40, 200, 150);
        QCOMPARE(picScene->cropRect(), first);
        QCOMPARE(undo->count(), 0); // the step opens with the tool and is pushed when it is left
        picScene->setTool(ToolId::Move);
        QCOMPARE(undo->count(), 1);
        QCOMPARE(undo->text(0), QStringLiteral("Cropping"));
        QCOMPARE(undo->command(0)->id(), 8);
        QCOMPARE(picScene->sceneRect(), first);

        // Edited again: the second step starts from the first rectangle.
        picScene->setTool(ToolId::Crop);
        // The pointer is first moved, with no button down, onto the bottom-right corner of the
        // first rectangle. Dragging that corner to (280, 200) leaves the top-left at (50, 40), so
        // the size becomes 230 x 160.
        Input::move(port, at(250, 190));
        Input::drag(port, at(250, 190), at(280, 200));
        const QRectF second(50, 40, 230, 160);
        QCOMPARE(picScene->cropRect(), second);
        picScene->setTool(ToolId::Move);
        QCOMPARE(undo->count(), 2);
        QCOMPARE(picScene->sceneRect(), second);

        // Each undo goes back one visit to the Crop tool: second rectangle, first rectangle, no
        // crop. The scene rectangle must follow, ending at the full 300 x 200.
        undo->undo();
        QCOMPARE(picScene->cropRect(), first);
        QCOMPARE(picScene->sceneRect(), first);
        undo->undo();
        QVERIFY(picScene->cropRect().isEmpty());
        QCOMPARE(picScene->crop()->mode(), int(Cropper::NoCrop));
        QCOMPARE(picScene->sceneRect(), QRectF(0, 0, 300, 200));
        undo->redo();
        undo->redo();
        QCOMPARE(picScene->cropRect(), second);
        QCOMPARE(picScene->crop()->mode(), int(Cropper::Cropped));
        QCOMPARE(picScene->sceneRect(), second);
    }

    void leavingTheCropToolWithoutAStackStillCrops()
    {
        MainWindow window;
        QVERIFY(open(window));
        PicScene *picScene = scene(window);
        QUndoStack *stack = AppGlobals::undoStack;
        AppGlobals::undoStack = nullptr;
        picScene->setTool(ToolId::Crop);
        picScene->setCrop(QRectF(10, 20, 100, 80));
        picScene->setTool(ToolId::Move);
        // Restored before any check, because a failing QCOMPARE returns from the test at once and
        // would leave the global pointer null for the tests that follow.
        AppGlobals::undoStack = stack;
        QCOMPARE(ToolId::current, ToolId::Move);
        QCOMPARE(picScene->crop()->mode(), int(Cropper::Cropped));
        QCOMPARE(picScene->sceneRect(), QRectF(10, 20, 100, 80));
        QCOMPARE(view(window)->activeCropper(), nullptr);
        QCOMPARE(stack->count(), 0);
    }

    void anotherPictureForgetsTheSteps()
    {
        QVERIFY(Fixtures::writePicture(dir.filePath("q.png"), QSize(300, 200), "png"));
        MainWindow window;
        QVERIFY(open(window));
        // The turn gives the stack a step that belongs to p.png. Opening q.png must empty the
        // stack, since undoing that step there would act on the wrong picture.
        push(scene(window), TwundoCmd::Rotation, 90);
        QCOMPARE(AppGlobals::undoStack->count(), 1);
        window.openFile(dir.filePath("q.png"));
        QCOMPARE(AppGlobals::undoStack->count(), 0);
        QCOMPARE(scene(window)->rotation(), 0.0);
    }

    void cropStepStartsFromThePictureShown()
    {
        // With the Crop tool kept across pictures, leaving it on the next
        // picture makes a step whose undo gives that picture's own crop,
        // never the last one's.
        QVERIFY(Fixtures::writePicture(dir.filePath("a.png"), QSize(300, 200), "png"));
        QVERIFY(Fixtures::writePicture(dir.filePath("b.png"), QSize(300, 200), "png"));
        MainWindow window;
        QVERIFY(start(window) && sizeView(window, QSize(600, 500)));
        window.openFile(dir.filePath("a.png"));
        PicScene *picScene = scene(window);
        // a.png gets a crop before the tool is chosen, so the step opened with the tool starts
        // from (10, 20, 100, 80). If that start survived the move to b.png, the undo below would
        // show it instead of no crop.
        picScene->setCrop(QRectF(10, 20, 100, 80));
        picScene->setTool(ToolId::Crop);
        picScene->navigate(NavCode::Next);
        QCOMPARE(ToolId::current, ToolId::Crop);
        QVERIFY(picScene->cropRect().isEmpty());
        picScene->setCrop(QRectF(40, 40, 60, 60));
        picScene->setTool(ToolId::Move);
        QUndoStack *undo = AppGlobals::undoStack;
        QCOMPARE(undo->count(), 1);
        undo->undo();
        QVERIFY2(picScene->cropRect().isEmpty(), qPrintable(describe(picScene->cropRect())));
        QCOMPARE(picScene->crop()->mode(), int(Cropper::NoCrop));
        undo->redo();
        QCOMPARE(picScene->cropRect(), QRectF(40, 40, 60, 60));
    }

    void dragAcrossAPictureChangeIsNoStep()
    {
        // Written before the window is created, so that a wheel notch during the drag goes to the
        // next picture.
        Keys::WheelAction.write(WheelAction::NextPrevious);
        QVERIFY(Fixtures::writePicture(dir.filePath("a.png"), QSize(300, 200), "png"));
        QVERIFY(Fixtures::writePicture(dir.filePath("b.png"), QSize(300, 200), "png"));
        MainWindow window;
        QVERIFY(start(window) && sizeView(window, QSize(600, 500)));
        window.openFile(dir.filePath("a.png"));
        PicScene *picScene = scene(window);
        picScene->setTool(ToolId::Rotate);
        PicView *picView = view(window);
        QWidget *port = picView->viewport();
        const QPoint centre = picView->mapFromScene(picView->sceneRect().center());
        Input::press(port, centre + QPoint(100, 0));
        Input::move(port, centre + QPoint(0, 100), Qt::LeftButton);
        // Going from the right of the centre to below it is a quarter turn clockwise, as y grows
        // downwards. The check allows a degree for positions rounded to whole pixels.
        QVERIFY(picScene->rotation() > 89);
        // The wheel steps on to b.png while the button is held.
        Input::wheel(port, centre, -120);
        QCOMPARE(QFileInfo(picScene->currentFilePath()).fileName(), QStringLiteral("b.png"));
        // Changing the picture must drop the step opened by the press, so the later release finds
        // nothing to push.
        QVERIFY(!picView->hasPendingCommand());
        Input::move(port, centre + QPoint(-100, 0), Qt::LeftButton);
        Input::release(port, centre + QPoint(-100, 0));
        // b.png turned with the rest of the drag, but no step was made: its
        // undo would have given b.png the rotation a.png had.
        QCOMPARE(AppGlobals::undoStack->count(), 0);
        QVERIFY(picScene->rotation() > 89);
    }
};

// As the Q_OBJECT class is defined in this source file, its moc output has to be included here,
// after the class.
VARNEL_TEST_MAIN(TestTwundoCmd)
#include "tst_twundocmd.moc"
