/*
 * Checks the help window and the page it shows. Most tests make a MainWindow and open the help
 * through its menu command, then look at the window's place, its history and what remains of it
 * after hiding, closing or quitting. Quitting is tried in a second process, in which this program
 * runs quitChild() and reports in one printed line. The page is examined twice, as raw HTML for
 * its anchors, links and pictures, and as shown, with the keys of the commands filled in.
 */
#include "testmain.h"

#include "../app/commandharness.h"
#include "base/settingskeys.h"
#include "help/helpbrowser.h"
#include "help/helptext.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTimer>
#include <QToolBar>

#include <cstdio>

using namespace CommandHarness;

namespace {
// The page as stored in the resources, with its {{...}} marks not yet filled in. If it cannot be
// opened the result is empty, which page() checks before anything else.
QString rawPage()
{
    QFile page(QStringLiteral(":/help/winhelp.html"));
    if (!page.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(page.readAll());
}

// The first group of each match, in the order of the text and with repeats kept. page() relies on
// the repeats to find an anchor that is defined twice.
QStringList captures(const QString &text, const QString &pattern)
{
    QStringList found;
    QRegularExpressionMatchIterator it = QRegularExpression(pattern).globalMatch(text);
    while (it.hasNext())
        found << it.next().captured(1);
    return found;
}

// Finds a toolbar action by its exact text; null when there is none. The tests use the result
// without checking, so a renamed action has to be renamed there too.
QAction *navigation(HelpBrowser *help, const QString &text)
{
    for (QAction *entry : help->navigation()->actions()) {
        if (entry->text() == text)
            return entry;
    }
    return nullptr;
}

// quittingWithTheHelpOpen() starts this program again with this argument, which leads to
// quitChild() instead of the tests.
const char quitChildOption[] = "--help-quit-child";

// Child process: the program's own run, with the help window opened and the
// main window then closed by the user; prints whether the help window was
// shown and how the event loop ended.
int quitChild(int, char *[])
{
    int shown = 0;
    // A value the loop does not normally return, so the printed line would show if it had never
    // run.
    int result = -1;
    {
        MainWindow window;
        window.show();
        // Both steps wait for the event loop. The first runs once exec() has begun; the close is
        // put off by another turn, so the help window is already open when the main window goes.
        QTimer::singleShot(0, &window, [&window, &shown] {
            action("Varnel Help")->trigger();
            HelpBrowser *help = window.mainActions()->helpWindow();
            shown = help && help->isVisible();
            QTimer::singleShot(0, &window, &QWidget::close);
        });
        result = QApplication::exec();
    }
    // Printed after the block, when the window has been destroyed, so a crash during the clean-up
    // would leave the parent without this line.
    std::printf("help shown %d, loop ended %d\n", shown, result);
    return 0;
}

// The help command, as the Help menu runs it.
HelpBrowser *showHelp(MainWindow &window)
{
    action("Varnel Help")->trigger();
    return window.mainActions()->helpWindow();
}
} // namespace

// The help window and the help page.
class TestHelpBrowser : public QObject
{
    Q_OBJECT

private slots:
    void init() { TestHome::reset(); }

    void window()
    {
        MainWindow window;
        QVERIFY(start(window));
        HelpBrowser *help = showHelp(window);
        QVERIFY(help);
        QVERIFY(help->isVisible());
        QCOMPARE(help->windowTitle(), QStringLiteral("Varnel Help"));
        QVERIFY(!(help->windowFlags() & Qt::WindowContextHelpButtonHint));
        // As a child of the main window the help is deleted together with it, which
        // quittingWithTheHelpOpen() relies on.
        QCOMPARE(help->parentWidget(), &window);
        QStringList texts;
        for (QAction *entry : help->navigation()->actions())
            texts << entry->text();
        QCOMPARE(texts, QStringList({"Home", "Go Backward", "Go Forward"}));
        QCOMPARE(help->navigation()->iconSize(), QSize(24, 24));
        QCOMPARE(help->textBrowser()->source(), HelpBrowser::startPage());
        QCOMPARE(help->textBrowser()->documentTitle(), QStringLiteral("Varnel Application Help"));
        QVERIFY(help->textBrowser()->openExternalLinks());
    }

    // With nothing stored the window takes a share of the main window.
    void geometryFromAnEmptyStore()
    {
        MainWindow window;
        QVERIFY(start(window));
        window.setGeometry(100, 50, 800, 600);
        QTRY_COMPARE(window.geometry(), QRect(100, 50, 800, 600));
        QVERIFY(!Keys::HelpGeometry.isSet());
        HelpBrowser *help = showHelp(window);
        // The offsets are shares of the main window's 800 by 600: 100 is an eighth of the width
        // and 60 a tenth of the height. The size is three quarters by four fifths, 600 by 480. The
        // position may settle only after the window system has answered, hence the repeated
        // comparison.
        QTRY_COMPARE(help->pos(), window.pos() + QPoint(100, 60));
        QCOMPARE(help->size(), QSize(600, 480));
    }

    // The key (F1 here) shows the one help window again, in front.
    void keyShowsTheSameWindowInFront()
    {
        MainWindow window;
        QVERIFY(start(window));
        const QKeySequence key(QKeySequence::HelpContents);
        QVERIFY(!key.isEmpty());
        // The sequence's first entry holds the key and its modifiers in one number; the mask
        // separates the two for keyClick().
        QTest::keyClick(&window,
                        Qt::Key(key[0] & ~Qt::KeyboardModifierMask),
                        Qt::KeyboardModifiers(key[0] & Qt::KeyboardModifierMask));
        HelpBrowser *help = window.mainActions()->helpWindow();
        QVERIFY(help);
        QVERIFY(help->isVisible());
        QTRY_COMPARE(QApplication::activeWindow(), help);

        // The main window is brought to the front first, so the command has to raise a help window
        // that is already open.
        window.activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), &window);
        QCOMPARE(showHelp(window), help);
        QTRY_COMPARE(QApplication::activeWindow(), help);
    }

    void history()
    {
        MainWindow window;
        QVERIFY(start(window));
        HelpBrowser *help = showHelp(window);
        QAction *home = navigation(help, "Home");
        QAction *back = navigation(help, "Go Backward");
        QAction *forward = navigation(help, "Go Forward");
        QVERIFY(home->isEnabled());
        QVERIFY(!back->isEnabled());
        QVERIFY(!forward->isEnabled());

        QTextBrowser *text = help->textBrowser();
        // A fragment alone stays on the same page but counts as a step in the history.
        text->setSource(QUrl(QStringLiteral("#ViewCrop")));
        QVERIFY(back->isEnabled());
        QVERIFY(!forward->isEnabled());
        back->trigger();
        QCOMPARE(text->source(), HelpBrowser::startPage());
        QVERIFY(!back->isEnabled());
        QVERIFY(forward->isEnabled());
        forward->trigger();
        QCOMPARE(text->source().fragment(), QStringLiteral("ViewCrop"));
        home->trigger();
        QCOMPARE(text->source(), HelpBrowser::startPage());
        // Home is a new step and does not wipe the history, so going back is possible again.
        QVERIFY(back->isEnabled());
    }

    // Escape hides the window without writing its geometry; the title bar's
    // close button writes it. Either way the next help command shows the
    // same window, on the same page.
    void escapeAndClose()
    {
        MainWindow window;
        QVERIFY(start(window));
        HelpBrowser *help = showHelp(window);
        QVERIFY(QTest::qWaitForWindowActive(help));
        // A place other than the start page, so the checks below can tell a kept page from one
        // loaded anew.
        help->textBrowser()->setSource(QUrl(QStringLiteral("#Full")));
        help->setGeometry(150, 120, 500, 400);
        QTRY_COMPARE(help->geometry(), QRect(150, 120, 500, 400));

        QTest::keyClick(help, Qt::Key_Escape);
        QVERIFY(!help->isVisible());
        // Still unset, although the window was moved and resized before Escape.
        QVERIFY(!Keys::HelpGeometry.isSet());
        QCOMPARE(showHelp(window), help);
        QVERIFY(help->isVisible());
        QCOMPARE(help->textBrowser()->source().fragment(), QStringLiteral("Full"));

        QVERIFY(help->close());
        QVERIFY(!help->isVisible());
        QVERIFY(Keys::HelpGeometry.isSet());
        QCOMPARE(showHelp(window), help);
        QCOMPARE(help->textBrowser()->source().fragment(), QStringLiteral("Full"));
        QVERIFY(navigation(help, "Go Backward")->isEnabled());

        // The next run opens it where it was closed.
        const QRect closedAt = help->geometry();
        // Closing again stores the present geometry for the next window to read. The first main
        // window is still alive, so its help window exists beside the new one, and the two must be
        // different objects.
        help->close();
        MainWindow next;
        QVERIFY(start(next));
        HelpBrowser *again = showHelp(next);
        QVERIFY(again != help);
        QTRY_COMPARE(again->geometry(), closedAt);
    }

    // The program ends when its window is closed with the help window open:
    // the help window does not keep it running, and goes with it.
    void quittingWithTheHelpOpen()
    {
        QProcess child;
        // The child inherits the environment, so the geometry it stores on quitting can be read
        // here afterwards.
        child.start(QCoreApplication::applicationFilePath(),
                    {QString::fromLatin1(quitChildOption)});
        // If the open help window kept the event loop running, the child would never end, and the
        // wait gives up after 30 seconds.
        QVERIFY2(child.waitForFinished(30000), "the program did not end");
        const QString errors = QString::fromLocal8Bit(child.readAllStandardError());
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
                 qPrintable(errors));
        QCOMPARE(QString::fromLatin1(child.readAllStandardOutput()).trimmed(),
                 QStringLiteral("help shown 1, loop ended 0"));
        // Quitting closes every window, the help window too: its place is kept.
        QVERIFY(Keys::HelpGeometry.isSet());

        // A QPointer turns null when its object is deleted, so it can be asked after the block
        // without touching a window that is gone.
        QPointer<HelpBrowser> help;
        {
            MainWindow window;
            QVERIFY(start(window));
            help = showHelp(window);
            QVERIFY(help);
        }
        QVERIFY(help.isNull());
    }

    // The page itself: its sections, its links, its pictures, and every
    // command of the catalogue with the keys it has here.
    void page()
    {
        const QString html = rawPage();
        QVERIFY(!html.isEmpty());
        const QStringList anchors = captures(html, QStringLiteral("<a name=\"([^\"]+)\""));
        const QSet<QString> targets(anchors.cbegin(), anchors.cend());
        QCOMPARE(targets.size(), anchors.size()); // no anchor twice
        for (const char *section : {"Contents",
                                    "Intro",
                                    "Shortcuts",
                                    "Opening",
                                    "View",
                                    "ViewZoom",
                                    "ViewRotate",
                                    "ViewCrop",
                                    "ViewScroll",
                                    "ViewFlip",
                                    "ViewRemove",
                                    "ViewSetTool",
                                    "Moving",
                                    "Browser",
                                    "Full",
                                    "Prefs"})
            QVERIFY2(targets.contains(QLatin1String(section)), section);
        // The page may only link within itself: each link is "#" and the name of an anchor, and
        // mid(1) drops the "#" for the lookup.
        for (const QString &link : captures(html, QStringLiteral("href=\"([^\"]*)\""))) {
            QVERIFY2(link.startsWith(QLatin1Char('#')), qPrintable(link));
            QVERIFY2(targets.contains(link.mid(1)),
                     qPrintable(QStringLiteral("no target: ") + link));
        }
        const QStringList pictures = captures(html, QStringLiteral("src=\"([^\"]*)\""));
        QVERIFY(!pictures.isEmpty());
        for (const QString &picture : pictures) {
            QVERIFY2(picture.startsWith(QLatin1String("../images/")), qPrintable(picture));
            // "../images/" is ten characters long, so mid(10) leaves the file name, which is then
            // looked up below :/images/.
            QVERIFY2(QFile::exists(QStringLiteral(":/images/") + picture.mid(10)),
                     qPrintable(QStringLiteral("no picture: ") + picture));
        }

        MainWindow window;
        QVERIFY(start(window));
        // Takes the name out of each {{name}} mark; a name cannot contain braces itself.
        for (const QString &command : captures(html, QStringLiteral("\\{\\{([^{}]+)\\}\\}")))
            QVERIFY2(!HelpText::keysOf(command).isEmpty(),
                     qPrintable(QStringLiteral("no such command: ") + command));

        HelpBrowser *help = showHelp(window);
        const QString shown = help->textBrowser()->toPlainText();
        // Leftover braces would be marks that were not filled in, and "?]" ends the text put in
        // place of an unknown command.
        QVERIFY2(!shown.contains(QLatin1String("{{")) && !shown.contains(QLatin1String("?]")),
                 qPrintable(shown.left(300)));
        QStringList missing;
        for (const QString &entry : ActionFactory::actionNames()) {
            QString name = entry;
            // The page writes the names without the "&" that marks the menu letter. The action is
            // still looked up by the full entry.
            name.remove(QLatin1Char('&'));
            if (!shown.contains(name))
                missing << name;
            for (const QKeySequence &key : action(entry)->shortcuts()) {
                // Searched in the form the user sees on this platform. What is missing is
                // collected, so one run names every gap.
                if (!shown.contains(key.toString(QKeySequence::NativeText)))
                    missing << name + QStringLiteral(" key ") + key.toString();
            }
        }
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QLatin1String("; "))));
        // The keys no command of the menus carries.
        for (const char *key : {"Tab",
                                "Shift+Tab",
                                "Home",
                                "End",
                                "Esc",
                                "Shift+F10",
                                "Menu",
                                "F2",
                                "F5",
                                "F11",
                                "back button",
                                "forward button"})
            QVERIFY2(shown.contains(QLatin1String(key)), key);
    }

    // Names in double braces that are no command stay visible; the keys of a
    // command with none read "no key".
    void keysFilling_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("shown");
        QTest::newRow("one key") << "a {{Crop Tool}} b"
                                 << "a <b>C</b> b";
        // Each key gets its own bold tag, with a comma and a blank between them. The second key is
        // itself a comma, and the first, "<", has to be escaped or it would open a tag.
        QTest::newRow("several keys, escaped") << "{{Flip Vertical}}"
                                               << "<b>&lt;</b>, <b>,</b>";
        QTest::newRow("no key") << "{{Print Preview...}}"
                                << "<i>no key</i>";
        QTest::newRow("mnemonic left out") << "{{Save As...}}"
                                           << "<b>Ctrl+Shift+S</b>";
        // An unknown name is kept in brackets with a question mark, so a misspelt command shows on
        // the page. It is escaped like the keys are.
        QTest::newRow("no such command") << "{{Paint <It>}}"
                                         << "[Paint &lt;It&gt;?]";
        QTest::newRow("no braces") << "{ {Crop Tool}}"
                                   << "{ {Crop Tool}}";
    }
    void keysFilling()
    {
        QFETCH(QString, html);
        QFETCH(QString, shown);
        // Not used by name, but kept alive while the keys of the commands are looked up.
        MainWindow window;
        QCOMPARE(HelpText::fillKeys(html), shown);
    }
};

VARNEL_TEST_MAIN_WITH_CHILD(TestHelpBrowser, quitChildOption, quitChild)
#include "tst_helpbrowser.moc"
