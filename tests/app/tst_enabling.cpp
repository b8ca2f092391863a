/*
 * Checks which actions are enabled for a given view id and selection state, first on single
 * EnAction objects driven by hand, then on the whole catalogue behind a MainWindow. Ids and states
 * are bit numbers: view 2 is the Image View, 4 the slideshow, 8 the browser and 0 the empty view,
 * while a state adds a count bit (1 nothing, 2 one, 4 several) to kind bits (16 picture, 32
 * folder, 64 parent entry). Where a test sends both, the view goes before the state. The test
 * folder is shared by the test functions, so those that write pictures use a subfolder of their
 * own.
 */
#include "testmain.h"

#include "commandharness.h"
#include "testfolder.h"

#include <QSet>

using namespace CommandHarness;

// Actions, the Sort Order menu and the Return shortcut follow the window's
// view id and selection state.
class TestEnabling : public QObject
{
    Q_OBJECT

    TestFolder dir;

    // The actions that do not depend on the view (view mask 15).
    static QSet<QString> always()
    {
        // The strings are the catalogue's lookup names, compared whole, so the ampersands and
        // trailing dots count: "Open" would not match "&Open". An action added to the catalogue
        // with view mask 15 has to be added here too, or the set comparisons report it as
        // unexpected.
        return {"&Open",
                "E&xit",
                "Preferences...",
                "Filename",
                "Date",
                "Reverse Order",
                "Natural Name",
                "Size",
                "Type",
                "Date Taken",
                "Random",
                "ToolBar",
                "Metadata Panel",
                "Varnel Help",
                "About"};
    }
    // The actions of the Image View alone (view mask 2, every state).
    static QSet<QString> imageOnly()
    {
        return {"Save &As...",       "&Print...",     "Print Preview...", "Browser View",
                "Previous Image",    "Next Image",    "Zoom In",          "Zoom Out",
                "Actual Size",       "Zoom to Fit",   "Rotate Left",      "Rotate Right",
                "Flip Horizontal",   "Flip Vertical", "Zoom Tool",        "Rotate Tool",
                "Crop Tool",         "Move Tool",     "Remove Rotation",  "Remove Cropping",
                "Reset to Original", "Copy Picture",  "Fit Width",        "Fit Height",
                "Fill Window",       "Next Page",     "Previous Page"};
    }
    // Image or Browser View, every state (view mask 10).
    static QSet<QString> imageOrBrowser() { return {"First Image", "Last Image", "&Refresh"}; }
    // Browser View alone, every state (view mask 8).
    static QSet<QString> browserOnly() { return {"Image View", "Sync To Current Image"}; }

    // The enabled catalogue actions (Undo and Redo follow the undo stack).
    static QSet<QString> enabledActions()
    {
        // Names whose action is not an EnAction are passed over, since qobject_cast gives null for
        // them and for a null action. What is left can be compared with the expected sets, which
        // do not list Undo and Redo.
        QSet<QString> enabled;
        const QStringList names = ActionFactory::actionNames();
        for (const QString &name : names) {
            if (qobject_cast<EnAction *>(action(name)) && action(name)->isEnabled())
                enabled.insert(name);
        }
        return enabled;
    }

    // QSet has no defined order, so the names are sorted to keep failure messages the same from
    // run to run.
    static QString describe(const QSet<QString> &names)
    {
        QStringList list = names.values();
        list.sort();
        return list.join(QStringLiteral(", "));
    }

    // Compares whole sets, so an action enabled by mistake fails just as a missing one does. QFAIL
    // returns from this helper only: the calling test is marked as failed but still runs its
    // remaining checks.
    static void compareSets(const QSet<QString> &actual, const QSet<QString> &expected)
    {
        if (actual != expected)
            QFAIL(qPrintable(
                    QStringLiteral("enabled but not expected: %1\nexpected but disabled: %2")
                            .arg(describe(actual - expected), describe(expected - actual))));
    }

private slots:
    // Qt Test calls this before each test function and, for the data-driven ones, before each row.
    void init() { TestHome::reset(); }

    // One action's own rule, with the signals the factory would connect.
    void actionRule_data()
    {
        // QFETCH in actionRule finds the columns by these names, so name and type must agree in
        // both places. The rows below stream their values in this same order.
        QTest::addColumn<int>("viewMask");
        QTest::addColumn<int>("stateMask");
        QTest::addColumn<int>("view");
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("enabled");
        using namespace StateId;
        QTest::newRow("Delete, Image View") << 10 << DeleteMask << 2 << 18 << true;
        // The plus binds tighter than the stream operator, so 2 + 32 goes in as the single state
        // 34, one folder selected. The 18 in other rows is 2 + 16, one picture.
        QTest::newRow("Delete, one folder") << 10 << DeleteMask << 8 << 2 + 32 << false;
        // State 52 is 4 + 16 + 32. Against the row before it, this shows that a folder in the
        // selection does not block Delete as long as a picture is selected as well.
        QTest::newRow("Delete, picture and folder") << 10 << DeleteMask << 8 << 4 + 16 + 32 << true;
        QTest::newRow("Delete, nothing selected") << 10 << DeleteMask << 8 << 1 << false;
        QTest::newRow("Delete, slideshow") << 10 << DeleteMask << 4 << 18 << false;
        QTest::newRow("Rename, one folder") << 10 << RenameMask << 8 << 2 + 32 << true;
        QTest::newRow("Rename, one picture") << 10 << RenameMask << 8 << 18 << true;
        // The parent entry is a kind of its own: 2 + 64 is refused where the ordinary folder, 2 +
        // 32, is accepted two rows up.
        QTest::newRow("Rename, parent entry") << 10 << RenameMask << 8 << 2 + 64 << false;
        QTest::newRow("Rename, parent and folder") << 10 << RenameMask << 8 << 4 + 32 + 64 << false;
        QTest::newRow("Rename, two pictures") << 10 << RenameMask << 8 << 4 + 16 << false;
        QTest::newRow("Copy Path, two pictures") << 10 << CopyPathMask << 8 << 4 + 16 << true;
        QTest::newRow("Copy Path, parent and folder")
                << 10 << CopyPathMask << 8 << 4 + 32 + 64 << false;
        QTest::newRow("Copy Path, nothing selected") << 10 << CopyPathMask << 8 << 1 << false;
        QTest::newRow("Copy to Folder, two pictures") << 10 << TransferMask << 8 << 4 + 16 << true;
        // The same state 52 that Delete accepts is refused here, so the transfer commands take
        // selections of pictures alone.
        QTest::newRow("Copy to Folder, picture and folder")
                << 10 << TransferMask << 8 << 4 + 16 + 32 << false;
        QTest::newRow("Copy to Folder, one folder") << 10 << TransferMask << 8 << 2 + 32 << false;
        QTest::newRow("Move to Folder, Image View") << 10 << TransferMask << 2 << 18 << true;
        QTest::newRow("Move to Folder, slideshow") << 10 << TransferMask << 4 << 18 << false;
        QTest::newRow("Open With, one picture") << 10 << OnePictureMask << 8 << 18 << true;
        QTest::newRow("Open With, two pictures") << 10 << OnePictureMask << 8 << 4 + 16 << false;
        QTest::newRow("Open With, one folder") << 10 << OnePictureMask << 8 << 2 + 32 << false;
        QTest::newRow("Open Selected, parent entry")
                << 8 << OpenSelectedMask << 8 << 2 + 64 << true;
        QTest::newRow("Open Selected, two") << 8 << OpenSelectedMask << 8 << 4 + 16 << false;
        QTest::newRow("Open Selected, Image View") << 8 << OpenSelectedMask << 2 << 18 << false;
        QTest::newRow("view mask 6, slideshow") << 6 << AnyState << 4 << 1 << true;
        QTest::newRow("view mask 6, browser") << 6 << AnyState << 8 << 18 << false;
        // View 0 has no bit in common with 14 (2 + 4 + 8), so even an action allowed in each of
        // those three views is disabled in the empty view.
        QTest::newRow("view mask 14, empty view") << 14 << AnyState << 0 << 1 << false;
        // Neither signal is sent for this row, because both masks are the "any" values. The action
        // simply keeps the enabled state it was constructed with, which is why view 0 does not
        // disable it.
        QTest::newRow("every view, empty view") << 15 << AnyState << 0 << 1 << true;
    }
    void actionRule()
    {
        QFETCH(int, viewMask);
        QFETCH(int, stateMask);
        QFETCH(int, view);
        QFETCH(int, state);
        EnAction action(QStringLiteral("x"), nullptr, viewMask, stateMask);
        QVERIFY(action.isEnabled()); // nothing is tested before the first signal
        QCOMPARE(action.states(), stateMask);
        // An unrestricted mask gets no signal at all, so a row with AnyState is decided by the
        // view alone.
        if (viewMask != ViewId::AnyView)
            action.viewChanged(view);
        if (stateMask != StateId::AnyState)
            action.stateChanged(state);
        QTEST(action.isEnabled(), "enabled");
    }

    // The view arrives before the state: the view's test runs against the
    // state before it, and the state settles it.
    void viewTestedAgainstPreviousState()
    {
        // View mask 10 is 2 + 8, so both views sent below are allowed and only the state can make
        // a difference.
        EnAction trash(QStringLiteral("Delete"), nullptr, 10, StateId::DeleteMask);
        trash.viewChanged(8);
        trash.stateChanged(2 + 32); // one folder
        QVERIFY(!trash.isEnabled());
        // View 2 is allowed, but the action still holds state 34 from the browser, so it stays
        // disabled until state 18 arrives. Sending the two signals in the other order would not
        // exercise this intermediate step.
        trash.viewChanged(2);
        QVERIFY(!trash.isEnabled());
        trash.stateChanged(18);
        QVERIFY(trash.isEnabled());
    }

    // The whole catalogue, driven by the window's own signals.
    void catalogue_data()
    {
        QTest::addColumn<int>("view");
        QTest::addColumn<int>("state");
        QTest::addColumn<QStringList>("expected"); // beside the view-independent ones
        QTest::addColumn<bool>("sortMenu");
        QTest::addColumn<bool>("returnShortcut");
        // The column type is QStringList, so the sets are flattened here and turned back into a
        // set in catalogue(). Neither order nor duplicates in a row matter.
        const auto list = [](const QSet<QString> &set) { return QStringList(set.values()); };
        // The names expected in every browser row, whatever is selected. The list is const, so
        // rows that need more append to a copy of it.
        const QStringList picture = list(imageOrBrowser() + browserOnly()) << "Full Screen";
        QTest::newRow("start, nothing opened") << 1 << 1 << QStringList() << false << false;
        QTest::newRow("empty view") << 0 << 1 << QStringList() << false << false;
        // The selection differs from the row before but the expectation does not: a selected
        // picture enables nothing while the view is empty.
        QTest::newRow("empty view, a picture selected")
                << 0 << 18 << QStringList() << false << false;
        // The only row that expects the Return shortcut to be enabled. The sort menu is the
        // opposite case, expected in the browser rows and nowhere else.
        QTest::newRow("Image View")
                << 2 << 18
                << (list(imageOnly() + imageOrBrowser()) << "Full Screen"
                                                         << "Slideshow"
                                                         << "Delete"
                                                         << "Rename..."
                                                         << "Picture Info"
                                                         << "Keep Zoom While Stepping"
                                                         << "Copy Path"
                                                         << "Copy to Folder..."
                                                         << "Move to Folder..."
                                                         << "Open With"
                                                         << "Show in File Manager"
                                                         << "Set as Wallpaper")
                << false << true;
        // These four names are also in the Image View row, but only "Full Screen" is in the
        // browser rows. That fits view mask 14 for it and 6 for the other three.
        QTest::newRow("slideshow")
                << 4 << 1
                << QStringList(
                           {"Full Screen", "Slideshow", "Picture Info", "Keep Zoom While Stepping"})
                << false << false;
        QTest::newRow("slideshow, a picture selected")
                << 4 << 18
                << QStringList(
                           {"Full Screen", "Slideshow", "Picture Info", "Keep Zoom While Stepping"})
                << false << false;
        QTest::newRow("browser, nothing selected") << 8 << 1 << picture << true << false;
        QTest::newRow("browser, one picture") << 8 << 18
                                              << (QStringList(picture) << "Delete"
                                                                       << "Rename..."
                                                                       << "Open Selected Item"
                                                                       << "Copy Path"
                                                                       << "Copy to Folder..."
                                                                       << "Move to Folder..."
                                                                       << "Open With"
                                                                       << "Show in File Manager"
                                                                       << "Set as Wallpaper")
                                              << true << false;
        QTest::newRow("browser, one folder") << 8 << 2 + 32
                                             << (QStringList(picture) << "Rename..."
                                                                      << "Open Selected Item"
                                                                      << "Copy Path")
                                             << true << false;
        // The parent entry can be opened, but "Rename..." and "Copy Path", which the folder row
        // above has, are absent.
        QTest::newRow("browser, parent entry")
                << 8 << 2 + 64 << (QStringList(picture) << "Open Selected Item") << true << false;
        QTest::newRow("browser, parent entry and folder")
                << 8 << 4 + 32 + 64 << picture << true << false;
        // Of the selection commands only two remain: "Rename..." and "Open Selected Item" are
        // refused for several items, and the commands that need pictures alone are refused because
        // of the folder.
        QTest::newRow("browser, picture and folder") << 8 << 4 + 16 + 32
                                                     << (QStringList(picture) << "Delete"
                                                                              << "Copy Path")
                                                     << true << false;
    }
    void catalogue()
    {
        QFETCH(int, view);
        QFETCH(int, state);
        QFETCH(QStringList, expected);
        MainWindow window;
        // The signals are emitted by the test itself, so any pairing of view and state can be
        // tried without opening a file or folder. The view must go first, so that the state makes
        // the final decision.
        emit window.viewChanged(view);
        emit window.stateChanged(state);
        compareSets(enabledActions(), always() + QSet<QString>(expected.begin(), expected.end()));
        // Stops the test on a null menu before the next line dereferences it.
        QVERIFY(sortMenu(window));
        QTEST(sortMenu(window)->isEnabled(), "sortMenu");
        // Key_Return is the main key and Key_Enter the one on the keypad. Both are held to the
        // same column, so they cannot drift apart.
        QTEST(syncShortcut(window, Qt::Key_Return)->isEnabled(), "returnShortcut");
        QTEST(syncShortcut(window, Qt::Key_Enter)->isEnabled(), "returnShortcut");
    }

    // Until the first emission every catalogue action is enabled.
    void enabledBeforeFirstEmission()
    {
        MainWindow window;
        // Collected with the same cast as in enabledActions(), so the comparison can fail only
        // through a disabled action, and the message then names it.
        QSet<QString> all;
        const QStringList names = ActionFactory::actionNames();
        for (const QString &name : names) {
            if (qobject_cast<EnAction *>(action(name)))
                all.insert(name);
        }
        compareSets(enabledActions(), all);
    }

    // The image scene's folder became empty: the window reaches view 0 itself.
    void folderEmptiedDisablesViewCommands()
    {
        QVERIFY(writePictures(dir.filePath("one"), {"only.png"}));
        MainWindow window;
        QVERIFY(start(window));
        window.openFile(dir.filePath("one/only.png"));
        // Establishes the starting point: with Rotate Right known to be enabled here, its absence
        // from the set after the removal is a real change.
        QCOMPARE(window.view(), 2);
        QVERIFY(action("Rotate Right")->isEnabled());
        window.imageScene()->removeFiles({window.imageScene()->currentFilePath()}, true);
        QCOMPARE(window.view(), 0);
        compareSets(enabledActions(), always());
        QVERIFY(!sortMenu(window)->isEnabled());
        QVERIFY(!syncShortcut(window, Qt::Key_Return)->isEnabled());
        // Undo and Redo are looked up directly because the set comparison above does not cover
        // them.
        QVERIFY(!action("Undo")->isEnabled());
        QVERIFY(!action("Redo")->isEnabled());
    }

    // Selections made in the browser reach the actions through the scene.
    void browserSelection()
    {
        QVERIFY(writePictures(dir.filePath("sel"), {"a.png"}));
        // Gives the browser a folder cell beside the picture, so that mixed and folder-only
        // selections can be made.
        QDir().mkpath(dir.filePath("sel/sub"));
        MainWindow window;
        QVERIFY(start(window));
        window.openFolder(dir.filePath("sel"));
        QCOMPARE(window.view(), 8);
        QList<Thumb *> cells = window.browserScene()->thumbnails();
        window.browserScene()->clearSelection();
        QVERIFY(!action("Open Selected Item")->isEnabled());
        // A mix the tables do not have, with all three kinds at once. Delete is enabled because a
        // picture is among them, while the other two are refused for a multiple selection.
        for (Thumb *cell : cells)
            cell->setSelected(true); // parent entry, sub-folder and picture
        QVERIFY(action("Delete")->isEnabled());
        QVERIFY(!action("Rename...")->isEnabled());
        QVERIFY(!action("Open Selected Item")->isEnabled());
        // Without this the picture would stay selected and keep Delete enabled.
        window.browserScene()->clearSelection();
        for (Thumb *cell : cells) {
            // An empty picture name marks the parent entry and the sub-folder. Selecting both
            // gives the combination that the tables write as 4 + 32 + 64, where neither Delete nor
            // "Rename..." is allowed.
            if (cell->data(Thumb::PictureNameKey).toString().isEmpty())
                cell->setSelected(true); // the folders only
        }
        QVERIFY(!action("Delete")->isEnabled());
        QVERIFY(!action("Rename...")->isEnabled());
    }

    // Undo and Redo follow the stack, whatever the view.
    void undoRedoFollowTheStack()
    {
        QVERIFY(writePictures(dir.filePath("undo"), {"u.png"}));
        MainWindow window;
        QVERIFY(start(window));
        window.openFile(dir.filePath("undo/u.png"));
        QVERIFY(!action("Undo")->isEnabled());
        action("Rotate Right")->trigger();
        QVERIFY(action("Undo")->isEnabled());
        QVERIFY(!action("Redo")->isEnabled());
        // Undoing the single rotation empties the undo side and fills the redo side, so both
        // actions swap.
        action("Undo")->trigger();
        QVERIFY(!action("Undo")->isEnabled());
        QVERIFY(action("Redo")->isEnabled());
        // Redo is the one to check afterwards: Undo was already disabled, so it could not show
        // that the stack was cleared.
        window.setView(ViewId::Browser); // every view emission clears the stack
        QVERIFY(!action("Redo")->isEnabled());
    }
};

// The class with Q_OBJECT is defined in this source file, so its generated moc code is included
// below. That include has to stay after the class, because the generated code needs the full
// definition.
VARNEL_TEST_MAIN(TestEnabling)
#include "tst_enabling.moc"
