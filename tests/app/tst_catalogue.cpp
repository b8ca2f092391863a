/*
 * Builds a real MainWindow and compares what it offers with tables written out here: menu entries
 * in order, context menus, tool bars, shortcut lists, icons, tool tips and action groups. Most
 * tests create the window first and then fetch its actions by name through action(), because the
 * lookup table is tied to a living window. The data-driven tests pair a _data function, which
 * fills the rows, with a function of the same name that runs once per row. Tests that store a sort
 * order write the settings before they create the window, so the window starts from them.
 */
#include "testmain.h"

#include "app/recentfiles.h"
#include "app/twiniconengine.h"
#include "base/settingskeys.h"
#include "commandharness.h"

#include <QActionGroup>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <QToolBar>

using namespace CommandHarness;

namespace {
// Used both by entries() for what it finds and by the tables for what they expect, so the two
// sides cannot drift apart.
const QString separator = QStringLiteral("--");

// A menu's or tool bar's entries: the texts of its actions, separators as
// "--", submenus as ">" and their title.
QStringList entries(const QList<QAction *> &actions)
{
    // The texts keep their mnemonic ampersands and trailing dots, so "&Open" and "Open" count as
    // different entries. The result has one string per action, in the order of the list, hidden
    // actions included.
    QStringList out;
    for (const QAction *entry : actions) {
        // An action with a submenu has a text too, the submenu's title, so the menu test has to
        // come before the plain text. That is what tells ">Recent Files" from an ordinary command
        // called "Recent Files".
        if (entry->isSeparator())
            out.append(separator);
        else if (entry->menu())
            out.append(QLatin1Char('>') + entry->menu()->title());
        else
            out.append(entry->text());
    }
    return out;
}

// Finds a top-level menu by its exact title, ampersand included: "&File" matches and "File" does
// not. Gives nullptr when no title matches, which submenu() accepts as its input. The menu belongs
// to the window, so the pointer must not outlive it.
QMenu *barMenu(MainWindow &window, const QString &title)
{
    const QList<QAction *> menus = window.menuBar()->actions();
    for (QAction *entry : menus) {
        if (entry->menu() && entry->menu()->title() == title)
            return entry->menu();
    }
    return nullptr;
}

QMenu *submenu(QMenu *menu, const QString &title)
{
    // A null menu is treated as one with no entries, so a failed barMenu() passes through as
    // nullptr and the caller needs just one check at the end.
    const QList<QAction *> actions = menu ? menu->actions() : QList<QAction *>();
    for (QAction *entry : actions) {
        if (entry->menu() && entry->menu()->title() == title)
            return entry->menu();
    }
    return nullptr;
}

// The actions added to the window itself (MainWindow's own member named
// actions hides QWidget's function).
QList<QAction *> widgetActions(QWidget &window)
{
    return window.actions();
}

// The first binding of a standard key in this platform's table.
QString first(QKeySequence::StandardKey key)
{
    // A standard key without a binding on this platform gives an empty string here, which
    // actions() later drops from the expected list. Portable text is used because the shortcuts
    // are compared in that form.
    return QKeySequence(key).toString(QKeySequence::PortableText);
}
} // namespace

// The menus, tool bar, context menus and shortcuts as built.
class TestCatalogue : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init() before each data row as well as before each plain test. Rows that store
    // a sort order therefore do not hand it on to the row that expects the default.
    void init() { TestHome::reset(); }

    void menuBar()
    {
        MainWindow window;
        // Each title carries the ">" that entries() gives to an action with a menu, so this also
        // fails if a top-level entry loses its menu and becomes a plain command.
        QCOMPARE(entries(window.menuBar()->actions()),
                 QStringList({">&File", ">&Edit", ">&View", ">&Image", ">&Tools", ">&Help"}));
    }

    void menus_data()
    {
        QTest::addColumn<QString>("menu");
        // With "" the row checks the menu named in the first column; otherwise it checks the
        // submenu of that title inside it.
        QTest::addColumn<QString>("sub"); // a submenu of it, or ""
        QTest::addColumn<QStringList>("items");
        const QString s = separator;
        // The lists are exact: an added, removed or moved entry, or a changed separator, fails the
        // row. A submenu appears here as its title alone, and its contents have a row of their
        // own, as with Recent Files below.
        QTest::newRow("File") << "&File"
                              << ""
                              << QStringList({"&Open",
                                              ">Recent Files",
                                              s,
                                              "Save &As...",
                                              "&Print...",
                                              "Print Preview...",
                                              s,
                                              "E&xit"});
        QTest::newRow("Edit") << "&Edit"
                              << ""
                              << QStringList({"Undo",
                                              "Redo",
                                              s,
                                              "Delete",
                                              "Rename...",
                                              s,
                                              "Preferences...",
                                              s,
                                              "Copy Picture",
                                              "Copy Path",
                                              s,
                                              "Copy to Folder...",
                                              "Move to Folder...",
                                              s,
                                              ">Open With",
                                              "Show in File Manager",
                                              "Set as Wallpaper"});
        QTest::newRow("View") << "&View"
                              << ""
                              << QStringList({"Full Screen",
                                              "Image View",
                                              "Browser View",
                                              "Open Selected Item",
                                              s,
                                              "Previous Image",
                                              "Next Image",
                                              s,
                                              "First Image",
                                              "Last Image",
                                              s,
                                              "Slideshow",
                                              s,
                                              ">Sort Order",
                                              s,
                                              "&Refresh",
                                              "Sync To Current Image",
                                              s,
                                              "ToolBar",
                                              "Picture Info",
                                              "Metadata Panel",
                                              "Next Page",
                                              "Previous Page"});
        // Reverse Order stands between separators in the middle of the orders. It is a switch of
        // its own and not one of the choices, which groups() checks.
        QTest::newRow("Sort Order") << "&View"
                                    << "Sort Order"
                                    << QStringList({"Filename",
                                                    "Date",
                                                    s,
                                                    "Reverse Order",
                                                    s,
                                                    "Natural Name",
                                                    "Size",
                                                    "Type",
                                                    "Date Taken",
                                                    "Random"});
        QTest::newRow("Image") << "&Image"
                               << ""
                               << QStringList({"Zoom In",
                                               "Zoom Out",
                                               s,
                                               "Actual Size",
                                               "Zoom to Fit",
                                               s,
                                               "Rotate Left",
                                               "Rotate Right",
                                               s,
                                               "Flip Horizontal",
                                               "Flip Vertical",
                                               s,
                                               "Fit Width",
                                               "Fit Height",
                                               "Fill Window",
                                               "Keep Zoom While Stepping"});
        QTest::newRow("Tools") << "&Tools"
                               << ""
                               << QStringList({"Zoom Tool",
                                               "Rotate Tool",
                                               "Crop Tool",
                                               "Move Tool",
                                               s,
                                               "Remove Rotation",
                                               "Remove Cropping",
                                               s,
                                               "Reset to Original"});
        QTest::newRow("Help") << "&Help"
                              << "" << QStringList({"Varnel Help", s, "About"});
        QStringList recent;
        // After a reset the menu already holds its places for files, RecentFiles::limit of them,
        // each with an empty text. Taking the number from the constant keeps the row right when
        // the limit changes.
        for (int i = 0; i < RecentFiles::limit; ++i)
            recent << "";
        // With the fixed entries added, the expected list is limit + 4 long: the empty places, a
        // separator, Show Location, a separator and Clear Menu.
        recent << s << "Show Location" << s << "Clear Menu";
        QTest::newRow("Recent Files") << "&File"
                                      << "Recent Files" << recent;
    }
    // Finds the menu in a fresh window, steps into the submenu if the row names one, and compares
    // the flattened entries with the "items" column.
    void menus()
    {
        QFETCH(QString, menu);
        QFETCH(QString, sub);
        MainWindow window;
        QMenu *target = barMenu(window, menu);
        if (!sub.isEmpty())
            target = submenu(target, sub);
        // Stops the row here if either lookup failed. The next line follows the pointer, so
        // without this check a renamed menu would crash the whole test program instead of failing
        // one row.
        QVERIFY(target);
        QTEST(entries(target->actions()), "items");
    }

    // Context menus and tool bar hold the catalogue's own actions.
    void byName_data()
    {
        QTest::addColumn<int>("target"); // 1, 2: context menu kind; 0: main tool bar
        // An empty string stands for a separator, unlike the "--" of the menu tables, because
        // these names are looked up with action() and not compared as texts.
        QTest::addColumn<QStringList>("names");
        // Open With is listed without the ">" used in the menu tables: byName() compares the
        // action found under that name and does not go through entries().
        QTest::newRow("browser context menu") << 2
                                              << QStringList({"Full Screen",
                                                              "Image View",
                                                              "Open Selected Item",
                                                              "",
                                                              "Delete",
                                                              "",
                                                              "Rename...",
                                                              "",
                                                              "Copy Path",
                                                              "",
                                                              "Copy to Folder...",
                                                              "Move to Folder...",
                                                              "",
                                                              "Open With",
                                                              "Show in File Manager",
                                                              "Set as Wallpaper"});
        QTest::newRow("image context menu") << 1
                                            << QStringList({"Full Screen",
                                                            "Browser View",
                                                            "",
                                                            "First Image",
                                                            "Last Image",
                                                            "",
                                                            "Zoom to Fit",
                                                            "Actual Size",
                                                            "",
                                                            "Rotate Left",
                                                            "Rotate Right",
                                                            "",
                                                            "Flip Horizontal",
                                                            "Flip Vertical",
                                                            "",
                                                            "Zoom Tool",
                                                            "Rotate Tool",
                                                            "Crop Tool",
                                                            "Move Tool",
                                                            "",
                                                            "Remove Rotation",
                                                            "Remove Cropping",
                                                            "",
                                                            "Reset to Original",
                                                            "",
                                                            "Picture Info",
                                                            "Metadata Panel",
                                                            "",
                                                            "Copy Picture",
                                                            "Copy Path",
                                                            "",
                                                            "Copy to Folder...",
                                                            "Move to Folder...",
                                                            "",
                                                            "Open With",
                                                            "Show in File Manager",
                                                            "Set as Wallpaper"});
        // This row has a second use. byName() derives the expected full screen tool bar from it,
        // so a change here changes that expectation too.
        QTest::newRow("main tool bar") << 0
                                       << QStringList({"&Open",
                                                       "",
                                                       "Browser View",
                                                       "Full Screen",
                                                       "Slideshow",
                                                       "",
                                                       "Zoom In",
                                                       "Zoom Out",
                                                       "Zoom to Fit",
                                                       "",
                                                       "Previous Image",
                                                       "Next Image",
                                                       "",
                                                       "Zoom Tool",
                                                       "Rotate Tool",
                                                       "Crop Tool",
                                                       "Move Tool"});
    }
    // Compares the actions by pointer and not by text. A menu holding a copy with the same text
    // would pass a text check, but its enabled and checked states could differ from those of the
    // catalogue's action.
    void byName()
    {
        QFETCH(int, target);
        QFETCH(QStringList, names);
        MainWindow window;
        // The target column is also the switch: 0 picks the tool bar of this window, while 1 and 2
        // are passed on as the context menu kind. The window is created first so that the actions
        // looked up below exist.
        const QList<QAction *> actions = target ? ActionFactory::contextMenu(target)->actions()
                                                : window.mainActions()->mainToolBar()->actions();
        // Must come before the loop, which reads actions.at(i) for every index of names. If the
        // lists differed in length, that could run past the end of the shorter one.
        QCOMPARE(actions.size(), names.size());
        for (int i = 0; i < names.size(); ++i) {
            if (names.at(i).isEmpty()) {
                QVERIFY2(actions.at(i)->isSeparator(), qPrintable(QString::number(i)));
            } else {
                // A name that the table does not know fails here with the name as the message,
                // before the pointer comparison could report it less clearly as a mismatch.
                QVERIFY2(action(names.at(i)), qPrintable(names.at(i)));
                QVERIFY2(actions.at(i) == action(names.at(i)),
                         qPrintable(QStringLiteral("%1: %2").arg(i).arg(actions.at(i)->text())));
            }
        }
        // The full screen tool bar has the main one's entries without the first two, "&Open" and
        // its separator: 17 names become 15, starting at "Browser View". The separators are part
        // of this comparison, as empty strings.
        if (target == 0)
            QCOMPARE(ActionFactory::fullScreenToolBarNames(), names.mid(2));
    }

    // Shortcut lists on this (offscreen) key table, icons and tool tips (the
    // default tool tip drops the mnemonic and a trailing "...").
    void actions_data()
    {
        QTest::addColumn<QString>("name");
        // The order counts, since actions() compares whole lists. Where a tool tip shows a key, it
        // is the first one of the list.
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QString>("icon"); // "" for none
        QTest::addColumn<QString>("toolTip");
        // The name does double duty as the row's tag in the test output and as the key for the
        // lookup, so it must be the catalogue's name with its ampersand and dots.
        const auto row = [](const char *name,
                            const QStringList &keys,
                            const char *icon,
                            const QString &tip) {
            QTest::newRow(name) << QString::fromLatin1(name) << keys << QString::fromLatin1(icon)
                                << tip;
        };
        // Builds the expected tool tip for an action with a key shown, such as "Zoom In (+)". The
        // key is given as portable text and turned into native text, because a tool tip shows keys
        // the way the platform writes them.
        const auto tip = [](const char *text, const QString &key) {
            return QStringLiteral("%1 (%2)").arg(QLatin1String(text),
                                                 QKeySequence::fromString(key).toString(
                                                         QKeySequence::NativeText));
        };
        // In these rows the key appears in the tool tip exactly where an icon is named; an action
        // without an icon has its bare text. So giving an action an icon means changing its last
        // column as well.
        row("&Open", {first(QKeySequence::Open)}, "open", tip("Open", first(QKeySequence::Open)));
        row("Save &As...", {"Ctrl+Shift+S"}, "", "Save As");
        row("&Print...", {first(QKeySequence::Print)}, "", "Print");
        row("Print Preview...", {}, "", "Print Preview");
        row("E&xit", {first(QKeySequence::Quit)}, "", "Exit");
        row("Undo", {first(QKeySequence::Undo)}, "", "Undo");
        row("Redo", {first(QKeySequence::Redo)}, "", "Redo");
        row("Delete", {first(QKeySequence::Delete)}, "", "Delete");
        row("Rename...", {"F2"}, "", "Rename");
        row("Preferences...", {first(QKeySequence::Preferences)}, "", "Preferences");
        row("Copy Picture", {"Ctrl+C"}, "", "Copy Picture");
        row("Copy Path", {"Ctrl+Shift+C"}, "", "Copy Path");
        row("Copy to Folder...", {"F8"}, "", "Copy to Folder");
        row("Move to Folder...", {"F7"}, "", "Move to Folder");
        row("Open With", {}, "", "Open With");
        row("Show in File Manager", {}, "", "Show in File Manager");
        row("Set as Wallpaper", {}, "", "Set as Wallpaper");
        // Two keys, but the tool tip names only the first. Swapping them would break both the
        // shortcut comparison and the tool tip.
        row("Full Screen", {"F", "F11"}, "fullscreen", tip("Full Screen", "F"));
        row("Image View", {"I", "Alt+Right"}, "", "Image View");
        row("Browser View", {"B", "Down", "Alt+Down"}, "thumbs", tip("Browser View", "B"));
        row("Open Selected Item", {"Return", "Enter"}, "", "Open Selected Item");
        row("Previous Image",
            {"Left", "Backspace", "Shift+Space"},
            "left",
            tip("Previous Image", "Left"));
        row("Next Image", {"Right", "Space"}, "right", tip("Next Image", "Right"));
        row("First Image", {"["}, "", "First Image");
        row("Last Image", {"]"}, "", "Last Image");
        row("Slideshow", {"S", "Shift+S"}, "play", tip("Slideshow", "S"));
        row("Filename", {}, "", "Filename");
        row("Date", {}, "", "Date");
        row("Reverse Order", {}, "", "Reverse Order");
        row("&Refresh", {"F5"}, "", "Refresh");
        row("Sync To Current Image", {"Shift+Return", "Shift+Enter"}, "", "Sync To Current Image");
        row("ToolBar", {}, "", "ToolBar");
        row("Picture Info", {"Ctrl+I"}, "", "Picture Info");
        row("Metadata Panel", {"E"}, "", "Metadata Panel");
        row("Next Page", {"Ctrl+PgDown"}, "", "Next Page");
        row("Previous Page", {"Ctrl+PgUp"}, "", "Previous Page");
        // Mixes fixed keys with the platform's own. If the standard key has no binding, the list
        // shrinks to "+" and "=".
        row("Zoom In", {"+", "=", first(QKeySequence::ZoomIn)}, "zoomin", tip("Zoom In", "+"));
        row("Zoom Out", {"-", first(QKeySequence::ZoomOut)}, "zoomout", tip("Zoom Out", "-"));
        // The C++ escape for one backslash, which is the key itself.
        row("Actual Size", {"\\"}, "", "Actual Size");
        row("Zoom to Fit", {"0"}, "zoomfit", tip("Zoom to Fit", "0"));
        row("Rotate Left", {"L"}, "", "Rotate Left");
        row("Rotate Right", {"R"}, "", "Rotate Right");
        row("Flip Horizontal", {">", "."}, "", "Flip Horizontal");
        row("Flip Vertical", {"<", ","}, "", "Flip Vertical");
        row("Zoom Tool", {"Z"}, "zoomtool", tip("Zoom Tool", "Z"));
        row("Rotate Tool", {"X"}, "rotatetool", tip("Rotate Tool", "X"));
        row("Crop Tool", {"C"}, "croptool", tip("Crop Tool", "C"));
        row("Move Tool", {"V"}, "movetool", tip("Move Tool", "V"));
        row("Remove Rotation", {"Shift+X"}, "", "Remove Rotation");
        row("Remove Cropping", {"Shift+C"}, "", "Remove Cropping");
        row("Reset to Original", {"O"}, "", "Reset to Original");
        row("Fit Width", {"W"}, "", "Fit Width");
        row("Fit Height", {"H"}, "", "Fit Height");
        row("Fill Window", {"Shift+W"}, "", "Fill Window");
        row("Keep Zoom While Stepping", {"K"}, "", "Keep Zoom While Stepping");
        row("Varnel Help", {first(QKeySequence::HelpContents)}, "", "Varnel Help");
        row("About", {}, "", "About");
    }
    void actions()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, keys);
        QFETCH(QString, icon);
        MainWindow window;
        // The lookup needs the window above to exist, and the result is checked before use because
        // an unknown name gives a null pointer.
        QAction *entry = action(name);
        QVERIFY(entry);
        QStringList shortcuts;
        for (const QKeySequence &key : entry->shortcuts())
            shortcuts << key.toString(QKeySequence::PortableText);
        // A null QString equals an empty one in Qt, so this removes every "" that first()
        // returned. A row of just one unbound standard key then expects no shortcuts at all.
        keys.removeAll(QString()); // a standard key this table leaves empty
        QCOMPARE(shortcuts, keys);
        QTEST(entry->toolTip(), "toolTip");
        // Qt delivers an action's shortcut through the widgets the action was added to, and a
        // hidden menu or tool bar does not serve for that. Adding each action to the window itself
        // keeps its keys working.
        QVERIFY2(widgetActions(window).contains(entry), "every action works with hidden bars");
        if (icon.isEmpty()) {
            // A row without an icon name ends here, since there are no picture files to compare
            // with.
            QVERIFY(entry->icon().isNull());
            return;
        }
        const QString prefix = QStringLiteral(":/images/") + icon;
        // QImage's comparison takes the format into account, so the file's picture is converted to
        // the premultiplied format before it is compared. For "open", the 32-pixel icon must equal
        // open.png and the 24-pixel one open24.png, pixel for pixel.
        QCOMPARE(entry->icon().pixmap(QSize(32, 32)).toImage(),
                 QImage(prefix + ".png").convertToFormat(QImage::Format_ARGB32_Premultiplied));
        QCOMPARE(entry->icon().pixmap(QSize(24, 24)).toImage(),
                 QImage(prefix + "24.png").convertToFormat(QImage::Format_ARGB32_Premultiplied));
    }

    // No key reaches two commands in one view; only Return and Enter are
    // shared (Open Selected Item in the browser, the sync shortcut in the
    // Image View).
    void noKeyTakenTwice()
    {
        MainWindow window;
        // An empty string means no conflict. Otherwise the returned text shows up in the failure
        // output.
        QCOMPARE(keyConflicts(window), QString());
        QCOMPARE(sharedKeys(window), QStringList({"Enter", "Return"}));
        // The extra keys beside the menus' own.
        for (const char *key : {"Tab", "Shift+Tab", "Menu", "Shift+F10"})
            QVERIFY2(boundKeys(window).contains(QKeySequence::fromString(key).toString()), key);
    }

    // An icon serves every size and mode from its two files; a missing file
    // gives an empty icon, and the tool tip still names the key.
    void icons()
    {
        MainWindow window;
        const QIcon icon = action("Zoom In")->icon();
        const QImage twin = QImage(":/images/zoomin24.png")
                                    .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        // Sizes below 24 come from the 24-pixel file, not the 32-pixel one. The expected picture
        // uses smooth scaling, and another source or scaling method would give other pixels.
        QCOMPARE(icon.pixmap(QSize(16, 16)).toImage(),
                 twin.scaled(16, 16, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        QCOMPARE(icon.pixmap(QSize(24, 24)).toImage(), twin);
        // Larger sizes (a screen of factor 1.5 or 2) are drawn from the icon's
        // artwork at that size, not the 32-pixel picture enlarged...
        const QImage large = icon.pixmap(QSize(48, 48)).toImage();
        // Checked before the inequality below, which a picture of the wrong size would pass
        // without proving anything.
        QCOMPARE(large.size(), QSize(48, 48));
        const QImage own = QImage(":/images/zoomin.png")
                                   .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        // Both sides are brought to one format first. Two images of different formats may count as
        // unequal whatever they show, and the test would then pass even if the engine had merely
        // enlarged the small picture.
        QVERIFY(large.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                != own.scaled(48, 48, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        // ...while its own 32 pixels are still that picture.
        QCOMPARE(icon.pixmap(QSize(32, 32)).toImage(), own);
        // Without artwork the pictures are never scaled up.
        const QIcon plain(new TwinIconEngine(":/images/zoomin.png", ":/images/zoomin24.png"));
        // Asked for 48 pixels, an engine made from the two files alone answers with its largest
        // picture, 32 by 32. The caller must be ready for a pixmap smaller than requested.
        QCOMPARE(plain.pixmap(QSize(48, 48)).size(), QSize(32, 32));
        // Lists the two file sizes, smaller first. The sizes drawn from artwork are not reported,
        // though the icon delivers them.
        QCOMPARE(icon.availableSizes(), QList<QSize>({QSize(24, 24), QSize(32, 32)}));
        const QImage disabled = icon.pixmap(QSize(24, 24), QIcon::Disabled).toImage();
        // The inequality below would also hold for an empty image, so the picture must first be
        // shown to exist.
        QVERIFY(!disabled.isNull());
        QVERIFY(disabled != twin);

        // The menu is declared before the action, and C++ destroys locals in reverse order. The
        // action therefore goes first and, as a QAction does, removes itself from the widgets it
        // was added to while they still exist.
        QMenu menu;
        MenuBuilder builder {&window, &window, &window, &menu};
        QAction bare(QStringLiteral("Bare"));
        ActionFactory::setupAction(builder,
                                   &bare,
                                   QStringLiteral("Bare"),
                                   "/missing.png",
                                   QKeySequence("Ctrl+K"),
                                   false);
        // A missing file must leave a null icon and not one that draws nothing, because callers
        // such as actions() tell the two cases apart with isNull().
        QVERIFY(bare.icon().isNull());
        QCOMPARE(bare.toolTip(),
                 QStringLiteral("Bare (%1)")
                         .arg(QKeySequence("Ctrl+K").toString(QKeySequence::NativeText)));
        // Setting up an action also enters it in the table under the given name, so the lookup
        // returns this very object and not a copy.
        QCOMPARE(ActionFactory::actionByName("Bare"), &bare);
    }

    // Checks which actions exclude one another and which stand alone, first by their groups and
    // then by triggering them.
    void groups()
    {
        MainWindow window;
        QActionGroup *tools = action("Zoom Tool")->actionGroup();
        QVERIFY(tools);
        QVERIFY(tools->isExclusive());
        // The list follows the order in which the actions joined the group, so a reordered tool
        // fails here as well.
        QCOMPARE(tools->actions(),
                 QList<QAction *>({action("Zoom Tool"),
                                   action("Rotate Tool"),
                                   action("Crop Tool"),
                                   action("Move Tool")}));
        QActionGroup *order = action("Filename")->actionGroup();
        // The two groups must be distinct. In a shared exclusive group, choosing a tool would
        // uncheck the current sort order.
        QVERIFY(order && order != tools && order->isExclusive());
        QCOMPARE(order->actions(),
                 QList<QAction *>({action("Filename"),
                                   action("Date"),
                                   action("Natural Name"),
                                   action("Size"),
                                   action("Type"),
                                   action("Date Taken"),
                                   action("Random")}));
        // With no group, Reverse Order can be on together with any order. Inside the exclusive
        // group it would uncheck the order it is meant to reverse.
        QVERIFY(!action("Reverse Order")->actionGroup());
        QVERIFY(action("Reverse Order")->isCheckable());
        // A command that acts once: it holds no checked state, although it stands in the same menu
        // as the checkable tools.
        QVERIFY(!action("Remove Rotation")->actionGroup());
        QVERIFY(!action("Remove Rotation")->isCheckable());
        QVERIFY(action("ToolBar")->isCheckable() && action("ToolBar")->isChecked());

        // Reverse Order leaves the name or date order checked.
        action("Date")->trigger();
        action("Reverse Order")->trigger();
        // Triggering Reverse Order has changed its own mark and left Date alone.
        QVERIFY(action("Date")->isChecked());
        QVERIFY(action("Reverse Order")->isChecked());
        action("Filename")->trigger();
        // Filename takes the mark from Date because they share the exclusive group, while the
        // reversal set before stays on.
        QVERIFY(!action("Date")->isChecked());
        QVERIFY(action("Reverse Order")->isChecked());
    }

    void sortOrderAtCreation_data()
    {
        // The value is a sum of QDir sort flags: 1 sorts by time, 8 reverses and 16 ignores case.
        // So 25 = 16 + 8 + 1 is by date and reversed, and 24 = 16 + 8 is by name and reversed. -1
        // means that nothing is stored.
        QTest::addColumn<int>("stored");
        QTest::addColumn<bool>("date");
        QTest::addColumn<bool>("reversed");
        QTest::newRow("default: by name") << -1 << false << false;
        QTest::newRow("16: name, ignore case") << 16 << false << false;
        QTest::newRow("25: date, reversed, ignore case") << 25 << true << true;
        QTest::newRow("9: date, reversed") << 9 << true << true;
        QTest::newRow("24: name, reversed") << 24 << false << true;
        QTest::newRow("1: date") << 1 << true << false;
    }
    void sortOrderAtCreation()
    {
        QFETCH(int, stored);
        // A negative value leaves the setting unwritten, which is how the default row tests a
        // first start. The write has to come before the window, whose actions are checked right
        // after it is built.
        if (stored >= 0)
            Keys::SortOrder.write(stored);
        MainWindow window;
        QTEST(action("Date")->isChecked(), "date");
        // Exactly one of the two is checked here, as no further order is stored beside the flags.
        QCOMPARE(action("Filename")->isChecked(), !action("Date")->isChecked());
        QTEST(action("Reverse Order")->isChecked(), "reversed");
    }

    // A further order stored beside "SortOrder" is the one checked; a kind
    // this version does not know leaves the "SortOrder" bits in charge.
    void furtherOrderAtCreation_data()
    {
        QTest::addColumn<int>("stored");
        // Kinds 1, 4 and 5 each choose an order that the flags cannot express. The unknown 42 is
        // passed over, and stored = 1 then selects Date.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("checked");
        QTest::newRow("natural, reversed") << 24 << 1 << "Natural Name";
        QTest::newRow("date taken") << 16 << 4 << "Date Taken";
        QTest::newRow("random") << 16 << 5 << "Random";
        QTest::newRow("unknown kind, by date") << 1 << 42 << "Date";
    }
    void furtherOrderAtCreation()
    {
        QFETCH(int, stored);
        QFETCH(int, kind);
        QFETCH(QString, checked);
        Keys::SortOrder.write(stored);
        // Both settings are written before the window is built, since the checks below look at its
        // state at creation.
        Keys::SortOrderKind.write(kind);
        MainWindow window;
        const QStringList orders
                = {"Filename", "Date", "Natural Name", "Size", "Type", "Date Taken", "Random"};
        // Goes through the whole group, so the row fails if the right order is unchecked and also
        // if a second one is checked with it.
        for (const QString &order : orders)
            QCOMPARE(action(order)->isChecked(), order == checked);
        // The reversal comes from the flags whichever kind is chosen: 24 & 8 is 8, so the natural
        // row is reversed, while 16 & 8 and 1 & 8 are 0.
        QCOMPARE(action("Reverse Order")->isChecked(), bool(stored & 8));
    }

    // A second window's catalogue replaces the first's in the table.
    void tableFollowsTheNewestWindow()
    {
        // The two windows live one after the other. The inner block ends the first one, so the
        // table can be looked at while no window exists.
        QAction *old = nullptr;
        {
            MainWindow window;
            old = action("Rotate Left");
            // Shows that the name was in the table to begin with; otherwise the check after the
            // block would prove nothing. The pointer is meant for this block only and must not be
            // followed once the window is destroyed.
            QVERIFY(old);
        }
        QVERIFY(!action("Rotate Left")); // gone with its window
        MainWindow again;
        QVERIFY(action("Rotate Left"));
        // Finding the name again is not enough: the action must be one added to the new window,
        // not a leftover of the first.
        QVERIFY(widgetActions(again).contains(action("Rotate Left")));
    }
};

// The class is declared in a .cpp file, so the generated tst_catalogue.moc has to be included
// below it. Without that the meta-object code that Q_OBJECT calls for is not linked in.
VARNEL_TEST_MAIN(TestCatalogue)
#include "tst_catalogue.moc"
