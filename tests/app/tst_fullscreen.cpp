#include "testmain.h"

#include "app/fstoolbar.h"
#include "app/proxytoolbar.h"
#include "base/settingskeys.h"
#include "browser/baseview.h"
#include "commandharness.h"
#include "imageview/picview.h"
#include "imageview/toolids.h"
#include "input.h"
#include "pointerlog.h"
#include "testfolder.h"

#include <QMenuBar>

#include <cmath>
#include <QScreen>
#include <QScrollBar>
#include <QToolBar>

using namespace CommandHarness;

namespace {
ProxyToolBar *proxyOf(MainWindow &window)
{
    BaseView *page = window.views()->view(ViewId::Image);
    return page ? page->toolBarProxy() : nullptr;
}

QString describe(const QRect &r)
{
    return QStringLiteral("(%1, %2, %3 x %4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

QString keysText(const QAction *action)
{
    QStringList keys;
    for (const QKeySequence &key : action->shortcuts())
        keys << key.toString();
    return keys.join(QLatin1String(", "));
}

// What full screen changes on the window, as text.
QString surface(MainWindow &window)
{
    const QAction *full = action("Full Screen");
    return QStringLiteral("full screen %1; menus %2; tool bar %3; keys %4; text %5; mode %6")
            .arg(window.isFullScreenMode())
            .arg(window.menuBar()->isVisible())
            .arg(window.mainActions()->mainToolBar()->isVisible())
            .arg(keysText(full), full->text())
            .arg(BaseView::windowMode());
}

const QString windowedSurface = QStringLiteral(
        "full screen 0; menus 1; tool bar 1; keys F, F11; text Full Screen; mode 2");
const QString fullSurface = QStringLiteral(
        "full screen 1; menus 0; tool bar 0; keys F, F11, Esc; text Leave Full Screen; mode 1");

// Records every place the bar is moved to.
class BarMoves : public QObject
{
public:
    explicit BarMoves(QWidget *bar) { bar->installEventFilter(this); }
    QList<QPoint> positions;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Move)
            positions.append(static_cast<QMoveEvent *>(event)->pos());
        return false;
    }
};
} // namespace

// Full-screen mode and its sliding tool bar, offscreen (where full screen
// and maximize change the window's geometry, from the event loop).
class TestFullScreen : public QObject
{
    Q_OBJECT

    TestFolder dir;

    // A shown window with a picture, its pointer parked low on the screen,
    // away from where the bar comes in.
    bool open(MainWindow &window)
    {
        if (!writePictures(dir.filePath("pics"), {"b.png"}, QSize(400, 300))
            || !ViewHarness::showPicture(window, dir.filePath("pics/a.png"), QSize(400, 300)))
            return false;
        const QRect screen = window.screen()->geometry();
        QCursor::setPos(screen.center().x(), screen.bottom() - 5);
        QCoreApplication::processEvents();
        return window.view() == ViewId::Image && proxyOf(window);
    }

    static bool fullScreenReached(MainWindow &window, bool full)
    {
        const QRect screen = window.screen()->geometry();
        // The views learn the new mode once the window has settled.
        return QTest::qWaitFor([&] {
            return bool(window.windowState() & Qt::WindowFullScreen) == full
                   && (window.geometry() == screen) == full && !window.windowStateSettling()
                   && BaseView::windowMode() == (full ? BaseView::FullScreen : BaseView::Windowed);
        });
    }

    // Full screen through the command, the bar slid in and still.
    static bool enterFullScreen(MainWindow &window)
    {
        action("Full Screen")->trigger();
        ProxyToolBar *proxy = proxyOf(window);
        return fullScreenReached(window, true) && QTest::qWaitFor([proxy] {
                   return proxy->slidingBar()->y() == 0 && !proxy->isSliding();
               });
    }

    // A shown window with a picture in full screen, the bar slid in and still.
    bool openInFullScreen(MainWindow &window) { return open(window) && enterFullScreen(window); }

    // Rows for a pointer that stays where it is (where programs cannot move
    // it) and for one that goes where it is sent (X11).
    static void pointerModes()
    {
        QTest::addColumn<bool>("pointerFollows");
        QTest::newRow("the pointer stays where it is") << false;
        QTest::newRow("the pointer goes where it is sent") << true;
    }

private slots:
    void init() { TestHome::reset(); }

    void enterAndLeave_data()
    {
        QTest::addColumn<bool>("maximized");
        QTest::addColumn<bool>("byEscape");
        QTest::newRow("from a normal window, back by Escape") << false << true;
        QTest::newRow("from a normal window, back by F") << false << false;
        QTest::newRow("from a maximized window, back by Escape") << true << true;
    }
    void enterAndLeave()
    {
        QFETCH(bool, maximized);
        QFETCH(bool, byEscape);
        PointerLog pointer;
        MainWindow window;
        QVERIFY(open(window));
        window.setGeometry(120, 90, 640, 480);
        QTRY_COMPARE(window.geometry(), QRect(120, 90, 640, 480));
        if (maximized) {
            window.showMaximized();
            QTRY_VERIFY(window.isMaximized() && window.geometry() != QRect(120, 90, 640, 480));
        }
        QTRY_VERIFY(!window.isFullScreen());
        const QRect before = window.geometry();
        QCOMPARE(surface(window), windowedSurface);

        QTest::keyClick(&window, Qt::Key_F);
        QVERIFY(fullScreenReached(window, true));
        QCOMPARE(surface(window), fullSurface);
        QVERIFY(proxyOf(window)->inUse());
        QCOMPARE(action("Full Screen")->toolTip(), QStringLiteral("Leave Full Screen (F)"));

        QTest::keyClick(&window, byEscape ? Qt::Key_Escape : Qt::Key_F);
        QVERIFY(fullScreenReached(window, false));
        QTRY_COMPARE(window.geometry(), before);
        QCOMPARE(window.isMaximized(), maximized);
        QCOMPARE(surface(window), windowedSurface);
        QVERIFY(!proxyOf(window)->inUse());
        QVERIFY(!proxyOf(window)->slidingBar()->isVisible());
        QCOMPARE(action("Full Screen")->toolTip(), QStringLiteral("Full Screen (F)"));

        // Escape is Full Screen's only while in full screen.
        QTest::keyClick(&window, Qt::Key_Escape);
        QCoreApplication::processEvents();
        QCOMPARE(surface(window), windowedSurface);
        QCOMPARE(window.geometry(), before);
        QVERIFY(!window.isFullScreen());
    }

    // The picture comes back as it was shown in the window: at its zoom and
    // centre, through the sizes the window passes on its way there and back.
    void viewComesBack_data()
    {
        QTest::addColumn<int>("zoomSteps"); // Zoom In steps before, -1: fitted
        QTest::addColumn<bool>("maximized");
        QTest::newRow("fitted") << -1 << false;
        QTest::newRow("zoomed in twice") << 2 << false;
        QTest::newRow("zoomed in once, maximized") << 1 << true;
    }
    void viewComesBack()
    {
        QFETCH(int, zoomSteps);
        QFETCH(bool, maximized);
        PointerLog pointer;
        MainWindow window;
        QVERIFY(writePictures(dir.filePath("wide"), {"w.png"}, QSize(2000, 1000)));
        QVERIFY(start(window));
        window.setGeometry(120, 90, 640, 500);
        QTRY_COMPARE(window.geometry(), QRect(120, 90, 640, 500));
        if (maximized) {
            window.showMaximized();
            QTRY_VERIFY(window.isMaximized() && window.geometry() != QRect(120, 90, 640, 500));
        }
        window.openFile(dir.filePath("wide/w.png"));
        for (int i = 0; i < zoomSteps; ++i)
            action("Zoom In")->trigger();
        if (zoomSteps < 0)
            action("Zoom to Fit")->trigger();
        QCoreApplication::processEvents();
        PicView *view = window.views()->view(ViewId::Image)->asPicView();
        const double scale = std::abs(view->transform().m11());
        const QPointF centre = window.imageScene()->viewCenter();

        action("Full Screen")->trigger();
        QVERIFY(fullScreenReached(window, true));
        QVERIFY(std::abs(view->transform().m11()) != scale);
        action("Full Screen")->trigger();
        QVERIFY(fullScreenReached(window, false));
        QTRY_VERIFY(!window.windowStateSettling());
        QCoreApplication::processEvents();
        QVERIFY2(std::abs(std::abs(view->transform().m11()) - scale) < 1e-9,
                 qPrintable(QStringLiteral("scale %1, before %2")
                                    .arg(std::abs(view->transform().m11()), 0, 'g', 12)
                                    .arg(scale, 0, 'g', 12)));
        const QPointF now = window.imageScene()->viewCenter();
        QVERIFY2(std::abs(now.x() - centre.x()) < 1 && std::abs(now.y() - centre.y()) < 1,
                 qPrintable(QStringLiteral("centre (%1, %2), before (%3, %4)")
                                    .arg(now.x())
                                    .arg(now.y())
                                    .arg(centre.x())
                                    .arg(centre.y())));
    }

    // With the main tool bar switched off, leaving full screen leaves it off.
    void hiddenToolBarStaysHidden()
    {
        PointerLog pointer;
        MainWindow window;
        QVERIFY(open(window));
        action("ToolBar")->trigger();
        QToolBar *bar = window.mainActions()->mainToolBar();
        QVERIFY(!bar->isVisible());
        action("Full Screen")->trigger();
        QVERIFY(fullScreenReached(window, true));
        action("Full Screen")->trigger();
        QVERIFY(fullScreenReached(window, false));
        QVERIFY(!bar->isVisible());
        QCOMPARE(window.mainActions()->bars() & 1, 0);
        QVERIFY(window.menuBar()->isVisible());
    }

    // Entering sends the pointer onto the bar, which slides down 2 pixels a
    // step from just above the view until its top is the view's top, centred
    // on the full-screen width (the view has that width only after the
    // window has become full screen).
    void barSlidesInCentred_data() { pointerModes(); }
    void barSlidesInCentred()
    {
        QFETCH(bool, pointerFollows);
        PointerLog pointer(pointerFollows ? PointerLog::Follow : PointerLog::Stay);
        MainWindow window;
        QVERIFY(open(window));
        ProxyToolBar *proxy = proxyOf(window);
        FSToolBar *bar = proxy->slidingBar();
        BarMoves moves(bar);
        QWidget *view = window.views()->view(ViewId::Image);

        action("Full Screen")->trigger();
        // Until the window has its full-screen size the views keep their mode.
        QCOMPARE(BaseView::windowMode(), int(BaseView::Switching));
        QVERIFY(!proxy->inUse());
        QVERIFY(fullScreenReached(window, true));
        QVERIFY(proxy->inUse());
        QVERIFY(bar->isVisible());
        const int h = bar->height();
        QVERIFY2(h > 20, qPrintable(QString::number(h)));
        QTRY_COMPARE(bar->y(), 0);
        QTRY_VERIFY(!proxy->isSliding());

        if (pointerFollows) {
            // The moves the pointer reported on its way (first where the
            // window was) leave the bar shown, with the pointer on it.
            QTRY_VERIFY(proxy->isCursorOverBar());
            QTRY_VERIFY(!proxy->isSliding());
            QCOMPARE(bar->y(), 0);
            QCOMPARE(proxy->slideDirection(), 1);
        }
        QList<int> ys;
        for (const QPoint &p : qAsConst(moves.positions)) {
            if (ys.isEmpty() || ys.last() != p.y())
                ys << p.y();
        }
        QCOMPARE(ys.first(), -h);
        for (int i = 1; i < ys.size() && !pointerFollows; ++i) {
            const int step = ys.at(i) - ys.at(i - 1);
            QVERIFY2(step == 2 || (i == ys.size() - 1 && step == 1),
                     qPrintable(QStringLiteral("step %1 of %2 from %3")
                                        .arg(i)
                                        .arg(step)
                                        .arg(ys.at(i - 1))));
        }

        const int screenWidth = window.screen()->geometry().width();
        QCOMPARE(view->width(), screenWidth);
        QCOMPARE(bar->x(), (screenWidth - bar->width()) / 2);
        QCOMPARE(proxy->triggerRect(), QRect(QPoint(0, 0), QPoint(screenWidth, 7)));
        QCOMPARE(proxy->barRect(), QRect(QPoint(0, 0), QPoint(screenWidth, h)));

        // The pointer was last sent onto the middle of the bar's strip, over the bar.
        QVERIFY(!pointer.requests.isEmpty());
        const QPoint asked = view->mapFromGlobal(pointer.requests.last());
        QVERIFY2(bar->geometry().contains(asked),
                 qPrintable(QStringLiteral("asked (%1, %2), bar %3")
                                    .arg(asked.x())
                                    .arg(asked.y())
                                    .arg(describe(bar->geometry()))));
        QCOMPARE(asked.y(), h / 2);
    }

    // Where the pointer is sent when the bar comes in: onto the bar from the
    // left of it, from the right of it, and nowhere when it is already there.
    void pointerSentOntoTheBar_data()
    {
        QTest::addColumn<QString>("from");
        QTest::newRow("left of the bar") << "left";
        QTest::newRow("right of the bar") << "right";
        QTest::newRow("below the middle of the bar") << "middle";
    }
    void pointerSentOntoTheBar()
    {
        QFETCH(QString, from);
        MainWindow window;
        QVERIFY(open(window));
        ProxyToolBar *proxy = proxyOf(window);
        {
            PointerLog pointer;
            QVERIFY(enterFullScreen(window));
        }
        FSToolBar *bar = proxy->slidingBar();
        QWidget *view = window.views()->view(ViewId::Image);
        const int x = from == "left"    ? bar->x() / 2
                      : from == "right" ? bar->geometry().right()
                                                  + (view->width() - bar->geometry().right()) / 2
                                        : bar->geometry().center().x();
        // The pointer goes low; the bar slides out; it is called in again.
        QCursor::setPos(view->mapToGlobal(QPoint(x, view->height() - 5)));
        QTRY_COMPARE(bar->y(), -bar->height());
        PointerLog pointer;
        QPoint pos;
        proxy->moveCursorForBar(true, pos);
        QCOMPARE(pointer.requests.size(), 1);
        const QPoint asked = view->mapFromGlobal(pointer.requests.first());
        QCOMPARE(asked, pos);
        const int expectedX = from == "left"    ? bar->x() + 100
                              : from == "right" ? bar->geometry().right() + 1 - 100
                                                : x;
        QCOMPARE(asked, QPoint(expectedX, bar->height() / 2));
        QVERIFY(proxy->isSliding());
        QTRY_COMPARE(bar->y(), 0);
    }

    // The pointer below the bar's strip sends it up until it is wholly above
    // the view; the top 8 rows call it down again; moving within the strip
    // beside it keeps it.
    void pointerSlidesTheBar()
    {
        PointerLog pointer;
        MainWindow window;
        QVERIFY(openInFullScreen(window));
        ProxyToolBar *proxy = proxyOf(window);
        FSToolBar *bar = proxy->slidingBar();
        QWidget *port = window.views()->view(ViewId::Image)->viewport();
        const int h = bar->height();

        Input::move(port, QPoint(5, h - 1)); // in the strip, beside the bar
        QCOMPARE(proxy->slideDirection(), 1);
        Input::move(port, QPoint(5, h + 1));
        QCOMPARE(proxy->slideDirection(), -1);
        // Back into its strip while it goes up: it goes on.
        Input::move(port, QPoint(bar->geometry().center().x(), h - 1));
        QCOMPARE(proxy->slideDirection(), -1);
        QTRY_COMPARE(bar->y(), -h);
        QTRY_VERIFY(!proxy->isSliding());

        Input::move(port, QPoint(300, 8)); // just below the top 8 rows
        QCOMPARE(proxy->slideDirection(), -1);
        QVERIFY(!proxy->isSliding());
        Input::move(port, QPoint(300, 7));
        QCOMPARE(proxy->slideDirection(), 1);
        QTRY_COMPARE(bar->y(), 0);
    }

    // The slideshow sends the pointer below the bar and the bar up, also
    // where the pointer cannot be moved (no mouse move follows); stopping it
    // calls the bar back.
    void slideshowMovesThePointerOffTheBar_data() { pointerModes(); }
    void slideshowMovesThePointerOffTheBar()
    {
        QFETCH(bool, pointerFollows);
        PointerLog pointer(pointerFollows ? PointerLog::Follow : PointerLog::Stay);
        MainWindow window;
        QVERIFY(open(window));
        ProxyToolBar *proxy = proxyOf(window);
        FSToolBar *bar = proxy->slidingBar();
        QWidget *view = window.views()->view(ViewId::Image);
        QVERIFY(enterFullScreen(window));
        // The pointer is over the bar, where it was sent.
        QCursor::setPos(pointer.requests.last());
        QTRY_VERIFY(proxy->isCursorOverBar());

        pointer.requests.clear();
        action("Slideshow")->trigger();
        QCOMPARE(window.view(), ViewId::Slideshow);
        QCOMPARE(pointer.requests.size(), 1);
        QCOMPARE(view->mapFromGlobal(pointer.requests.first()).y(), bar->height() + 20);
        QTRY_COMPARE(bar->y(), -bar->height());
        if (!pointerFollows)
            return;

        QTRY_VERIFY(!proxy->isCursorOverBar());
        pointer.requests.clear();
        action("Slideshow")->trigger();
        QCOMPARE(window.view(), ViewId::Image);
        QCOMPARE(pointer.requests.size(), 1);
        QCOMPARE(view->mapFromGlobal(pointer.requests.first()).y(), bar->height() / 2);
        QTRY_COMPARE(bar->y(), 0);
        QTRY_VERIFY(proxy->isCursorOverBar());
    }

    // The browser has no sliding bar: switching to it in full screen hides
    // the bar, and back in the image view it comes in again.
    void browserHidesTheBar()
    {
        PointerLog pointer;
        MainWindow window;
        QVERIFY(openInFullScreen(window));
        ProxyToolBar *proxy = proxyOf(window);
        FSToolBar *bar = proxy->slidingBar();

        action("Browser View")->trigger();
        QCOMPARE(window.view(), ViewId::Browser);
        QVERIFY(!proxy->inUse());
        QVERIFY(!bar->isVisible());
        QVERIFY(!proxy->isSliding());
        QCOMPARE(surface(window), fullSurface);

        action("Image View")->trigger();
        QVERIFY(proxy->inUse());
        QVERIFY(bar->isVisible());
        QCOMPARE(bar->x(), (window.width() - bar->width()) / 2);
        QTRY_COMPARE(bar->y(), 0);
    }

    // A window that leaves or enters full screen without the command (the
    // window manager's own key) takes the menus, the bars, Escape and the
    // views along.
    void windowManagerChangesAreFollowed()
    {
        PointerLog pointer;
        MainWindow window;
        QVERIFY(open(window));
        window.setGeometry(100, 80, 600, 450);
        QTRY_COMPARE(window.geometry(), QRect(100, 80, 600, 450));
        ProxyToolBar *proxy = proxyOf(window);
        action("Full Screen")->trigger();
        QVERIFY(fullScreenReached(window, true));

        window.showNormal(); // as the window manager would
        QTRY_COMPARE(surface(window), windowedSurface);
        QVERIFY(!proxy->inUse());
        QTRY_COMPARE(window.geometry(), QRect(100, 80, 600, 450));
        QTest::keyClick(&window, Qt::Key_Escape);
        QCoreApplication::processEvents();
        QCOMPARE(surface(window), windowedSurface);

        window.showFullScreen();
        QTRY_COMPARE(surface(window), fullSurface);
        QVERIFY(proxy->inUse());
        QTest::keyClick(&window, Qt::Key_Escape);
        QVERIFY(fullScreenReached(window, false));
        QCOMPARE(surface(window), windowedSurface);
    }

    // A window manager may pass through another state on the way into full
    // screen (from maximized, through normal): only the state reached counts.
    void passingStatesAreNotFollowed()
    {
        PointerLog pointer;
        MainWindow window;
        QVERIFY(open(window));
        window.showMaximized();
        QTRY_VERIFY(window.isMaximized());
        action("Full Screen")->trigger();
        window.setWindowState(Qt::WindowNoState);
        QCoreApplication::processEvents();
        window.setWindowState(Qt::WindowFullScreen);
        QVERIFY(fullScreenReached(window, true));
        QTRY_VERIFY(!window.windowStateSettling());
        QCOMPARE(surface(window), fullSurface);
        QVERIFY(proxyOf(window)->inUse());
        // The way back still knows the window was maximized.
        QTest::keyClick(&window, Qt::Key_Escape);
        QVERIFY(fullScreenReached(window, false));
        QTRY_VERIFY(window.isMaximized());
        QCOMPARE(surface(window), windowedSurface);
    }

    // Out of full screen the bar is out of use wherever it was left: a
    // pointer at the top of the image view is not over it, and the tool's
    // cursor shows there.
    void hiddenBarIsNotUnderThePointer()
    {
        PointerLog pointer;
        MainWindow window;
        QVERIFY(openInFullScreen(window));
        ProxyToolBar *proxy = proxyOf(window);
        FSToolBar *bar = proxy->slidingBar();
        action("Full Screen")->trigger();
        QVERIFY(fullScreenReached(window, false));
        QCOMPARE(bar->y(), 0); // left where it was, hidden

        QWidget *view = window.views()->view(ViewId::Image);
        const QPoint top(bar->geometry().center().x(), 5);
        QCursor::setPos(view->mapToGlobal(top));
        QCoreApplication::processEvents();
        QVERIFY(bar->geometry().contains(top));
        QVERIFY(!proxy->isCursorOverBar());
        window.imageScene()->setTool(ToolId::Rotate);
        QCOMPARE(static_cast<QGraphicsView *>(view)->viewport()->cursor().shape(),
                 Qt::BitmapCursor);
    }

    // Closing in full screen keeps what was saved before: the geometry and
    // the bars of the window.
    void closingInFullScreenKeepsTheWindowGeometry()
    {
        PointerLog pointer;
        QByteArray saved;
        {
            MainWindow window;
            QVERIFY(open(window));
            window.setGeometry(110, 70, 620, 460);
            QTRY_COMPARE(window.geometry(), QRect(110, 70, 620, 460));
            window.close();
            saved = Keys::MainWindowGeometry.read();
        }
        QVERIFY(!saved.isEmpty());
        {
            MainWindow window;
            QVERIFY(open(window));
            action("Full Screen")->trigger();
            QVERIFY(fullScreenReached(window, true));
            window.close();
        }
        QCOMPARE(Keys::MainWindowGeometry.read(), saved);
    }
};

VARNEL_TEST_MAIN(TestFullScreen)
#include "tst_fullscreen.moc"
