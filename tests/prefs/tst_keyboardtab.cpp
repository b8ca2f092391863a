#include "testmain.h"

#include "../app/commandharness.h"
#include "base/keybindings.h"
#include "base/settingskeys.h"
#include "help/helpbrowser.h"
#include "help/helptext.h"
#include "prefs/keyboardtab.h"
#include "prefs/prefdialog.h"
#include "testfolder.h"

#include <QKeySequenceEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTreeWidget>

using namespace CommandHarness;

namespace {
QString portable(const QList<QKeySequence> &keys)
{
    QStringList texts;
    for (const QKeySequence &key : keys)
        texts << key.toString(QKeySequence::PortableText);
    return texts.join(QLatin1String("; "));
}

// What the settings store holds for a command: its keys, or "(none)" when
// the command has no entry.
QString stored(const QString &command)
{
    QSettings settings;
    const QString key = Keys::shortcutKey(command);
    if (!settings.contains(key))
        return QStringLiteral("(none)");
    return settings.value(key).toStringList().join(QLatin1String("; "));
}

// Every entry of the Shortcuts group.
QStringList storedCommands()
{
    QSettings settings;
    settings.beginGroup(QStringLiteral("Shortcuts"));
    return settings.allKeys();
}

// The catalogue's action of a command, named without its mnemonic "&".
QAction *command(const QString &text)
{
    for (const QString &name : ActionFactory::actionNames()) {
        if (QString(name).remove(QLatin1Char('&')) == text)
            return action(name);
    }
    return nullptr;
}

template<typename T>
T *child(QWidget &parent, const char *name)
{
    return parent.findChild<T *>(QLatin1String(name));
}

// The Keyboard tab of a preferences dialog, worked as the user works it.
struct Editor
{
    explicit Editor(MainWindow &window)
        : dialog(&window, nullptr, nullptr)
        , tab(dialog.findChild<KeyboardTab *>())
    { }

    QTreeWidget *tree() { return child<QTreeWidget>(*tab, "treeKeys"); }
    QTreeWidgetItem *line(const QString &command)
    {
        for (int i = 0; i < tree()->topLevelItemCount(); ++i) {
            if (tree()->topLevelItem(i)->text(0) == command)
                return tree()->topLevelItem(i);
        }
        return nullptr;
    }
    bool choose(const QString &command)
    {
        QTreeWidgetItem *item = line(command);
        if (!item)
            return false;
        tree()->setCurrentItem(item);
        return item->isSelected();
    }
    void press(const char *button, const QKeySequence &key = QKeySequence())
    {
        child<QKeySequenceEdit>(*tab, "editKey")->setKeySequence(key);
        child<QPushButton>(*tab, button)->click();
    }
    QString message() { return child<QLabel>(*tab, "labelKeyMessage")->text(); }

    PrefDialog dialog;
    KeyboardTab *tab;
};
} // namespace

// The Keyboard tab of the preferences: setting, adding and clearing keys,
// the check against the other commands of a view, the defaults, what is
// stored, and the window and help page following at once.
class TestKeyboardTab : public QObject
{
    Q_OBJECT

    TestFolder dir;

private slots:
    void init() { TestHome::reset(); }

    void edits_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QKeySequence>("key");
        QTest::addColumn<QString>("refusedBy"); // "" when the edit is taken
        QTest::addColumn<QString>("keys");      // the command's keys after Apply
        QTest::addColumn<QString>("stored");

        const QKeySequence q(Qt::Key_Q);
        QTest::newRow("set") << "Rotate Left"
                             << "buttonSetKey" << q << ""
                             << "Q"
                             << "Q";
        QTest::newRow("add") << "Rotate Left"
                             << "buttonAddKey" << q << ""
                             << "L; Q"
                             << "L; Q";
        QTest::newRow("add a chord")
                << "Rotate Left"
                << "buttonAddKey" << QKeySequence(Qt::CTRL | Qt::Key_K, Qt::CTRL | Qt::Key_L) << ""
                << "L; Ctrl+K, Ctrl+L"
                << "L; Ctrl+K, Ctrl+L";
        QTest::newRow("a chord beginning with a held key")
                << "Rotate Left"
                << "buttonAddKey" << QKeySequence(Qt::Key_R, Qt::Key_X) << "Rotate Right"
                << "L"
                << "(none)";
        QTest::newRow("clear") << "Rotate Left"
                               << "buttonClearKeys" << QKeySequence() << ""
                               << ""
                               << "";
        QTest::newRow("set a key of the same view")
                << "Rotate Left"
                << "buttonSetKey" << QKeySequence(Qt::Key_R) << "Rotate Right"
                << "L"
                << "(none)";
        QTest::newRow("add a key of the same view")
                << "Rotate Left"
                << "buttonAddKey" << QKeySequence(Qt::Key_O) << "Reset to Original"
                << "L"
                << "(none)";
        QTest::newRow("a key of the Browser View's command")
                << "Rotate Left"
                << "buttonAddKey" << QKeySequence(Qt::Key_I) << ""
                << "L; I"
                << "L; I";
        QTest::newRow("an Image View key for a Browser View command")
                << "Image View"
                << "buttonSetKey" << QKeySequence(Qt::Key_L) << ""
                << "L"
                << "L";
        QTest::newRow("an every-view command against an Image View one")
                << "Open"
                << "buttonSetKey" << QKeySequence(Qt::Key_L) << "Rotate Left"
                << portable({QKeySequence(QKeySequence::Open)}) << "(none)";
        QTest::newRow("a key the window keeps (Tab)")
                << "Rotate Left"
                << "buttonSetKey" << QKeySequence(Qt::Key_Tab) << "Next Tool"
                << "L"
                << "(none)";
        QTest::newRow("Escape, which leaves full screen")
                << "Browser View"
                << "buttonAddKey" << QKeySequence(Qt::Key_Escape) << "Leave Full Screen"
                << "B; Down; Alt+Down"
                << "(none)";
        QTest::newRow("Return of the Browser View")
                << "Image View"
                << "buttonAddKey" << QKeySequence(Qt::Key_Return) << "Open Selected Item"
                << "I; Alt+Right"
                << "(none)";
        QTest::newRow("Select All of the Browser View")
                << "Image View"
                << "buttonAddKey" << QKeySequence(QKeySequence::SelectAll) << "Select All"
                << "I; Alt+Right"
                << "(none)";
        QTest::newRow("Shift+arrow of the Browser View")
                << "Sync To Current Image"
                << "buttonSetKey" << QKeySequence(Qt::SHIFT | Qt::Key_Left) << "Move the Selection"
                << "Shift+Return; Shift+Enter"
                << "(none)";
        QTest::newRow("its own key again") << "Rotate Left"
                                           << "buttonSetKey" << QKeySequence(Qt::Key_L) << ""
                                           << "L"
                                           << "(none)";
    }

    void edits()
    {
        QFETCH(QString, command);
        QFETCH(QString, button);
        QFETCH(QKeySequence, key);
        QFETCH(QString, refusedBy);

        MainWindow window;
        QVERIFY(start(window));
        Editor editor(window);
        QVERIFY(editor.choose(command));
        editor.press(button.toLatin1().constData(), key);
        if (refusedBy.isEmpty()) {
            QCOMPARE(editor.message(), QString());
        } else {
            QVERIFY2(editor.message().contains(QLatin1Char('"') + refusedBy + QLatin1Char('"')),
                     qPrintable(editor.message()));
        }
        editor.dialog.apply();

        QVERIFY(::command(command));
        QTEST(portable(::command(command)->shortcuts()), "keys");
        QTEST(stored(command), "stored");
        // Nothing else is stored.
        QStringList others = storedCommands();
        others.removeAll(command);
        QCOMPARE(others, QStringList());
    }

    // Default gives one command its own keys back, unless another command
    // took one of them meanwhile.
    void defaultForOneCommand()
    {
        MainWindow window;
        QVERIFY(start(window));
        Editor editor(window);
        QVERIFY(editor.choose(QStringLiteral("Rotate Left")));
        editor.press("buttonClearKeys");
        QVERIFY(editor.choose(QStringLiteral("Rotate Right")));
        editor.press("buttonAddKey", QKeySequence(Qt::Key_L));
        QVERIFY(editor.choose(QStringLiteral("Rotate Left")));
        editor.press("buttonDefaultKeys");
        QVERIFY2(editor.message().contains(QStringLiteral("\"Rotate Right\"")),
                 qPrintable(editor.message()));
        QCOMPARE(editor.line(QStringLiteral("Rotate Left"))->text(1), QString());

        QVERIFY(editor.choose(QStringLiteral("Rotate Right")));
        editor.press("buttonDefaultKeys");
        QVERIFY(editor.choose(QStringLiteral("Rotate Left")));
        editor.press("buttonDefaultKeys");
        QCOMPARE(editor.message(), QString());
        editor.dialog.apply();
        QCOMPARE(portable(action("Rotate Left")->shortcuts()), QStringLiteral("L"));
        QCOMPARE(portable(action("Rotate Right")->shortcuts()), QStringLiteral("R"));
        QCOMPARE(storedCommands(), QStringList());
    }

    // The filter finds commands by name or by key, and a line it hides
    // cannot be edited.
    void filter_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("by name, any case")
                << "ROTATE" << QStringList {"Rotate Left", "Rotate Right", "Rotate Tool"};
        QTest::newRow("by key") << "Backspace" << QStringList {"Previous Image"};
        QTest::newRow("nothing") << "no such command" << QStringList();
    }

    void filter()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, shown);
        MainWindow window;
        QVERIFY(start(window));
        Editor editor(window);
        QVERIFY(editor.choose(QStringLiteral("Zoom In")));
        child<QLineEdit>(*editor.tab, "editFilter")->setText(text);
        QStringList visible;
        for (int i = 0; i < editor.tree()->topLevelItemCount(); ++i) {
            if (!editor.tree()->topLevelItem(i)->isHidden())
                visible << editor.tree()->topLevelItem(i)->text(0);
        }
        std::sort(visible.begin(), visible.end());
        std::sort(shown.begin(), shown.end());
        QCOMPARE(visible, shown);
        QVERIFY(editor.tree()->selectedItems().isEmpty());
        QVERIFY(!child<QPushButton>(*editor.tab, "buttonSetKey")->isEnabled());
    }

    // The changed key works in the window at once, and the old one no longer.
    void newKeyWorksAtOnce()
    {
        MainWindow window;
        QVERIFY(ViewHarness::showPicture(window, dir.filePath("keys-a.png"), QSize(64, 48)));
        QVERIFY(QTest::qWaitForWindowActive(&window));
        Editor editor(window);
        QVERIFY(editor.choose(QStringLiteral("Rotate Left")));
        editor.press("buttonSetKey", QKeySequence(Qt::Key_Q));
        editor.dialog.apply();
        editor.dialog.close();

        Fired fired(window);
        pressKey(&window, QKeySequence(Qt::Key_L));
        pressKey(&window, QKeySequence(Qt::Key_Q));
        QCOMPARE(fired.seen, QStringList {QStringLiteral("Rotate Left")});
    }

    // Cancel forgets the edits.
    void cancelKeepsTheKeys()
    {
        MainWindow window;
        QVERIFY(start(window));
        {
            Editor editor(window);
            QVERIFY(editor.choose(QStringLiteral("Rotate Left")));
            editor.press("buttonSetKey", QKeySequence(Qt::Key_Q));
            editor.dialog.reject();
        }
        QCOMPARE(portable(action("Rotate Left")->shortcuts()), QStringLiteral("L"));
        QCOMPARE(storedCommands(), QStringList());
    }

    // Restore Defaults brings every command back and the store forgets them.
    void restoreDefaults()
    {
        MainWindow window;
        QVERIFY(start(window));
        {
            Editor editor(window);
            QVERIFY(editor.choose(QStringLiteral("Rotate Left")));
            editor.press("buttonSetKey", QKeySequence(Qt::Key_Q));
            QVERIFY(editor.choose(QStringLiteral("Zoom In")));
            editor.press("buttonClearKeys");
            editor.dialog.apply();
        }
        QCOMPARE(storedCommands().size(), 2);
        QVERIFY(action("Zoom In")->shortcuts().isEmpty());

        Editor editor(window);
        editor.press("buttonRestoreKeys");
        editor.dialog.apply();
        QCOMPARE(storedCommands(), QStringList());
        QCOMPARE(portable(action("Rotate Left")->shortcuts()), QStringLiteral("L"));
        QCOMPARE(action("Zoom In")->shortcuts().first(), QKeySequence(Qt::Key_Plus));
    }

    // A keys' swap is made in two steps: the second command's key is freed
    // first. The next start reads both back.
    void storedKeysReadAtTheNextStart()
    {
        {
            MainWindow window;
            QVERIFY(start(window));
            Editor editor(window);
            QVERIFY(editor.choose(QStringLiteral("Rotate Right")));
            editor.press("buttonSetKey", QKeySequence(Qt::Key_Q));
            QVERIFY(editor.choose(QStringLiteral("Rotate Left")));
            editor.press("buttonSetKey", QKeySequence(Qt::Key_R));
            QVERIFY(editor.choose(QStringLiteral("Rotate Right")));
            editor.press("buttonSetKey", QKeySequence(Qt::Key_L));
            editor.dialog.apply();
        }
        MainWindow window;
        QVERIFY(start(window));
        QCOMPARE(portable(action("Rotate Left")->shortcuts()), QStringLiteral("R"));
        QCOMPARE(portable(action("Rotate Right")->shortcuts()), QStringLiteral("L"));
        Editor editor(window);
        QVERIFY(editor.line(QStringLiteral("Rotate Left"))->font(0).bold()); // changed
        QVERIFY(!editor.line(QStringLiteral("Rotate Tool"))->font(0).bold());
    }

    // What the store holds for a command, written by hand or by another
    // version: anything that is not a list of keys, or takes a key of another
    // command of the view, leaves the command its defaults.
    void storedValues_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("keys");
        QTest::newRow("one key") << QVariant(QStringLiteral("Q")) << "Q";
        QTest::newRow("two keys") << QVariant(QStringList {"Q", "Ctrl+Shift+Q"})
                                  << "Q; Ctrl+Shift+Q";
        QTest::newRow("none") << QVariant(QStringList()) << "";
        QTest::newRow("comma and semicolon")
                << QVariant(QStringList {"Ctrl+,", ";"}) << "Ctrl+,; ;";
        QTest::newRow("no key name") << QVariant(QStringLiteral("Ctrl+Blah")) << "L";
        QTest::newRow("one of two is garbage") << QVariant(QStringList {"Q", "Hyper+??"}) << "L";
        QTest::newRow("bytes") << QVariant(QByteArray("\x01\x02", 2)) << "L";
        QTest::newRow("a number") << QVariant(7) << "L";
        QTest::newRow("another command's key") << QVariant(QStringLiteral("R")) << "L";
        QTest::newRow("a key the window keeps") << QVariant(QStringLiteral("Tab")) << "L";
    }

    void storedValues()
    {
        QFETCH(QVariant, value);
        QSettings().setValue(Keys::shortcutKey(QStringLiteral("Rotate Left")), value);
        MainWindow window;
        QVERIFY(start(window));
        QTEST(portable(action("Rotate Left")->shortcuts()), "keys");
        QCOMPARE(portable(action("Rotate Right")->shortcuts()), QStringLiteral("R"));
    }

    // Keys swapped by the user, then one of them taken by a command's default
    // (a new command's, or a store edited elsewhere): the command that lost
    // its key goes back to its default, and the one that had taken that
    // default goes back to its own, so that no key is held twice.
    void aCommandBackToItsDefaultTakesItFromAStoredOne()
    {
        QSettings().setValue(Keys::shortcutKey(QStringLiteral("Rotate Left")), QStringLiteral("R"));
        QSettings().setValue(Keys::shortcutKey(QStringLiteral("Rotate Right")),
                             QStringLiteral("+")); // Zoom In's
        MainWindow window;
        QVERIFY(start(window));
        QCOMPARE(portable(action("Rotate Right")->shortcuts()), QStringLiteral("R"));
        QCOMPARE(portable(action("Rotate Left")->shortcuts()), QStringLiteral("L"));
    }

    // Every command of the catalogue has its line, whatever kind of entry it
    // is (Undo and Redo, toggles, checks), and the window's own keys are
    // shown but cannot be chosen.
    void listsEveryCommand()
    {
        MainWindow window;
        QVERIFY(start(window));
        Editor editor(window);
        QStringList missing;
        for (QString name : ActionFactory::actionNames()) {
            // A submenu (Open With) holds commands; it has no keys of its own.
            if (ActionFactory::actionByName(name)->menu())
                continue;
            name.remove(QLatin1Char('&'));
            if (!editor.line(name))
                missing << name;
        }
        QCOMPARE(missing, QStringList());
        QTreeWidgetItem *undo = editor.line(QStringLiteral("Undo"));
        QCOMPARE(undo->text(1),
                 QKeySequence(QKeySequence::Undo).toString(QKeySequence::NativeText));
        QTreeWidgetItem *tab = editor.line(QStringLiteral("Next Tool"));
        QVERIFY(tab);
        QVERIFY(tab->isDisabled());
        QVERIFY(!editor.choose(QStringLiteral("Next Tool")));
    }

    // The help page gives the keys the user chose, also in a help window
    // that is open while they change.
    void helpFollowsTheKeys()
    {
        MainWindow window;
        QVERIFY(start(window));
        action("Varnel Help")->trigger();
        HelpBrowser *help = window.mainActions()->helpWindow();
        QVERIFY(help);
        HelpText *text = help->findChild<HelpText *>();
        QVERIFY(text->toPlainText().contains(QStringLiteral("Reset to Original")));

        Editor editor(window);
        QVERIFY(editor.choose(QStringLiteral("Reset to Original")));
        editor.press("buttonSetKey", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Q));
        editor.dialog.apply();
        const QString shown
                = QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Q).toString(QKeySequence::NativeText);
        QCOMPARE(HelpText::keysOf(QStringLiteral("Reset to Original")),
                 QStringLiteral("<b>%1</b>").arg(shown));
        QTRY_VERIFY(text->toPlainText().contains(shown));
        QVERIFY(editor.choose(QStringLiteral("Reset to Original")));
        editor.press("buttonClearKeys");
        editor.dialog.apply();
        QCOMPARE(HelpText::keysOf(QStringLiteral("Reset to Original")),
                 HelpText::tr("<i>no key</i>"));
        QTRY_VERIFY(!text->toPlainText().contains(shown));
    }

    // Full Screen's own keys change while in full screen: Escape stays
    // while there, and leaves with it.
    void fullScreenKeys()
    {
        MainWindow window;
        QVERIFY(ViewHarness::showPicture(window, dir.filePath("full-a.png"), QSize(64, 48)));
        action("Full Screen")->trigger();
        QVERIFY(window.isFullScreenMode());
        Editor editor(window);
        QVERIFY(editor.choose(QStringLiteral("Full Screen")));
        editor.press("buttonSetKey", QKeySequence(Qt::Key_G));
        editor.dialog.apply();
        QCOMPARE(portable(action("Full Screen")->shortcuts()), QStringLiteral("G; Esc"));
        action("Full Screen")->trigger();
        QVERIFY(!window.isFullScreenMode());
        QCOMPARE(portable(action("Full Screen")->shortcuts()), QStringLiteral("G"));
        QCOMPARE(action("Full Screen")->toolTip(), QStringLiteral("Full Screen (G)"));
    }
};

VARNEL_TEST_MAIN(TestKeyboardTab)
#include "tst_keyboardtab.moc"
