/*
 * Drives a real main window through its zoom commands and compares the resulting view transform,
 * scroll position and picture records with values worked out by hand. The fit tests push a zoom
 * command on the shared undo stack and check the scale before and after the scroll bars settle,
 * then undo and redo it. The stepping tests set a view on one picture, go to a second one twice
 * its size, and check both what is shown and what is recorded. The undo stack and the keep-zoom
 * flag are shared by the whole program, so each test starts from a reset state.
 */
#include "testmain.h"

#include "app/actionfactory.h"
#include "base/appglobals.h"
#include "base/settingskeys.h"
#include "imageview/toolids.h"
#include "imageview/twundocmd.h"
#include "input.h"
#include "testfolder.h"
#include "viewharness.h"

#include <QAction>
#include <QScrollBar>
#include <QUndoStack>

#include <cmath>

using namespace ViewHarness;

// Fit Width, Fit Height and Fill Window, and keeping the zoom while stepping.
class TestZoomModes : public QObject
{
    Q_OBJECT

    TestFolder dir;

    // The thickness of a scroll bar of the view, as the fit takes it off.
    static double barThickness(PicView *view)
    {
        // The size hint is there whether or not the bar is showing. The one width also stands for
        // the height of the horizontal bar in the rows that fit the height, so both bars must be
        // equally thick.
        return view->verticalScrollBar()->sizeHint().width();
    }

private slots:
    // Qt Test runs this before each data row as well as before each plain test. The keep-zoom flag
    // is static and would otherwise carry over from one window to the next.
    void init()
    {
        TestHome::reset();
        QVERIFY(dir.renew());
        PicScene::setKeepZoom(false);
    }

    void fitSide_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<int>("turn"); // degrees, clockwise
        QTest::addColumn<int>("kind");
        // The expected scale: (full + bars * bar thickness) / side.
        QTest::addColumn<double>("full");
        QTest::addColumn<int>("bars");
        // QTest insists that a row's values have exactly the column's type, so the rows write
        // 700.0 and not 700 for a double.
        QTest::addColumn<double>("side");
        // View 700 x 600 throughout.
        QTest::newRow("fit width, tall picture: the vertical bar's room is taken off")
                << QSize(400, 1200) << 0 << ZoomKind::FitWidth << 700.0 << -1 << 400.0;
        QTest::newRow("fit width, wide picture: no bar comes")
                << QSize(1400, 300) << 0 << ZoomKind::FitWidth << 700.0 << 0 << 1400.0;
        QTest::newRow("fit width, the view's proportions: exactly full, no bar")
                << QSize(350, 300) << 0 << ZoomKind::FitWidth << 700.0 << 0 << 350.0;
        // At full width the scale would be 1 and the height 605, too much for 600, so a bar would
        // come. With a 16 pixel bar the scale is 684 / 700 and the height about 591, which needs
        // no bar. Neither width is stable, so the height is fitted instead: 600 / 605, about 694
        // pixels wide.
        QTest::newRow("fit width, a bar's room takes the overflow away: the height spans")
                << QSize(700, 605) << 0 << ZoomKind::FitWidth << 600.0 << 0 << 605.0;
        QTest::newRow("fit height, wide picture: the horizontal bar's room is taken off")
                << QSize(1200, 300) << 0 << ZoomKind::FitHeight << 600.0 << -1 << 300.0;
        QTest::newRow("fit height, tall picture: no bar comes")
                << QSize(300, 1200) << 0 << ZoomKind::FitHeight << 600.0 << 0 << 1200.0;
        QTest::newRow("fill, wide picture: the height decides")
                << QSize(1200, 300) << 0 << ZoomKind::Fill << 600.0 << -1 << 300.0;
        QTest::newRow("fill, tall picture: the width decides")
                << QSize(400, 1200) << 0 << ZoomKind::Fill << 700.0 << -1 << 400.0;
        // The width alone would need 700 / 70 = 10 and the height 600 / 50 = 12. The larger one
        // covers both sides, and the picture is then wider than the view, so the horizontal bar's
        // room comes off the height.
        QTest::newRow("fill, small picture enlarged to cover: the height decides")
                << QSize(70, 50) << 0 << ZoomKind::Fill << 600.0 << -1 << 50.0;
        // Spanning 700 pixels with a width of 2 would take a scale of 350. A side of 1 makes the
        // expected scale the limit itself, exactly, which the test's comparison with the view's
        // limits relies on.
        QTest::newRow("fit width of a thin strip stops at 10 000 %")
                << QSize(2, 3000) << 0 << ZoomKind::FitWidth << 100.0 << 0 << 1.0;
        QTest::newRow("fit width of a long strip stops at 7 %")
                << QSize(30000, 2) << 0 << ZoomKind::FitWidth << 0.07 << 0 << 1.0;
        // After the turn the picture covers 400 x 1200, so the numbers are those of the first row.
        QTest::newRow("fit width of a picture turned a quarter: its height is the width")
                << QSize(1200, 400) << 90 << ZoomKind::FitWidth << 700.0 << -1 << 400.0;
    }
    void fitSide()
    {
        QFETCH(QSize, picture);
        QFETCH(int, turn);
        QFETCH(int, kind);
        QFETCH(double, full);
        QFETCH(int, bars);
        QFETCH(double, side);
        MainWindow window;
        QVERIFY(showPicture(window, dir.filePath("p.png"), picture, QSize(700, 600)));
        PicView *picView = view(window);
        PicScene *picScene = scene(window);
        settle();
        if (turn != 0)
            picScene->setRotation(turn, true);
        settle();
        // Counted after the rotation, so that anything the turn put on the stack is not taken for
        // part of the zoom.
        const int stepsBefore = AppGlobals::undoStack->count();
        // Pushing runs the command's redo at once, so the zoom is already applied when the next
        // lines read the scale. The stack owns the command from here on.
        AppGlobals::undoStack->push(new TwundoCmd(picScene, TwundoCmd::Zoom, kind));
        const double expected = (full + bars * barThickness(picView)) / side;
        QVERIFY2(near(scaleOf(picView), expected, 1e-12),
                 qPrintable(QStringLiteral("scale %1, expected %2")
                                    .arg(scaleOf(picView), 0, 'g', 15)
                                    .arg(expected, 0, 'g', 15)));
        settle();
        // Once the bars have settled the scale stays, and the fitted side
        // spans the viewport to the pixel.
        QVERIFY(near(scaleOf(picView), expected, 1e-12));
        // The mapped corners are whole viewport pixels, which is why the comparisons below allow a
        // difference of one.
        const QRectF onScreen = picView->mapFromScene(picView->sceneRect()).boundingRect();
        const QSize port = picView->viewport()->size();
        // Held at a zoom limit, no side spans the view.
        const bool atLimit = expected == PicView::minScale || expected == PicView::maxScale;
        // Fill is checked here only where the width decides, which the full value of 700 marks.
        // The alternative on the height serves the fit-width row in which the height ends up
        // spanning the view.
        if (!atLimit
            && (kind == ZoomKind::FitWidth
                || (kind == ZoomKind::Fill && bars != 0 && full == 700.0)))
            QVERIFY2(std::abs(onScreen.width() - port.width()) <= 1
                             || (bars == 0 && std::abs(onScreen.height() - port.height()) <= 1),
                     qPrintable(QStringLiteral("picture %1 wide in a viewport %2 wide")
                                        .arg(onScreen.width())
                                        .arg(port.width())));
        if (kind == ZoomKind::FitHeight && !atLimit)
            QVERIFY2(std::abs(onScreen.height() - port.height()) <= 1,
                     qPrintable(QStringLiteral("picture %1 high in a viewport %2 high")
                                        .arg(onScreen.height())
                                        .arg(port.height())));
        if (kind == ZoomKind::Fill && !atLimit)
            QVERIFY(onScreen.width() >= port.width() - 1 && onScreen.height() >= port.height() - 1);
        // One undo step, which gives the fitted scale back; the record has the zoom.
        QCOMPARE(AppGlobals::undoStack->count(), stepsBefore + 1);
        const QPointF recorded(shownState(picScene)->zoomx, shownState(picScene)->zoomy);
        // One matching axis is enough here; the scale itself has been checked above.
        QVERIFY2(near(recorded.x(), picView->zoomRatios().x(), 1e-9)
                         || near(recorded.y(), picView->zoomRatios().y(), 1e-9),
                 qPrintable(describe(recorded)));
        // Undo only has to leave the fitted scale, so a new row needs a picture whose opening
        // scale differs from the expected one.
        AppGlobals::undoStack->undo();
        QVERIFY(!near(scaleOf(picView), expected, 1e-9));
        AppGlobals::undoStack->redo();
        QVERIFY(near(scaleOf(picView), expected, 1e-9));
    }

    void commandsInCatalogue_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QKeySequence>("keys");
        QTest::newRow("Fit Width") << "Fit Width" << QKeySequence(Qt::Key_W);
        QTest::newRow("Fit Height") << "Fit Height" << QKeySequence(Qt::Key_H);
        QTest::newRow("Fill Window") << "Fill Window" << QKeySequence(Qt::SHIFT | Qt::Key_W);
        QTest::newRow("Keep Zoom While Stepping")
                << "Keep Zoom While Stepping" << QKeySequence(Qt::Key_K);
    }
    void commandsInCatalogue()
    {
        QFETCH(QString, name);
        QFETCH(QKeySequence, keys);
        MainWindow window;
        QVERIFY(start(window));
        QAction *action = ActionFactory::actionByName(name);
        QVERIFY2(action, qPrintable(name));
        QCOMPARE(action->shortcut(), keys);
        // No other command has the key.
        const QList<QAction *> all = window.findChildren<QAction *>();
        for (QAction *other : all) {
            // The whole list of shortcuts is searched, so a clash with another command's secondary
            // key is found too.
            if (other != action && !other->shortcuts().isEmpty())
                QVERIFY2(!other->shortcuts().contains(keys),
                         qPrintable(other->text() + QStringLiteral(" has the key too")));
        }
    }

    // Off (the default), each picture comes up at its own remembered view.
    // On, at the zoom and relative centre of the picture left, and neither
    // record is written unless the view is changed.
    void keepZoom()
    {
        MainWindow window;
        // Written before the first picture is opened, so that it is already in the folder when
        // stepping begins.
        QVERIFY(Fixtures::writePicture(dir.filePath("b.png"), QSize(1600, 1200), "png"));
        QVERIFY(showPicture(window, dir.filePath("a.png"), QSize(800, 600), QSize(700, 600)));
        PicView *picView = view(window);
        PicScene *picScene = scene(window);
        settle();
        // At twice its size the picture is 1600 x 1200, larger than the view both ways, so the
        // centre can be moved off the middle on both axes.
        picScene->setZoom(QPointF(), 2.0);
        settle();
        // A third of the way across, a quarter of the way down.
        picView->centerExactlyOn(QPointF(800 * 2 / 3.0 * 1, 600 / 4.0));
        settle();
        // The centre is read back instead of reusing the requested point, so the expectation rests
        // on where the view really stands. As a fraction it carries over to another size: 150 of
        // 600 is 0.25, which is 300 of the second picture's 1200.
        const QPointF leftCentre = picView->exactCenter();
        const double leftScale = picScene->zoomScale();
        const QPointF relative(leftCentre.x() / 800, leftCentre.y() / 600);

        QAction *toggle = ActionFactory::actionByName(QStringLiteral("Keep Zoom While Stepping"));
        QVERIFY(toggle && !toggle->isChecked());
        toggle->trigger();
        QVERIFY(PicScene::isKeepingZoom());
        QCOMPARE(Keys::KeepZoom.read(), true);

        picScene->navigate(NavCode::Next);
        settle();
        PicState *b = shownState(picScene);
        QCOMPARE(b->name, QStringLiteral("b.png"));
        QVERIFY2(near(picScene->zoomScale(), leftScale, 1e-12),
                 qPrintable(QString::number(picScene->zoomScale())));
        const QPointF shown = picView->exactCenter();
        QVERIFY2(std::abs(shown.x() - relative.x() * 1600) <= 1
                         && std::abs(shown.y() - relative.y() * 1200) <= 1,
                 qPrintable(describe(shown)));
        // Never shown before: nothing of the kept view is written into it.
        QCOMPARE(b->zoomx, 0.0);
        // Leaving a picture is when its view gets recorded, as the scrolled case below shows, so
        // the record is checked again after the step back.
        picScene->navigate(NavCode::Previous);
        settle();
        QCOMPARE(b->zoomx, 0.0);
        QCOMPARE(b->changed, false);

        // The view changed on a kept picture is its view from then on.
        picScene->navigate(NavCode::Next);
        settle();
        // Fifty pixels at scale 2 are 25 picture units, far more than the tolerance of 1 in the
        // last check, so a lost scroll would be noticed.
        picView->horizontalScrollBar()->setValue(picView->horizontalScrollBar()->value() - 50);
        settle();
        const QPointF moved = picView->exactCenter();
        picScene->navigate(NavCode::Previous);
        QVERIFY(b->zoomx > 0);
        QVERIFY2(near(b->centerx, moved.x(), 1e-6), qPrintable(QString::number(b->centerx)));

        // Off again: b comes up at the view it has now recorded.
        toggle->trigger();
        QVERIFY(!PicScene::isKeepingZoom());
        // Fitting the first picture puts its centre in the middle. Were its view still carried
        // over, the second picture would come up centred at 800 and not at its recorded place.
        picScene->zoomBy(ZoomKind::Fit);
        picScene->navigate(NavCode::Next);
        settle();
        QVERIFY2(std::abs(picView->exactCenter().x() - moved.x()) <= 1,
                 qPrintable(describe(picView->exactCenter())));
    }

    // A slideshow step keeps the zoom too.
    void keepZoomInSlideshow()
    {
        MainWindow window;
        QVERIFY(Fixtures::writePicture(dir.filePath("b.png"), QSize(1600, 1200), "png"));
        QVERIFY(showPicture(window, dir.filePath("a.png"), QSize(800, 600), QSize(700, 600)));
        PicScene *picScene = scene(window);
        settle();
        picScene->setZoom(QPointF(), 1.5);
        settle();
        PicScene::setKeepZoom(true);
        picScene->setPlaying(true); // starts the slideshow timer
        // The step comes from a timer, so events have to run while waiting; the macro does that
        // and gives up after ten seconds.
        QTRY_COMPARE_WITH_TIMEOUT(shownState(picScene)->name, QStringLiteral("b.png"), 10000);
        // Stopped before the checks, so that no further step replaces the picture being looked at.
        picScene->togglePlaying(false);
        picScene->setPlaying(false);
        settle();
        QVERIFY2(near(picScene->zoomScale(), 1.5, 1e-12),
                 qPrintable(QString::number(picScene->zoomScale(), 'g', 15)));
        // A step made by the timer must leave the record as empty as one made by hand.
        QCOMPARE(shownState(picScene)->zoomx, 0.0);
    }
};

VARNEL_TEST_MAIN(TestZoomModes)
#include "tst_zoommodes.moc"
