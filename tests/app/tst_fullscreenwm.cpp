#include "testmain.h"

#include "app/proxytoolbar.h"
#include "browser/baseview.h"
#include "commandharness.h"
#include "testfolder.h"

#include <QGuiApplication>
#include <QMenuBar>
#include <QScreen>
#include <QToolBar>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

using namespace CommandHarness;

namespace {
// A connection of the test's own to the X server, to ask for what a user
// does through the window manager.
class X11
{
public:
    X11()
        : connection(xcb_connect(nullptr, nullptr))
    {
        if (xcb_connection_has_error(connection))
            return;
        root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    }
    ~X11() { xcb_disconnect(connection); }

    bool usable() const { return root != 0; }

    xcb_atom_t atom(const char *name)
    {
        xcb_intern_atom_reply_t *reply
                = xcb_intern_atom_reply(connection,
                                        xcb_intern_atom(connection,
                                                        0,
                                                        uint16_t(std::strlen(name)),
                                                        name),
                                        nullptr);
        const xcb_atom_t found = reply ? reply->atom : 0;
        std::free(reply);
        return found;
    }

    // A window manager has announced itself on the root window.
    bool windowManagerRuns()
    {
        xcb_get_property_reply_t *reply
                = xcb_get_property_reply(connection,
                                         xcb_get_property(connection,
                                                          0,
                                                          root,
                                                          atom("_NET_SUPPORTING_WM_CHECK"),
                                                          XCB_ATOM_WINDOW,
                                                          0,
                                                          1),
                                         nullptr);
        const bool found = reply && xcb_get_property_value_length(reply) == 4;
        std::free(reply);
        return found;
    }

    // What the window manager's own full-screen key does: it asks itself to
    // take the window out of full screen.
    void leaveFullScreen(xcb_window_t window)
    {
        xcb_client_message_event_t message;
        std::memset(&message, 0, sizeof message);
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = atom("_NET_WM_STATE");
        message.data.data32[0] = 0; // remove
        message.data.data32[1] = atom("_NET_WM_STATE_FULLSCREEN");
        message.data.data32[3] = 2; // from a pager, as a user's request
        xcb_send_event(connection,
                       0,
                       root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char *>(&message));
        xcb_flush(connection);
    }

private:
    xcb_connection_t *connection;
    xcb_window_t root = 0;
};

ProxyToolBar *proxyOf(MainWindow &window)
{
    return window.views()->view(ViewId::Image)->toolBarProxy();
}

QString surface(MainWindow &window)
{
    return QStringLiteral("full screen %1; menus %2; tool bar %3; Escape %4; mode %5")
            .arg(window.isFullScreenMode())
            .arg(window.menuBar()->isVisible())
            .arg(window.mainActions()->mainToolBar()->isVisible())
            .arg(action("Full Screen")->shortcuts().contains(QKeySequence(Qt::Key_Escape)))
            .arg(BaseView::windowMode());
}

const QString windowed = QStringLiteral("full screen 0; menus 1; tool bar 1; Escape 0; mode 2");
const QString full = QStringLiteral("full screen 1; menus 0; tool bar 0; Escape 1; mode 1");
} // namespace

// Full screen on an X server with a window manager (openbox): the window
// manager decides the geometry, passes through other states on the way, and
// has ways of its own to leave full screen; the pointer really moves.
class TestFullScreenWm : public QObject
{
    Q_OBJECT

    TestFolder dir;
    X11 x11;

    bool open(MainWindow &window)
    {
        if (!writePictures(dir.filePath("pics"), {"a.png"}, QSize(400, 300)) || !start(window))
            return false;
        window.openFile(dir.filePath("pics/a.png"));
        return QTest::qWaitForWindowActive(&window);
    }

    static bool settled(MainWindow &window, bool fullScreen)
    {
        const QRect screen = window.screen()->geometry();
        return QTest::qWaitFor(
                [&] {
                    return !window.windowStateSettling()
                           && bool(window.windowState() & Qt::WindowFullScreen) == fullScreen
                           && (window.geometry() == screen) == fullScreen
                           && surface(window) == (fullScreen ? full : windowed);
                },
                10000);
    }

private slots:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        QCOMPARE(qgetenv("VARNEL_TEST_WM"), QByteArray("openbox"));
        QVERIFY(x11.usable());
        QTRY_VERIFY_WITH_TIMEOUT(x11.windowManagerRuns(), 10000);
    }
    void init() { TestHome::reset(); }

    // F and Escape, from a normal and from a maximized window: the bar comes
    // in centred across the screen with the pointer on it, and the window
    // goes back to where and how it was.
    void enterAndLeave_data()
    {
        QTest::addColumn<bool>("maximized");
        QTest::newRow("normal window") << false;
        QTest::newRow("maximized window") << true;
    }
    void enterAndLeave()
    {
        QFETCH(bool, maximized);
        MainWindow window;
        QVERIFY(open(window));
        window.setGeometry(150, 120, 700, 520);
        QTRY_COMPARE(window.geometry().size(), QSize(700, 520));
        if (maximized) {
            window.showMaximized();
            QTRY_VERIFY(window.isMaximized() && window.width() > 700);
        }
        QVERIFY(settled(window, false));
        const QRect before = window.geometry();

        QTest::keyClick(&window, Qt::Key_F);
        QVERIFY2(settled(window, true), qPrintable(surface(window)));
        ProxyToolBar *proxy = proxyOf(window);
        FSToolBar *bar = proxy->slidingBar();
        const int screenWidth = window.screen()->geometry().width();
        QCOMPARE(window.views()->view(ViewId::Image)->width(), screenWidth);
        QCOMPARE(bar->x(), (screenWidth - bar->width()) / 2);
        QTRY_COMPARE(bar->y(), 0);
        QTRY_VERIFY(proxy->isCursorOverBar());

        QTest::keyClick(&window, Qt::Key_Escape);
        QVERIFY2(settled(window, false), qPrintable(surface(window)));
        QTRY_COMPARE(window.geometry(), before);
        QCOMPARE(window.isMaximized(), maximized);
        QVERIFY(!bar->isVisible());
    }

    // Out of full screen by the window manager: the window follows, and
    // Escape is no longer bound.
    void windowManagerLeaves()
    {
        MainWindow window;
        QVERIFY(open(window));
        window.setGeometry(140, 100, 720, 540);
        QTRY_COMPARE(window.geometry().size(), QSize(720, 540));
        QVERIFY(settled(window, false));
        const QRect before = window.geometry();
        QTest::keyClick(&window, Qt::Key_F);
        QVERIFY(settled(window, true));

        x11.leaveFullScreen(xcb_window_t(window.winId()));
        QVERIFY2(settled(window, false), qPrintable(surface(window)));
        QTRY_COMPARE(window.geometry(), before);
        QVERIFY(!proxyOf(window)->inUse());
        QTest::keyClick(&window, Qt::Key_Escape);
        QVERIFY(settled(window, false));
        QCOMPARE(window.geometry(), before);
    }
};

VARNEL_TEST_MAIN(TestFullScreenWm)
#include "tst_fullscreenwm.moc"
