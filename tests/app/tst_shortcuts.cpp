/*
 * Sends key presses, mouse buttons and context-menu events to the main window and checks what
 * comes of them: the command that fires, the view and picture on show, or the menus that open. A
 * table of single keys is tried against a view and state announced by signal, without opening a
 * picture; the remaining tests write pictures, open one and go through the real views. Menus run
 * through the program's prompts are read back from PromptLog, which is one instance for the whole
 * process, so the tests that count menus clear it just before the input they measure. Pop-ups that
 * bypass the prompts are found through QApplication.
 */
#include "testmain.h"

#include "app/viewstack.h"
#include "browser/baseview.h"
#include "commandharness.h"
#include "imageview/picview.h"
#include "input.h"
#include "promptlog.h"
#include "testfolder.h"

#include <QContextMenuEvent>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>

using namespace CommandHarness;

namespace {
// A standard key can have several bindings on a platform; building a QKeySequence from it takes
// the primary one. The rows that use this helper therefore follow the platform's key table instead
// of spelling out a combination.
QKeySequence first(QKeySequence::StandardKey key)
{
    return QKeySequence(key);
}

// The context menus the program ran, by name.
QStringList menusRun()
{
    // Keeps the log's order and its duplicates, so a menu that opened twice appears twice and a
    // comparison with a one-element list fails. Prompts of another kind are passed over.
    QStringList menus;
    for (const PromptLog::Entry &entry : PromptLog::instance().entries()) {
        if (entry.kind == Prompts::Menu)
            menus << entry.title;
    }
    return menus;
}

// Closes a pop-up that did not go through the program's prompts (so that a
// failing test does not leave it open) and tells its name.
QString closeOtherPopup()
{
    // Returns a null string when no pop-up is open, which compares equal to an empty one; callers
    // can therefore check for "nothing open" by comparing with QString().
    QWidget *popup = QApplication::activePopupWidget();
    if (!popup)
        return QString();
    // Falls back on the class name, for example "QMenu", because a pop-up without an object name
    // would otherwise return an empty string and look like no pop-up at all.
    const QString name = popup->objectName().isEmpty()
                                 ? QString::fromLatin1(popup->metaObject()->className())
                                 : popup->objectName();
    popup->close();
    return name;
}
} // namespace

// Keys on the offscreen platform's key table (the Windows one), and what they
// do in each view.
class TestShortcuts : public QObject
{
    Q_OBJECT

    TestFolder dir;

private slots:
    // Qt Test calls init() before each data row as well as before each plain test function, so no
    // row starts from what the previous one left in the test home.
    void init() { TestHome::reset(); }

    void keys_data()
    {
        QTest::addColumn<int>("view");
        QTest::addColumn<int>("state");
        QTest::addColumn<QKeySequence>("key");
        QTest::addColumn<QString>("fires"); // "" for nothing

        // A local aggregate lets the table below be written as plain braces; the texts stay C
        // strings until the loop at the end hands them to Qt Test.
        struct Row
        {
            const char *name;
            int view;
            int state;
            QKeySequence key;
            const char *fires;
        };
        const int image = ViewId::Image;
        const int browser = ViewId::Browser;
        // Return and Enter have separate rows because Qt reports the main key as Key_Return and
        // the keypad's as Key_Enter. Shift+Tab is written as Shift+Backtab since Qt delivers that
        // press as Key_Backtab. An empty last field means that the key must fire nothing in that
        // view and state, as with Ctrl+D, which is tried in both the image view and the browser.
        const Row rows[] = {
                {"Open", image, 18, first(QKeySequence::Open), "&Open"},
                {"Open in the empty view", 0, 1, first(QKeySequence::Open), "&Open"},
                {"Save As", image, 18, QKeySequence("Ctrl+Shift+S"), "Save &As..."},
                {"Print", image, 18, first(QKeySequence::Print), "&Print..."},
                {"Delete", image, 18, first(QKeySequence::Delete), "Delete"},
                {"Delete in the browser", browser, 18, first(QKeySequence::Delete), "Delete"},
                {"Ctrl+D in the image view", image, 18, QKeySequence("Ctrl+D"), ""},
                {"Ctrl+D in the browser", browser, 18, QKeySequence("Ctrl+D"), ""},
                {"F2 renames", image, 18, QKeySequence(Qt::Key_F2), "Rename..."},
                {"F2 in the browser", browser, 2 + 32, QKeySequence(Qt::Key_F2), "Rename..."},
                {"F full screen", image, 18, QKeySequence(Qt::Key_F), "Full Screen"},
                {"F11 full screen", browser, 1, QKeySequence(Qt::Key_F11), "Full Screen"},
                {"F in the slideshow",
                 ViewId::Slideshow,
                 1,
                 QKeySequence(Qt::Key_F),
                 "Full Screen"},
                {"I", browser, 1, QKeySequence(Qt::Key_I), "Image View"},
                {"Alt+Right", browser, 1, QKeySequence("Alt+Right"), "Image View"},
                {"B", image, 18, QKeySequence(Qt::Key_B), "Browser View"},
                {"Down", image, 18, QKeySequence(Qt::Key_Down), "Browser View"},
                {"Alt+Down", image, 18, QKeySequence("Alt+Down"), "Browser View"},
                {"Down in the browser moves the selection",
                 browser,
                 18,
                 QKeySequence(Qt::Key_Down),
                 ""},
                {"Return in the browser",
                 browser,
                 18,
                 QKeySequence(Qt::Key_Return),
                 "Open Selected Item"},
                {"Enter in the browser",
                 browser,
                 2 + 32,
                 QKeySequence(Qt::Key_Enter),
                 "Open Selected Item"},
                {"Return, nothing selected", browser, 1, QKeySequence(Qt::Key_Return), ""},
                {"Return, two selected", browser, 4 + 16, QKeySequence(Qt::Key_Return), ""},
                {"Return in the image view", image, 18, QKeySequence(Qt::Key_Return), "sync"},
                {"Enter in the image view", image, 18, QKeySequence(Qt::Key_Enter), "sync"},
                {"Return in the empty view", 0, 1, QKeySequence(Qt::Key_Return), ""},
                {"Shift+Return", browser, 1, QKeySequence("Shift+Return"), "Sync To Current Image"},
                {"Shift+Enter", browser, 1, QKeySequence("Shift+Enter"), "Sync To Current Image"},
                {"Left", image, 18, QKeySequence(Qt::Key_Left), "Previous Image"},
                {"Backspace", image, 18, QKeySequence(Qt::Key_Backspace), "Previous Image"},
                {"Shift+Space", image, 18, QKeySequence("Shift+Space"), "Previous Image"},
                {"Right", image, 18, QKeySequence(Qt::Key_Right), "Next Image"},
                {"Space", image, 18, QKeySequence(Qt::Key_Space), "Next Image"},
                {"Right in the slideshow", ViewId::Slideshow, 1, QKeySequence(Qt::Key_Right), ""},
                {"[", image, 18, QKeySequence(Qt::Key_BracketLeft), "First Image"},
                {"] in the browser", browser, 1, QKeySequence(Qt::Key_BracketRight), "Last Image"},
                {"S", image, 18, QKeySequence(Qt::Key_S), "Slideshow"},
                {"Shift+S in the slideshow",
                 ViewId::Slideshow,
                 1,
                 QKeySequence("Shift+S"),
                 "Slideshow"},
                {"F5", image, 18, QKeySequence(Qt::Key_F5), "&Refresh"},
                {"F5 in the browser", browser, 1, QKeySequence(Qt::Key_F5), "&Refresh"},
                {"+", image, 18, QKeySequence(Qt::Key_Plus), "Zoom In"},
                {"=", image, 18, QKeySequence(Qt::Key_Equal), "Zoom In"},
                {"standard zoom in", image, 18, first(QKeySequence::ZoomIn), "Zoom In"},
                {"-", image, 18, QKeySequence(Qt::Key_Minus), "Zoom Out"},
                {"standard zoom out", image, 18, first(QKeySequence::ZoomOut), "Zoom Out"},
                {"backslash", image, 18, QKeySequence(Qt::Key_Backslash), "Actual Size"},
                {"0", image, 18, QKeySequence(Qt::Key_0), "Zoom to Fit"},
                {"L", image, 18, QKeySequence(Qt::Key_L), "Rotate Left"},
                {"R", image, 18, QKeySequence(Qt::Key_R), "Rotate Right"},
                {"R in the browser", browser, 18, QKeySequence(Qt::Key_R), ""},
                {">", image, 18, QKeySequence(Qt::Key_Greater), "Flip Horizontal"},
                {".", image, 18, QKeySequence(Qt::Key_Period), "Flip Horizontal"},
                {"<", image, 18, QKeySequence(Qt::Key_Less), "Flip Vertical"},
                {",", image, 18, QKeySequence(Qt::Key_Comma), "Flip Vertical"},
                {"Z", image, 18, QKeySequence(Qt::Key_Z), "Zoom Tool"},
                {"X", image, 18, QKeySequence(Qt::Key_X), "Rotate Tool"},
                {"C", image, 18, QKeySequence(Qt::Key_C), "Crop Tool"},
                {"V", image, 18, QKeySequence(Qt::Key_V), "Move Tool"},
                {"Shift+X", image, 18, QKeySequence("Shift+X"), "Remove Rotation"},
                {"Shift+C", image, 18, QKeySequence("Shift+C"), "Remove Cropping"},
                {"O", image, 18, QKeySequence(Qt::Key_O), "Reset to Original"},
                {"help", browser, 1, first(QKeySequence::HelpContents), "Varnel Help"},
                {"Tab", image, 18, QKeySequence(Qt::Key_Tab), "swap forward"},
                {"Shift+Tab", image, 18, QKeySequence("Shift+Backtab"), "swap back"},
                {"context-menu key", image, 18, QKeySequence(Qt::Key_Menu), "context menu"},
                {"Shift+F10", browser, 1, QKeySequence("Shift+F10"), "context menu"},
        };
        // The values must be streamed in the order in which the columns were added, and with the
        // same types, or Qt Test stops with an assertion. A new column needs a matching field in
        // Row and a matching value here.
        for (const Row &row : rows)
            QTest::newRow(row.name)
                    << row.view << row.state << row.key << QString::fromLatin1(row.fires);
    }
    void keys()
    {
        QFETCH(int, view);
        QFETCH(int, state);
        QFETCH(QKeySequence, key);
        MainWindow window;
        QVERIFY(start(window));
        // Shortcuts are matched against the active window, so a key sent before activation could
        // fire nothing and fail the row for the wrong reason.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // The view and state are announced by emitting the window's own signals, which lets a row
        // set up a combination without pictures, a folder or a selection. setView() is not called,
        // so the test is about how commands and keys react to the announcement.
        emit window.viewChanged(view);
        emit window.stateChanged(state);
        // Created after the two signals and before the key, so that what it has seen by the
        // comparison below comes from the key press.
        Fired fired(window);
        pressKey(&window, key);
        // The names are joined before comparing, so a key that fires two commands gives "A, B" and
        // fails against a single expected name, while a key that fires none gives the empty string
        // the table uses for that.
        QTEST(fired.seen.join(QStringLiteral(", ")), "fires");
    }

    // In the Image View, Return shows the browser with the picture selected;
    // there Return opens the selected item.
    void returnInEachView()
    {
        // The opened picture is the middle one of three. Landing on b.png in the browser shows
        // that the selection follows the picture on show and is not simply the first or last cell.
        QVERIFY(writePictures(dir.filePath("ret"), {"a.png", "b.png", "c.png"}));
        MainWindow window;
        QVERIFY(start(window));
        window.openFile(dir.filePath("ret/b.png"));
        QTest::keyClick(&window, Qt::Key_Return);
        QCOMPARE(window.view(), int(ViewId::Browser));
        QList<QGraphicsItem *> selected = window.browserScene()->selectedItems();
        // The count is checked before first() is called, which must not be used on an empty list;
        // on a mismatch QCOMPARE leaves the function here.
        QCOMPARE(selected.size(), 1);
        QCOMPARE(selected.first()->data(Thumb::PictureNameKey).toString(), QStringLiteral("b.png"));

        // b.png is still selected from the first Return. It is cleared so that c.png becomes the
        // sole selection: with two items selected Return opens nothing, as a row of keys_data()
        // expects.
        window.browserScene()->clearSelection();
        for (Thumb *cell : window.browserScene()->thumbnails()) {
            if (cell->data(Thumb::PictureNameKey).toString() == QLatin1String("c.png"))
                cell->setSelected(true);
        }
        QTest::keyClick(&window, Qt::Key_Return);
        QCOMPARE(window.view(), int(ViewId::Image));
        QCOMPARE(shownName(window), QStringLiteral("c.png"));
    }

    // The mouse's back and forward buttons step in the image view; a quick
    // second press is a second step, not the double click that opens the
    // browser.
    void backAndForwardButtons()
    {
        QVERIFY(writePictures(dir.filePath("nav"), {"a.png", "b.png", "c.png", "d.png"}));
        MainWindow window;
        QVERIFY(start(window));
        window.openFile(dir.filePath("nav/b.png"));
        // In a scroll area the mouse events arrive at the viewport, not at the view itself, so the
        // buttons are pressed there.
        QWidget *port = ViewHarness::view(window)->viewport();
        const QPoint middle = port->rect().center();
        Input::press(port, middle, Qt::ForwardButton);
        Input::release(port, middle, Qt::ForwardButton);
        QCOMPARE(shownName(window), QStringLiteral("c.png"));
        QCOMPARE(window.windowTitle(), QStringLiteral("c.png - Varnel"));
        // Starting from c.png, a quick pair of Back presses has to take two steps, c to b to a. If
        // the second press were swallowed as a double click the picture would be b.png, and if it
        // were taken for the opening gesture the view would be the browser.
        Input::doubleClick(port, middle, Qt::BackButton);
        QCOMPARE(window.view(), int(ViewId::Image));
        QCOMPARE(shownName(window), QStringLiteral("a.png"));

        // Not while the slideshow runs (Next and Previous are off there).
        action("Slideshow")->trigger();
        QCOMPARE(window.view(), int(ViewId::Slideshow));
        Input::press(port, middle, Qt::ForwardButton);
        // a.png has a next picture, so a Forward press that got through would show b.png; the
        // unchanged name shows that the button was ignored.
        QCOMPARE(shownName(window), QStringLiteral("a.png"));
        action("Slideshow")->trigger();
    }

    // The context-menu key, Shift+F10 and a right click open the current
    // view's context menu.
    void contextMenus()
    {
        QVERIFY(writePictures(dir.filePath("ctx"), {"a.png"}));
        MainWindow window;
        QVERIFY(start(window));
        window.openFile(dir.filePath("ctx/a.png"));
        // Empties the log after the picture is opened, so the list compared at the end starts with
        // the first key press below.
        PromptLog::instance().clear();
        QTest::keyClick(&window, Qt::Key_Menu);
        QTest::keyClick(&window, Qt::Key_F10, Qt::ShiftModifier);
        QWidget *port = ViewHarness::view(window)->viewport();
        Input::press(port, port->rect().center(), Qt::RightButton);
        Input::release(port, port->rect().center(), Qt::RightButton);
        window.setView(ViewId::Browser);
        QTest::keyClick(&window, Qt::Key_Menu);
        QWidget *browserPort = window.views()->view(ViewId::Browser)->viewport();
        QTest::mouseClick(browserPort, Qt::RightButton, Qt::NoModifier, QPoint(5, 5));
        QStringList menus;
        for (const PromptLog::Entry &entry : PromptLog::instance().entries()) {
            if (entry.kind == Prompts::Menu)
                menus << entry.title;
        }
        // Three requests in the image view and two in the browser must give exactly five entries
        // in this order. A gesture that opened no menu, or two, changes the length of the list.
        QCOMPARE(menus,
                 QStringList({"imageContextMenu",
                              "imageContextMenu",
                              "imageContextMenu",
                              "browserContextMenu",
                              "browserContextMenu"}));
    }

    // The context-menu key as the X11 platform delivers it: a context-menu
    // request of the keyboard to the focus widget (at its input position),
    // then the key itself, which reaches the menu when one is open by then.
    // Wherever the focus is, the view's context menu opens, once, and never
    // the tool bar's own menu.
    void contextMenuKeyFromTheWindowSystem_data()
    {
        QTest::addColumn<int>("view");
        QTest::addColumn<QString>("focus");
        QTest::addColumn<QString>("menu");
        // The int() makes the value's type that of the "view" column, since Qt Test checks the
        // type of each streamed value against its column.
        QTest::newRow("image view") << int(ViewId::Image) << "view"
                                    << "imageContextMenu";
        QTest::newRow("browser") << int(ViewId::Browser) << "view"
                                 << "browserContextMenu";
        QTest::newRow("tool bar, image view") << int(ViewId::Image) << "tool bar"
                                              << "imageContextMenu";
        QTest::newRow("tool bar, browser") << int(ViewId::Browser) << "tool bar"
                                           << "browserContextMenu";
    }
    void contextMenuKeyFromTheWindowSystem()
    {
        QFETCH(int, view);
        QFETCH(QString, focus);
        QFETCH(QString, menu);
        QVERIFY(writePictures(dir.filePath("ctxkey"), {"a.png"}));
        MainWindow window;
        QVERIFY(start(window));
        window.openFile(dir.filePath("ctxkey/a.png"));
        window.setView(view);
        QWidget *target = window.views()->currentBaseView();
        if (focus == QLatin1String("tool bar")) {
            // A command's button (it takes the focus when tabbed to).
            QToolBar *bar = window.mainActions()->mainToolBar();
            // widgetForAction() returns null when the action is not on the bar, and a button
            // pushed into the overflow area is not visible; the check that follows covers both
            // before the pointer is used.
            target = bar->widgetForAction(action("Full Screen"));
            QVERIFY(target && target->isVisible());
            target->setFocusPolicy(Qt::TabFocus);
        }
        target->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), target);
        PromptLog::instance().clear();

        // Makes sure that the key is sent once per row: from inside the menu if the request opened
        // one, otherwise after the request has returned.
        bool keySent = false;
        const auto sendKey = [&] {
            // Set before the key is sent, not after. The key may itself open a menu, whose answer
            // runs the responder again; with the flag still false it would send another key and
            // recurse.
            keySent = true;
            QTest::keyClick(&window, Qt::Key_Menu);
        };
        PromptLog::instance().answerWith([&](const Prompts::Request &) {
            if (!keySent)
                sendKey(); // arrives while the menu is open
            return QVariant();
        });
        // A widget that does not override this query answers with a strip one pixel wide at half
        // its width and over its full height, so a button of 80 by 24 gives the point (40, 11).
        const QPoint at = target->inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
        QContextMenuEvent request(QContextMenuEvent::Keyboard, at, target->mapToGlobal(at));
        QApplication::sendEvent(target, &request);
        if (!keySent)
            sendKey();
        // Looks for a pop-up that did not come through the prompts, such as the tool bar's own
        // menu. It runs before the next comparison because it also closes what it finds, and a
        // failed comparison would leave the function first.
        QCOMPARE(closeOtherPopup(), QString());
        QCOMPARE(menusRun(), QStringList {menu});
    }

    // F10 opens the first menu of the menu bar, in either view; in full
    // screen, where the menu bar is hidden, nothing.
    void f10EntersTheMenuBar_data()
    {
        QTest::addColumn<int>("view");
        QTest::addColumn<bool>("full");
        QTest::addColumn<QString>("opened");
        QTest::newRow("image view") << int(ViewId::Image) << false << "&File";
        QTest::newRow("browser") << int(ViewId::Browser) << false << "&File";
        QTest::newRow("full screen") << int(ViewId::Image) << true << "";
    }
    void f10EntersTheMenuBar()
    {
        QFETCH(int, view);
        QFETCH(bool, full);
        QFETCH(QString, opened);
        QVERIFY(writePictures(dir.filePath("f10"), {"a.png"}));
        MainWindow window;
        QVERIFY(start(window));
        window.openFile(dir.filePath("f10/a.png"));
        window.setView(view);
        // Full screen is entered after the view is set and before the log is cleared, so the F10
        // press is the sole input measured.
        if (full)
            action("Full Screen")->trigger();
        PromptLog::instance().clear();
        QTest::keyClick(&window, Qt::Key_F10);
        QMenu *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        const QString seen = menu ? menu->title() : QString();
        // Both the title and the bar's active action are read while the menu is still open,
        // because closing the menu can reset the active action.
        const bool barActive = window.menuBar()->activeAction() != nullptr;
        // Closed before the comparisons: a failing QCOMPARE returns at once and would leave the
        // pop-up open for the tests that follow.
        if (menu)
            menu->close();
        QCOMPARE(seen, opened);
        QCOMPARE(barActive, !opened.isEmpty());
        // The menu bar's menu is not run through the prompts, so the log stays empty. An entry
        // here would mean that plain F10 had been taken for Shift+F10, which opens the context
        // menu.
        QCOMPARE(menusRun(), QStringList());
        if (full)
            action("Full Screen")->trigger();
    }

    // A choice made in a context menu runs its command.
    void contextMenuChoiceRuns()
    {
        QVERIFY(writePictures(dir.filePath("choice"), {"a.png"}));
        MainWindow window;
        QVERIFY(start(window));
        window.openFile(dir.filePath("choice/a.png"));
        // The answer has to be in place before the key is pressed, as the menu asks for its choice
        // while the key press is being handled.
        PromptLog::instance().answer(QStringLiteral("Rotate Right"));
        QTest::keyClick(&window, Qt::Key_Menu);
        // One turn to the right from an unrotated picture is 90 degrees. The single undo entry
        // checked next shows that the command went through the undo stack, and did so once.
        QCOMPARE(shownState(window)->rotation, 90.0);
        QCOMPARE(window.mainActions()->undo()->count(), 1);
    }
};

VARNEL_TEST_MAIN(TestShortcuts)
#include "tst_shortcuts.moc"
