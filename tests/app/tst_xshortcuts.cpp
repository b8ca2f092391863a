#include "testmain.h"

#include "base/settingskeys.h"
#include "commandharness.h"
#include "imageview/picview.h"
#include "imageview/toolids.h"
#include "input.h"
#include "promptlog.h"
#include "testfolder.h"

#include <QGuiApplication>

using namespace CommandHarness;

// The keys on a real X server (Xvfb, no window manager), where the key table
// differs from offscreen: Quit is Ctrl+Q, Redo Ctrl+Shift+Z, and Delete is
// bound to both Del and Ctrl+D.
class TestXShortcuts : public QObject
{
    Q_OBJECT

    TestFolder dir;

    // Without a window manager a window never becomes active by itself, and
    // shortcuts wait for an active window.
    static bool activate(MainWindow &window)
    {
        if (!start(window))
            return false;
        QApplication::setActiveWindow(&window);
        return QTest::qWaitForWindowActive(&window);
    }

private slots:
    void initTestCase() { QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb")); }
    void init() { TestHome::reset(); }

    void keyTable()
    {
        // The table this test is about.
        QVERIFY(QKeySequence::keyBindings(QKeySequence::Delete).contains(QKeySequence("Ctrl+D")));
        QCOMPARE(QKeySequence(QKeySequence::Quit), QKeySequence("Ctrl+Q"));
        MainWindow window;
        QCOMPARE(action("Delete")->shortcuts(), QList<QKeySequence>({QKeySequence::Delete}));
        QCOMPARE(action("Delete")->shortcut(), QKeySequence(Qt::Key_Delete));
        QCOMPARE(keyConflicts(window), QString());
        QCOMPARE(sharedKeys(window), QStringList({"Enter", "Return"}));
    }

    void ctrlQQuits()
    {
        QVERIFY(writePictures(dir.filePath("quit"), {"q.png"}));
        MainWindow window;
        QVERIFY(activate(window));
        window.openFile(dir.filePath("quit/q.png"));
        QTest::keyClick(&window, Qt::Key_Q, Qt::ControlModifier);
        QVERIFY(!window.isVisible());
        QVERIFY(Keys::MRUTool.isSet()); // the window closed through its closeEvent
        // With it the last window is gone: the event loop of a real run ends.
        QVERIFY(QGuiApplication::quitOnLastWindowClosed());
        for (QWidget *top : QApplication::topLevelWidgets())
            QVERIFY2(!top->isVisible(), qPrintable(top->objectName()));
    }

    // Ctrl+D reaches no command in either view, and the picture stays.
    void ctrlDDoesNothing_data()
    {
        QTest::addColumn<int>("view");
        QTest::newRow("Image View") << int(ViewId::Image);
        QTest::newRow("Browser View, picture selected") << int(ViewId::Browser);
    }
    void ctrlDDoesNothing()
    {
        QFETCH(int, view);
        QVERIFY(writePictures(dir.filePath("keep"), {"k.png"}));
        MainWindow window;
        QVERIFY(activate(window));
        window.openFile(dir.filePath("keep/k.png"));
        if (view == ViewId::Browser) {
            QTest::keyClick(&window, Qt::Key_Return); // to the browser, the picture selected
            QCOMPARE(window.view(), int(ViewId::Browser));
            QCOMPARE(window.browserScene()->selectedItems().size(), 1);
        }
        QVERIFY(action("Delete")->isEnabled());
        Fired fired(window);
        QTest::keyClick(&window, Qt::Key_D, Qt::ControlModifier);
        QCOMPARE(fired.seen.join(", "), QString());
        QTest::keyClick(&window, Qt::Key_Delete);
        QCOMPARE(fired.seen.join(", "), QStringLiteral("Delete"));
        QVERIFY(QFile::exists(dir.filePath("keep/k.png")));
    }

    // The keys added beside the specified ones, and Redo on this table.
    void addedKeys_data()
    {
        QTest::addColumn<int>("view");
        QTest::addColumn<QKeySequence>("key");
        QTest::addColumn<QString>("fires");
        const int image = ViewId::Image;
        QTest::newRow("F5") << image << QKeySequence(Qt::Key_F5) << "&Refresh";
        QTest::newRow("F2") << image << QKeySequence(Qt::Key_F2) << "Rename...";
        QTest::newRow("F11") << image << QKeySequence(Qt::Key_F11) << "Full Screen";
        QTest::newRow("context-menu key") << image << QKeySequence(Qt::Key_Menu) << "context menu";
        QTest::newRow("Shift+F10") << image << QKeySequence("Shift+F10") << "context menu";
        QTest::newRow("F5 in the browser")
                << int(ViewId::Browser) << QKeySequence(Qt::Key_F5) << "&Refresh";
        QTest::newRow("F1") << image << QKeySequence(Qt::Key_F1) << "Varnel Help";
    }
    void addedKeys()
    {
        QFETCH(int, view);
        QFETCH(QKeySequence, key);
        QVERIFY(writePictures(dir.filePath("added"), {"a.png"}));
        MainWindow window;
        QVERIFY(activate(window));
        window.openFile(dir.filePath("added/a.png"));
        window.setView(view);
        Fired fired(window);
        pressKey(&window, key);
        QTEST(fired.seen.join(", "), "fires");
    }

    void undoAndRedo()
    {
        QVERIFY(writePictures(dir.filePath("undo"), {"u.png"}));
        MainWindow window;
        QVERIFY(activate(window));
        window.openFile(dir.filePath("undo/u.png"));
        QTest::keyClick(&window, Qt::Key_R);
        QCOMPARE(shownState(window)->rotation, 90.0);
        QTest::keyClick(&window, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(shownState(window)->rotation, 0.0);
        QTest::keyClick(&window, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(shownState(window)->rotation, 90.0);
    }

    // Return in each view, and the mouse's back button in the image view.
    void returnAndBackButton()
    {
        QVERIFY(writePictures(dir.filePath("ret"), {"a.png", "b.png"}));
        MainWindow window;
        QVERIFY(activate(window));
        window.openFile(dir.filePath("ret/b.png"));
        QTest::keyClick(&window, Qt::Key_Return);
        QCOMPARE(window.view(), int(ViewId::Browser));
        QTest::keyClick(&window, Qt::Key_Return);
        QCOMPARE(window.view(), int(ViewId::Image));
        QCOMPARE(shownName(window), QStringLiteral("b.png"));
        QWidget *port = ViewHarness::view(window)->viewport();
        Input::press(port, port->rect().center(), Qt::BackButton);
        Input::release(port, port->rect().center(), Qt::BackButton);
        QCOMPARE(shownName(window), QStringLiteral("a.png"));
    }
};

VARNEL_TEST_MAIN(TestXShortcuts)
#include "tst_xshortcuts.moc"
