/*
 * Drives the picture view inside a real main window and checks how it answers the wheel, the
 * mouse, resizing, full screen and stored preferences. A typical test writes its settings, shows a
 * generated picture at a chosen view size, sends input to the viewport, and reads back the scale,
 * scroll bars, cursor or flags. Settings that the window should start with are written before it
 * is built; later changes are followed by a call to loadPrefs(). Scroll bars and layout change
 * from the event loop, so settle() has to run before they are read. Window mode, current tool and
 * undo stack are reached without a view object, so tests that change the mode switch it back.
 */
#include "testmain.h"

#include "app/viewids.h"
#include "app/viewstack.h"
#include "base/appglobals.h"
#include "base/settingskeys.h"
#include "browser/baseview.h"
#include "fixtures.h"
#include "imageview/cropper.h"
#include "imageview/pic.h"
#include "imageview/picstate.h"
#include "imageview/toolids.h"
#include "input.h"
#include "pointerlog.h"
#include "testfolder.h"
#include "viewharness.h"

#include <QElapsedTimer>
#include <QScrollBar>
#include <QUndoStack>

#include <cmath>
#include <memory>

using namespace ViewHarness;

namespace {
// Twelve significant digits, because the comparisons use tolerances down to 1e-12 and a default
// format of six digits could print a failing scale as if it were the expected one.
QString scaleText(const PicView *view)
{
    return QStringLiteral("scale %1").arg(scaleOf(view), 0, 'g', 12);
}
} // namespace

// QtTest runs the private slots as tests, and a slot ending in _data fills the rows for the test
// of the same name. Helpers therefore stay outside the slots section, or they would be run as
// tests too. In the rows a wheel delta of 120 is one notch, negative toward the user, which here
// means zoom in, scroll down or right, turn clockwise, or go to the next picture.
class TestPicView : public QObject
{
    Q_OBJECT

    TestFolder dir;

    // Writes a neighbour for the picture under test and returns false if that fails, so callers
    // wrap it in QVERIFY. Call it before the window opens the folder's picture, so that the
    // neighbour is already there to navigate to.
    bool picture(const QString &name, const QSize &size)
    {
        return Fixtures::writePicture(dir.filePath(name), size, "png");
    }

    // Enters or leaves full screen as the window does it, the views told
    // around the switch (the menus and bars stay; the window's flag follows,
    // so the window takes the change for its own). The pointer is kept low in
    // the window, away from the full-screen tool bar, which keeps the pointer
    // shown while it is over it.
    static void setFullScreen(MainWindow &window, bool on)
    {
        // Has to come before the switch: once the window is full screen, a pointer left near the
        // tool bar would keep the cursor shown and the hiding tests would time out.
        QCursor::setPos(window.mapToGlobal(QPoint(window.width() / 2, window.height() - 10)));
        // The second argument is true before the switch and false after it. The two calls belong
        // together, with the event loop run in between so that the window really has its new size
        // when the second one comes.
        window.views()->setWindowMode(on, true);
        if (on)
            window.showFullScreen();
        else
            window.showNormal();
        settle();
        window.views()->setWindowMode(on, false);
        window.setFullScreenMode(on);
        settle();
    }

private slots:
    // QtTest calls this before each test function and again before each data row, so rows start
    // from a new folder. If the check fails here, the test function itself is not run.
    void init()
    {
        TestHome::reset();
        QVERIFY(dir.renew());
    }

    // A notch changes the scale by the square root of 1.1, about 1.0488, so the factor is 1.1 to
    // the power of -delta/240: -120 gives 1.0488 and -240 gives exactly 1.1. A step that would go
    // too far is refused whole, not cut down to the limit: 96 would become about 100.7 and stays
    // 96, and 0.072 would become about 0.0686 and stays 0.072, while 0.08 may still go to about
    // 0.0763.
    void wheelZoomLimits_data()
    {
        QTest::addColumn<double>("from");
        QTest::addColumn<int>("delta");
        QTest::addColumn<double>("to");
        const double notchIn = std::pow(1.1, 0.5); // a notch toward the user
        QTest::newRow("9000 % a notch in gives about 9440 %") << 90.0 << -120 << 90 * notchIn;
        QTest::newRow("9600 % a notch in is refused") << 96.0 << -120 << 96.0;
        QTest::newRow("10000 % a notch out applies") << 100.0 << 120 << 100 / notchIn;
        QTest::newRow("8 % a notch out applies") << 0.08 << 120 << 0.08 / notchIn;
        QTest::newRow("7.2 % a notch out is refused") << 0.072 << 120 << 0.072;
        QTest::newRow("7.2 % a notch in applies") << 0.072 << -120 << 0.072 * notchIn;
        QTest::newRow("two notches in at once") << 1.0 << -240 << 1.1;
    }
    void wheelZoomLimits()
    {
        QFETCH(double, from);
        QFETCH(int, delta);
        QFETCH(double, to);
        // Written before the window is built, so that the view has the wheel set to zoom from the
        // start; unset, a plain wheel scrolls.
        Keys::WheelAction.write(WheelAction::Zoom);
        MainWindow window;
        QVERIFY(showPicture(window, dir.filePath("p.png"), QSize(400, 300)));
        PicView *picView = view(window);
        // Sets the scale directly, past the zoom code and its limits, so a row can start right at
        // a limit without stepping there.
        picView->setTransform(QTransform::fromScale(from, from));
        Input::wheel(picView->viewport(), picView->viewport()->rect().center(), delta);
        // The tolerance is relative, since the expected scales run from about 0.07 to about 96 and
        // one absolute value would be too strict at one end or too loose at the other.
        QVERIFY2(near(scaleOf(picView), to, to * 1e-12), qPrintable(scaleText(picView)));
        // Both axes must get the same factor, or the picture would be stretched.
        QCOMPARE(picView->transform().m22(), picView->transform().m11());
    }

    // A wheel zoom is remembered like a tool zoom (with no undo step), so
    // the picture comes back at that zoom, not at the old one around the
    // centre the wheel zoom moved.
    void wheelZoomIsRecorded()
    {
        Keys::WheelAction.write(WheelAction::Zoom);
        // A second picture in the folder gives navigate() somewhere to go; without it the picture
        // would not be left and shown again.
        QVERIFY(picture("q.png", QSize(400, 300)));
        MainWindow window;
        QVERIFY(showPicture(window, dir.filePath("p.png"), QSize(400, 300), QSize(500, 400)));
        PicView *picView = view(window);
        const QPointF fitted = picView->zoomRatios();
        Input::wheel(picView->viewport(), QPoint(100, 100), 120);
        Input::wheel(picView->viewport(), QPoint(100, 100), 120);
        // The ratio is viewport size over scaled picture size, so it grows as the scale falls. Two
        // notches away from the user zoom out, hence a larger ratio than the fitted one.
        QVERIFY(picView->zoomRatios().x() > fitted.x());
        const double zoomed = scaleOf(picView);
        PicState *state = shownState(scene(window));
        QCOMPARE(QPointF(state->zoomx, state->zoomy), picView->zoomRatios());
        QVERIFY(state->changed);
        QCOMPARE(AppGlobals::undoStack->count(), 0);

        // Lets pending events finish before leaving the picture, so that the zoom restored later
        // is the recorded one and not the effect of a late layout change.
        settle();
        scene(window)->navigate(NavCode::Next);
        scene(window)->navigate(NavCode::Previous);
        settle();
        QVERIFY2(near(scaleOf(picView), zoomed, 1e-9),
                 qPrintable(QStringLiteral("scale %1, zoomed to %2")
                                    .arg(scaleOf(picView), 0, 'g', 12)
                                    .arg(zoomed, 0, 'g', 12)));
    }

    // Zooming by kind works in steps of 1.2: 80 * 1.2 = 96 and 0.12 / 1.2 = 0.1 go through. 90 *
    // 1.2 = 108 and 0.08 / 1.2 = 0.067 are refused and leave the scale as it was. Actual size sets
    // the scale to 1 whatever it was before.
    void zoomByKindsKeepTheLimits_data()
    {
        QTest::addColumn<double>("from");
        QTest::addColumn<int>("kind");
        QTest::addColumn<double>("to");
        QTest::newRow("in from 8000 %") << 80.0 << ZoomKind::In << 96.0;
        QTest::newRow("in from 9000 % is refused") << 90.0 << ZoomKind::In << 90.0;
        QTest::newRow("out from 8 % is refused") << 0.08 << ZoomKind::Out << 0.08;
        QTest::newRow("out from 12 %") << 0.12 << ZoomKind::Out << 0.1;
        QTest::newRow("actual size from 3000 %") << 30.0 << ZoomKind::ActualSize << 1.0;
    }
    void zoomByKindsKeepTheLimits()
    {
        QFETCH(double, from);
        QFETCH(int, kind);
        QFETCH(double, to);
        MainWindow window;
        QVERIFY(showPicture(window, dir.filePath("p.png"), QSize(400, 300)));
        PicView *picView = view(window);
        picView->setTransform(QTransform::fromScale(from, from));
        scene(window)->zoomBy(kind);
        QVERIFY2(near(scaleOf(picView), to, 1e-12), qPrintable(scaleText(picView)));
        // Every kind records the zoom, refused or not.
        PicState *state = shownState(scene(window));
        QCOMPARE(QPointF(state->zoomx, state->zoomy), picView->zoomRatios());
        QVERIFY(state->changed);
    }

    // The expected steps fit a twentieth of the scroll range, held between 1 and 24: 480 / 20 is
    // just 24, 1000 / 20 = 50 is held to 24, 100 / 20 = 5, and a range of 10 still moves by 1, so
    // a short range never leaves the wheel dead.
    void wheelScrollSteps_data()
    {
        QTest::addColumn<int>("maximum");
        QTest::addColumn<int>("step");
        QTest::newRow("maximum 1000 scrolls 24") << 1000 << 24;
        QTest::newRow("maximum 480 scrolls 24") << 480 << 24;
        QTest::newRow("maximum 100 scrolls 5") << 100 << 5;
        QTest::newRow("maximum 10 scrolls 1") << 10 << 1;
    }
    void wheelScrollSteps()
    {
        QFETCH(int, maximum);
        QFETCH(int, step);
        const QSize viewSize(400, 300);
        // At actual size the vertical range is the picture's height minus the viewport's.
        MainWindow window;
        // The height is the viewport's 300 plus the wanted maximum, so at scale 1 a maximum of 100
        // needs a picture 400 high. The width of 200 stays below the view's 400, because a
        // horizontal bar would take height from the viewport and lengthen the vertical range.
        QVERIFY(showPicture(window,
                            dir.filePath("p.png"),
                            QSize(200, viewSize.height() + maximum),
                            viewSize));
        scene(window)->zoomBy(ZoomKind::ActualSize);
        settle();
        QScrollBar *bar = view(window)->verticalScrollBar();
        // Checks the setup before the step is measured, since the step depends on this range.
        QCOMPARE(bar->maximum(), maximum);
        QCOMPARE(view(window)->horizontalScrollBar()->maximum(), 0);

        QWidget *port = view(window)->viewport();
        const int before = bar->value();
        Input::wheel(port, QPoint(50, 50), -120); // toward the user: down
        QCOMPARE(bar->value() - before, step);
        Input::wheel(port, QPoint(50, 50), 120);
        QCOMPARE(bar->value(), before);
    }

    // The effect column is a small code read by the chain of branches in the test: a direction,
    // "nothing", "zoom out", "rotate" with the angle expected afterwards, or else the name of the
    // file that should be shown.
    void wheelActions_data()
    {
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("wheelSetting");      // 0: not set
        QTest::addColumn<int>("shiftWheelSetting"); // 0: not set
        QTest::addColumn<int>("delta");
        QTest::addColumn<QString>("effect");
        // Held as int because the column is declared int and QtTest checks the type of the values
        // put into a row; the other modifiers are cast for the same reason.
        const int none = Qt::NoModifier;
        const int shift = Qt::ShiftModifier;
        QTest::newRow("plain wheel scrolls vertically") << none << 0 << 0 << -120 << "down";
        QTest::newRow("Shift+wheel scrolls horizontally") << shift << 0 << 0 << -120 << "right";
        QTest::newRow("Shift+wheel away scrolls left") << shift << 0 << 0 << 120 << "left";
        QTest::newRow("Ctrl+wheel does nothing")
                << int(Qt::ControlModifier) << 0 << 0 << -120 << "nothing";
        QTest::newRow("Shift+Ctrl+wheel does nothing")
                << int(Qt::ShiftModifier | Qt::ControlModifier) << 0 << 0 << -120 << "nothing";
        QTest::newRow("Alt+wheel does nothing")
                << int(Qt::AltModifier) << 0 << 0 << -120 << "nothing";
        QTest::newRow("wheel set to zoom, away zooms out")
                << none << WheelAction::Zoom << 0 << 120 << "zoom out";
        QTest::newRow("wheel set to rotate, toward the user turns clockwise")
                << none << WheelAction::Rotate << 0 << -120 << "rotate 3";
        QTest::newRow("wheel set to rotate, away turns back")
                << none << WheelAction::Rotate << 0 << 120 << "rotate 357";
        QTest::newRow("wheel set to next/previous, away goes back")
                << none << WheelAction::NextPrevious << 0 << 120 << "a.png";
        QTest::newRow("Shift+wheel set to next/previous, toward the user goes on")
                << shift << 0 << WheelAction::NextPrevious << -120 << "c.png";
        QTest::newRow("no vertical turn does nothing") << none << 0 << 0 << 0 << "nothing";
        QTest::newRow("unknown action does nothing") << none << 3 << 0 << -120 << "nothing";
    }
    void wheelActions()
    {
        QFETCH(int, modifiers);
        QFETCH(int, wheelSetting);
        QFETCH(int, shiftWheelSetting);
        QFETCH(int, delta);
        QFETCH(QString, effect);
        // Zero means the key is left unwritten, so these rows test the default action and not a
        // stored 0.
        if (wheelSetting)
            Keys::WheelAction.write(wheelSetting);
        if (shiftWheelSetting)
            Keys::ShiftWheelAction.write(shiftWheelSetting);
        // The neighbours sort before and after b.png, so going back must show a.png and going on
        // must show c.png.
        QVERIFY(picture("a.png", QSize(64, 48)));
        QVERIFY(picture("c.png", QSize(64, 48)));
        MainWindow window;
        QVERIFY(showPicture(window, dir.filePath("b.png"), QSize(1200, 1000), QSize(400, 300)));
        PicScene *picScene = scene(window);
        PicView *picView = view(window);
        picScene->zoomBy(ZoomKind::ActualSize);
        settle();
        QScrollBar *hbar = picView->horizontalScrollBar();
        QScrollBar *vbar = picView->verticalScrollBar();
        // Makes sure there is room to scroll both ways. A picture of 1200 x 1000 in a 400 x 300
        // view leaves ranges of at least 800 and 700, well over the 480 from which a notch moves
        // the full 24 pixels.
        QVERIFY(hbar->maximum() > 100 && vbar->maximum() > 100);
        const int h = hbar->value();
        const int v = vbar->value();

        Input::wheel(picView->viewport(), QPoint(60, 60), delta, Qt::KeyboardModifiers(modifiers));

        // Gathers the whole state after the wheel event, so a failing row shows what happened
        // instead of the expected effect.
        const QString seen = QStringLiteral("h %1 -> %2, v %3 -> %4, %5, rotation %6, %7")
                                     .arg(h)
                                     .arg(hbar->value())
                                     .arg(v)
                                     .arg(vbar->value())
                                     .arg(scaleText(picView))
                                     .arg(picScene->rotation())
                                     .arg(QFileInfo(picScene->currentFilePath()).fileName());
        const bool onB = picScene->currentFilePath().endsWith(QLatin1String("b.png"));
        // Rules out side effects: a scroll or an ignored wheel must not also change the picture,
        // its rotation or its scale.
        const bool scrolledOnly = onB && picScene->rotation() == 0 && scaleOf(picView) == 1.0;
        if (effect == "down")
            QVERIFY2(scrolledOnly && hbar->value() == h && vbar->value() == v + 24,
                     qPrintable(seen));
        else if (effect == "right")
            QVERIFY2(scrolledOnly && hbar->value() == h + 24 && vbar->value() == v,
                     qPrintable(seen));
        else if (effect == "left")
            QVERIFY2(scrolledOnly && hbar->value() == h - 24 && vbar->value() == v,
                     qPrintable(seen));
        else if (effect == "nothing")
            QVERIFY2(scrolledOnly && hbar->value() == h && vbar->value() == v, qPrintable(seen));
        else if (effect == "zoom out")
            QVERIFY2(onB && near(scaleOf(picView), 1 / std::pow(1.1, 0.5)), qPrintable(seen));
        else if (effect.startsWith("rotate"))
            QVERIFY2(onB && picScene->rotation() == effect.mid(7).toDouble(), qPrintable(seen));
        else
            QVERIFY2(picScene->currentFilePath().endsWith(effect)
                             && window.windowTitle() == effect + QStringLiteral(" - Varnel"),
                     qPrintable(seen));
    }

    // A resize keeps the zoom ratios and works the scale out again from them. The width ratio is
    // 1004 / (2000 * 0.5) = 1.004, so at 506 wide the scale is 506 / 2008, about 0.252. The height
    // would allow 406 / 1004, about 0.404, and the smaller one wins so that the picture still
    // fits.
    void resizeFitsTheSamePartOfThePicture()
    {
        MainWindow window;
        QVERIFY(showPicture(window, dir.filePath("p.png"), QSize(2000, 1000), QSize(1004, 804)));
        PicView *picView = view(window);
        QVERIFY2(near(scaleOf(picView), 0.5), qPrintable(scaleText(picView)));
        QVERIFY(sizeView(window, QSize(506, 406)));
        // The ratios (1.004, 1.004) turned back into a scale for 506 x 406.
        const double expected = qMin(506 / (2000 * 1.004), 406 / (1000 * 1.004));
        QVERIFY2(near(scaleOf(picView), expected), qPrintable(scaleText(picView)));
    }

    // At 0.5 * 1.44 = 0.72 the picture is 1440 x 720 in a view of 1004 x 804, so only the
    // horizontal bar is needed. Its coming shrinks the viewport, which looks like a resize, but
    // must not make the view work out a new scale as a real resize does.
    void scrollBarsComingDoNotRescale()
    {
        MainWindow window;
        QVERIFY(showPicture(window, dir.filePath("p.png"), QSize(2000, 1000), QSize(1004, 804)));
        PicView *picView = view(window);
        scene(window)->zoomBy(ZoomKind::In);
        scene(window)->zoomBy(ZoomKind::In);
        QVERIFY(!picView->horizontalScrollBar()->isVisible()); // they come from the event loop
        settle();
        QVERIFY(picView->horizontalScrollBar()->isVisible());
        QVERIFY2(near(scaleOf(picView), 0.5 * 1.2 * 1.2), qPrintable(scaleText(picView)));
    }

    void fullScreenPolicyAndReturn()
    {
        MainWindow window;
        // Fitted at 0.3 and zoomed in twice, the picture is 864 x 432, larger than 604 x 404 in
        // both directions, so both bars are there for full screen to remove.
        QVERIFY(showPicture(window, dir.filePath("p.png"), QSize(2000, 1000), QSize(604, 404)));
        PicView *picView = view(window);
        scene(window)->zoomBy(ZoomKind::In);
        scene(window)->zoomBy(ZoomKind::In);
        settle();
        QVERIFY(picView->verticalScrollBar()->isVisible());
        const double windowed = scaleOf(picView);
        const QSize windowedViewport = picView->viewport()->size();

        setFullScreen(window, true);
        QCOMPARE(BaseView::windowMode(), int(BaseView::FullScreen));
        QCOMPARE(picView->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QCOMPARE(picView->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QVERIFY(!picView->verticalScrollBar()->isVisible());
        QVERIFY(!picView->horizontalScrollBar()->isVisible());

        setFullScreen(window, false);
        QCOMPARE(BaseView::windowMode(), int(BaseView::Windowed));
        QCOMPARE(picView->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
        // The viewport has to be back at its old size before the scales can be compared, since the
        // scale follows from the viewport size and the kept ratios.
        QCOMPARE(picView->viewport()->size(), windowedViewport);
        QVERIFY2(near(scaleOf(picView), windowed, 1e-9),
                 qPrintable(scaleText(picView) + QStringLiteral(", windowed %1").arg(windowed)));
    }

    // The window is resized while the browser view is in front, so the picture view has to catch
    // up when it is shown again. Taking 498 x 398 from the window leaves a viewport of 506 x 406,
    // and the scale must be the one a resize in plain sight gives.
    void shownAgainAfterAResize()
    {
        MainWindow window;
        QVERIFY(showPicture(window, dir.filePath("p.png"), QSize(2000, 1000), QSize(1004, 804)));
        window.setView(ViewId::Browser);
        window.resize(window.size() - QSize(498, 398));
        settle();
        window.setView(ViewId::Image);
        settle();
        PicView *picView = view(window);
        QCOMPARE(picView->viewport()->size(), QSize(506, 406));
        const double expected = qMin(506 / (2000 * 1.004), 406 / (1000 * 1.004));
        QVERIFY2(near(scaleOf(picView), expected), qPrintable(scaleText(picView)));
    }

    // Stored 1 means never, 2 means always, and a number that is no policy, such as 7, falls back
    // to as needed. The -1 marks a row where nothing is written, which is not the same as storing
    // 0.
    void scrollBarPolicyPreference_data()
    {
        QTest::addColumn<int>("stored"); // -1: not stored
        QTest::addColumn<int>("policy");
        QTest::newRow("absent: as needed") << -1 << int(Qt::ScrollBarAsNeeded);
        QTest::newRow("never") << 1 << int(Qt::ScrollBarAlwaysOff);
        QTest::newRow("always") << 2 << int(Qt::ScrollBarAlwaysOn);
        QTest::newRow("no policy: as needed") << 7 << int(Qt::ScrollBarAsNeeded);
    }
    void scrollBarPolicyPreference()
    {
        QFETCH(int, stored);
        QFETCH(int, policy);
        MainWindow window;
        PicView *picView = view(window);
        if (stored >= 0)
            Keys::ScrollBarsWin.write(stored);
        // The window already exists when the key is written, so the view has to be told to read
        // its preferences again.
        picView->loadPrefs();
        QCOMPARE(int(picView->verticalScrollBarPolicy()), policy);
        QCOMPARE(int(picView->horizontalScrollBarPolicy()), policy);
    }

    // First the values with nothing stored, then stored ones. The maximum initial zoom is stored
    // in percent and used as a factor: 300.0 becomes 3.0.
    void preferenceValues()
    {
        MainWindow window;
        PicView *picView = view(window);
        QCOMPARE(PicView::wheelAction(), 8);
        QCOMPARE(PicView::shiftWheelAction(), 16);
        QCOMPARE(PicView::scrollBarsFullScreen(), 1);
        QCOMPARE(PicView::scrollBarsWindowed(), 0);
        QCOMPARE(PicView::maxInitialZoom(), 1.25);
        Keys::MaxInitialZoom.write(300.0);
        Keys::WheelAction.write(WheelAction::Rotate);
        picView->loadPrefs();
        QCOMPARE(PicView::maxInitialZoom(), 3.0);
        QCOMPARE(PicView::wheelAction(), int(WheelAction::Rotate));
        // A maximum that is no positive number would fit every picture at scale 0.
        Keys::MaxInitialZoom.write(0.0);
        picView->loadPrefs();
        QCOMPARE(PicView::maxInitialZoom(), 1.25);
    }

    void pointerHidesInFullScreen()
    {
        MainWindow window;
        QVERIFY(showPicture(window, dir.filePath("p.png"), QSize(400, 300)));
        PicView *picView = view(window);
        QWidget *port = picView->viewport();
        QVERIFY(!(picView->flags() & PicView::AutoHide));
        // The pointer stays off the full-screen tool bar, which keeps it shown.
        PointerLog pointer;

        QElapsedTimer clock;
        // Started before the switch, because the hide timer starts somewhere inside it. The
        // measured time can then only be longer than the real delay, so the lower bound cannot
        // fail through a slow switch.
        clock.start();
        setFullScreen(window, true);
        QVERIFY(picView->flags() & PicView::AutoHide);
        QVERIFY(picView->isHideTimerRunning());
        QCOMPARE(port->cursor().shape(), Qt::OpenHandCursor);
        QTRY_COMPARE_WITH_TIMEOUT(port->cursor().shape(), Qt::BlankCursor, 6000);
        // Timers may fire up to 5 % early.
        QVERIFY2(clock.elapsed() >= 1900, qPrintable(QString::number(clock.elapsed())));

        // A move shows the pointer again and starts over; a press keeps it.
        Input::move(port, QPoint(30, 30));
        QCOMPARE(port->cursor().shape(), Qt::OpenHandCursor);
        QVERIFY(picView->isHideTimerRunning());
        // (The Move tool closes its hand while dragging.)
        Input::press(port, QPoint(30, 30));
        // With the timer stopped the pointer cannot vanish during a drag, however long the button
        // is held; the release starts the countdown again.
        QVERIFY(!picView->isHideTimerRunning());
        QCOMPARE(port->cursor().shape(), Qt::ClosedHandCursor);
        Input::release(port, QPoint(30, 30));
        QVERIFY(picView->isHideTimerRunning());
        QCOMPARE(port->cursor().shape(), Qt::OpenHandCursor);

        // Back in a window the pointer stays.
        setFullScreen(window, false);
        QVERIFY(!(picView->flags() & PicView::AutoHide));
        QVERIFY(!picView->isHideTimerRunning());
        QCOMPARE(port->cursor().shape(), Qt::OpenHandCursor);
        // Outside full screen a move must not start the countdown, or the pointer would vanish
        // over an ordinary window.
        Input::move(port, QPoint(40, 40));
        QVERIFY(!picView->isHideTimerRunning());
    }

    void pointerHidesSoonerDuringASlideshow()
    {
        QVERIFY(picture("b.png", QSize(400, 300)));
        MainWindow window;
        QVERIFY(showPicture(window, dir.filePath("a.png"), QSize(400, 300)));
        PicView *picView = view(window);
        QWidget *port = picView->viewport();
        PointerLog pointer;
        setFullScreen(window, true);
        scene(window)->setPlaying(true);
        QCOMPARE(picView->hideDelay(), 400);
        // A move starts the countdown afresh, now with the short slideshow delay in place of the
        // one begun on entering full screen.
        Input::move(port, QPoint(30, 30));
        QCOMPARE(port->cursor().shape(), Qt::OpenHandCursor);
        QElapsedTimer clock;
        clock.start();
        // The timeout also tells the two delays apart: 400 ms less 5 % is 380 ms, while the normal
        // 2000 ms timer could not fire before 1900 ms, well past the 1500 ms allowed here.
        QTRY_COMPARE_WITH_TIMEOUT(port->cursor().shape(), Qt::BlankCursor, 1500);
        QVERIFY2(clock.elapsed() >= 380 && clock.elapsed() < 1500,
                 qPrintable(QString::number(clock.elapsed())));
        scene(window)->togglePlaying(false);
        scene(window)->setPlaying(false);
        QCOMPARE(picView->hideDelay(), 2000);
        setFullScreen(window, false);
    }

    void mouseRouting()
    {
        MainWindow window;
        QVERIFY(showPicture(window, dir.filePath("p.png"), QSize(400, 300)));
        PicView *picView = view(window);
        QWidget *port = picView->viewport();
        // The steps below rely on a tool that drags on a left press, so the starting tool is
        // checked first.
        QCOMPARE(ToolId::current, ToolId::Move);

        // A right press opens the context menu and never starts a drag.
        Input::press(port, QPoint(50, 50), Qt::RightButton);
        QVERIFY(!(picView->flags() & PicView::Dragging));
        Input::release(port, QPoint(50, 50), Qt::RightButton);

        Input::press(port, QPoint(50, 50));
        QVERIFY(picView->flags() & PicView::Dragging);
        Input::move(port, QPoint(60, 60), Qt::LeftButton);
        Input::release(port, QPoint(60, 60));
        QVERIFY(!(picView->flags() & PicView::Dragging));

        // The Crop tool takes presses itself.
        scene(window)->setTool(ToolId::Crop);
        Input::press(port, QPoint(50, 50));
        QVERIFY(!(picView->flags() & PicView::Dragging));
        Input::release(port, QPoint(50, 50));

        // A window-mode switch ends a drag.
        scene(window)->setTool(ToolId::Zoom);
        Input::press(port, QPoint(50, 50));
        QVERIFY(picView->flags() & PicView::Dragging);
        // The first call of the pair, made while the button is still down, must end the drag by
        // itself. The mode stays windowed, so the announcement alone is enough, and the second
        // call then completes the pair.
        window.views()->setWindowMode(false, true);
        QVERIFY(!(picView->flags() & PicView::Dragging));
        window.views()->setWindowMode(false, false);
        Input::release(port, QPoint(50, 50));
    }

    // Holding the button down pauses the movie and letting go resumes it. isAnimated() follows the
    // playing state: it is false while the movie is paused, even though the picture still has its
    // frames.
    void pressPausesAnAnimation()
    {
        QVERIFY(Fixtures::writeGif(dir.filePath("anim.gif"),
                                   Fixtures::colourFrames(QSize(40, 30), 4)));
        MainWindow window;
        QVERIFY(start(window));
        window.openFile(dir.filePath("anim.gif"));
        Pic *pic = scene(window)->picture();
        QVERIFY(pic->isAnimated());
        QCOMPARE(pic->movieState(), QMovie::Running);
        QWidget *port = view(window)->viewport();
        Input::press(port, QPoint(20, 20));
        QCOMPARE(pic->movieState(), QMovie::Paused);
        QVERIFY(!pic->isAnimated());
        Input::release(port, QPoint(20, 20));
        QCOMPARE(pic->movieState(), QMovie::Running);
        QVERIFY(pic->isAnimated());
    }
};

// The class carries Q_OBJECT but is defined in a source file, so its moc output has to be included
// below, after the class; without it the test would not link.
VARNEL_TEST_MAIN(TestPicView)
#include "tst_picview.moc"
