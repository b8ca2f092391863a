/*
 * Checks the German translation from three sides: the catalogue file against the program's
 * sources, the choice of language from a locale or from the environment, and the texts that
 * windows, menus, dialogs and the help page really show. The catalogue is read as XML into Message
 * records, which the source, form and menu checks share. Installed translations, the default
 * locale and the prompt responder are state of the whole process: tests that need a German window
 * switch the language before building it, and cleanup() puts all three back. Dialogs are read
 * either through a prompt responder or, when they block, by a timer armed beforehand. The test
 * program also serves as its own child process, to try out a start-up environment.
 */
#include "testmain.h"

#include "base/prompts.h"
#include "base/translations.h"
#include "commandharness.h"
#include "fileops/recyclebin.h"
#include "help/helpbrowser.h"
#include "help/helptext.h"
#include "imageview/toolids.h"
#include "promptlog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>
#include <QXmlStreamReader>

#include <cstdio>

using namespace CommandHarness;

namespace {

// The path is put together at compile time from the source directory, so the tests read the
// catalogue in the source tree and not the translations built into the program.
const QString catalogue = QStringLiteral(VARNEL_SOURCE_DIR "/translations/varnel_de.ts");

struct Message
{
    QString context;
    QString source;
    QString translation;
    QString type; // "unfinished", "vanished", "obsolete" or ""
};

// The messages of a Qt Linguist catalogue; error set when it cannot be read.
QList<Message> readCatalogue(const QString &path, QString *error)
{
    // The error string is written on failure and never cleared, so a caller can pass the same
    // string to several reads and check it once. A file that cannot be opened gives an empty list;
    // one that breaks off halfway gives the messages read so far together with the error.
    QList<Message> messages;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = path + QStringLiteral(": ") + file.errorString();
        return messages;
    }
    QXmlStreamReader xml(&file);
    QString context;
    Message message;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        const QStringRef name = xml.name();
        if (name == QLatin1String("context")) {
            // Emptied at each new context so that the next name element is taken as its title.
            // Once the title is set, further name elements in the same context are ignored.
            context.clear();
        } else if (name == QLatin1String("name") && context.isEmpty()) {
            context = xml.readElementText();
        } else if (name == QLatin1String("message")) {
            // A fresh record per message, carrying the current context, keeps the source or type
            // of the previous message from leaking into one that lacks them.
            message = Message {context, QString(), QString(), QString()};
        } else if (name == QLatin1String("source")) {
            message.source = xml.readElementText();
        } else if (name == QLatin1String("translation")) {
            // The attribute must be read before the text: readElementText() moves the reader on to
            // the end tag, where the attributes of the start tag are gone.
            message.type = xml.attributes().value(QLatin1String("type")).toString();
            message.translation = xml.readElementText();
            // A message is stored when its translation is reached, so this relies on the source
            // element coming before it, and a message without a translation element is left out.
            messages.append(message);
        }
    }
    // atEnd() is also true after a parse error, so the loop ends the same way for a complete and a
    // broken file; this check tells them apart. Child elements inside a text that
    // readElementText() reads count as an error too.
    if (xml.hasError())
        *error = path + QStringLiteral(": ") + xml.errorString();
    return messages;
}

// Serves as the text of a fault and as the key for comparing catalogues, for example [MainActions]
// "&File". Both arguments are filled in by one call, in one pass, so a %1 or %2 inside the source
// text is left as it stands.
QString describe(const Message &m)
{
    return QStringLiteral("[%1] \"%2\"").arg(m.context, m.source);
}

// A set, so a translation may reorder or repeat its arguments: "%1 of %2" and "%2: %1" both give
// {%1, %2}. All digits after the sign belong to the match, so %10 is not mistaken for %1.
QSet<QString> placeholders(const QString &text)
{
    QSet<QString> found;
    QRegularExpressionMatchIterator it
            = QRegularExpression(QStringLiteral("%\\d+")).globalMatch(text);
    while (it.hasNext())
        found.insert(it.next().captured());
    return found;
}

// An ampersand counts when something other than a space or another ampersand follows it. "Save
// &As..." has a mnemonic; "A && B" has none, because the first sign is followed by the second and
// the second by a space.
bool hasMnemonic(const QString &text)
{
    return text.contains(QRegularExpression(QStringLiteral("&[^&\\s]")));
}

// Collects translations without their context or source. The error is dropped: an unreadable
// catalogue gives an empty set, and the caller then reports each of its texts as missing.
QSet<QString> germanTexts()
{
    QString error;
    QSet<QString> texts;
    for (const Message &m : readCatalogue(catalogue, &error))
        texts.insert(m.translation);
    return texts;
}

// languageFromTheEnvironment() passes this option to the child and the main macro at the end of
// the file receives the same constant, so the two cannot drift apart.
const char localeChildOption[] = "--locale-child";

// Child process: the program's start-up choice of language from the
// environment it was given; prints the language and three texts, one of the
// program's, Qt's Yes button and the help page.
int localeChild(int, char *[])
{
    const QString language = Translations::install();
    // The order of the fields and the bars between them must match the expected strings in
    // languageFromTheEnvironment_data(). qPrintable() writes in the local encoding while the
    // parent reads UTF-8; the two agree because the texts compared are plain ASCII.
    std::printf("language=%s|%s|%s|%s\n",
                qPrintable(language),
                qPrintable(QCoreApplication::translate("MainActions", "&File")),
                qPrintable(QCoreApplication::translate("QPlatformTheme", "&Yes")),
                qPrintable(HelpBrowser::startPage().toString()));
    return 0;
}

// Calls read with the first modal dialog that opens, then closes it.
void whenModal(std::function<void(QWidget *)> read)
{
    // A modal dialog blocks its caller in a nested event loop, and a timer still fires there. This
    // must therefore be called before the code that opens the dialog; the timer keeps polling
    // until one is active.
    QTimer *poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, read] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        // Stopped before the dialog is read, so that a reader which processes events cannot be
        // entered a second time.
        poll->stop();
        poll->deleteLater();
        read(modal);
        // Rejecting the dialog ends its event loop and lets the blocked caller go on as if the
        // user had cancelled. It also happens when a QVERIFY inside the reader fails, since that
        // returns from the reader alone.
        if (QDialog *dialog = qobject_cast<QDialog *>(modal))
            dialog->reject();
    });
    poll->start();
}

QStringList buttonTexts(QWidget *dialog)
{
    QStringList texts;
    if (QDialogButtonBox *box = dialog->findChild<QDialogButtonBox *>()) {
        for (QAbstractButton *button : box->buttons())
            texts << button->text();
    }
    // Sorted because the order of the buttons in a box depends on the platform's layout. Without a
    // button box the list is empty.
    texts.sort();
    return texts;
}

// Every entry of a menu and of its submenus, with the menu's path.
void collectMenu(QMenu *menu, const QString &path, QList<QPair<QString, QString>> &out)
{
    for (QAction *entry : menu->actions()) {
        // A hidden entry is skipped together with its submenu. The menu passed in must not be
        // null; the output list is added to and not cleared, so a caller can gather several menus
        // in one list.
        if (entry->isSeparator() || !entry->isVisible())
            continue;
        out.append({path, entry->text()});
        // The path grows with each level, so a text found untranslated is reported with the menus
        // that lead to it. The entry that opens a submenu is itself recorded before its contents.
        if (entry->menu())
            collectMenu(entry->menu(), path + QLatin1String(" > ") + entry->text(), out);
    }
}

// Every text a dialog shows: its title, labels, buttons, choices, tabs and
// actions (a tool bar's), each once.
QSet<QString> textsOf(QWidget *dialog)
{
    // findChildren() descends through the whole widget tree, so texts on tab pages that are not in
    // front are included. The texts are taken raw, with their mnemonics.
    QSet<QString> texts {dialog->windowTitle()};
    for (QLabel *label : dialog->findChildren<QLabel *>())
        texts.insert(label->text());
    for (QAbstractButton *button : dialog->findChildren<QAbstractButton *>())
        texts.insert(button->text());
    // The choices of a combo box, the titles of tabs and the rows of a list are held by those
    // widgets as data and not as child labels, so they have to be asked for one by one.
    for (QComboBox *combo : dialog->findChildren<QComboBox *>()) {
        for (int i = 0; i < combo->count(); ++i)
            texts.insert(combo->itemText(i));
    }
    for (QTabWidget *tabs : dialog->findChildren<QTabWidget *>()) {
        for (int i = 0; i < tabs->count(); ++i)
            texts.insert(tabs->tabText(i));
    }
    for (QGroupBox *group : dialog->findChildren<QGroupBox *>())
        texts.insert(group->title());
    for (QListWidget *list : dialog->findChildren<QListWidget *>()) {
        for (int i = 0; i < list->count(); ++i)
            texts.insert(list->item(i)->text());
    }
    for (QAction *action : dialog->findChildren<QAction *>())
        texts.insert(action->text());
    // Buttons with only an icon and groups without a title add an empty text. With that removed,
    // an empty set means that the dialog had no text at all, or was never reached.
    texts.remove(QString());
    return texts;
}

// The texts of the dialog a command of a window with a picture on show
// opens, read as the program runs it.
QSet<QString> dialogTexts(const QString &picture, const QString &command, QString *title)
{
    // Each call builds its own window, so its menus and dialogs are in the language installed at
    // that moment. The caller uses this to read the same dialog first in English and then in
    // German.
    MainWindow window;
    if (!start(window))
        return {};
    window.openFile(picture);
    if (!QTest::qWaitFor([&] { return !shownName(window).isEmpty(); }))
        return {};
    QSet<QString> texts;
    // Installed before the command is triggered, because the texts are filled in while trigger()
    // runs and returned straight afterwards.
    PromptLog::instance().answerWith([&](const Prompts::Request &request) {
        if (request.dialog) {
            // The dialog is shown and events are processed before reading, so that whatever it
            // sets up on being shown is in place. It is then hidden and answered as rejected, so
            // the command carries nothing out.
            request.dialog->show();
            QCoreApplication::processEvents();
            texts = textsOf(request.dialog);
            *title = request.dialog->windowTitle();
            request.dialog->hide();
        }
        return QVariant(int(QDialog::Rejected));
    });
    // The command is looked up by its text in the current language. If the name is not found
    // nothing is triggered, the set stays empty and the title is left untouched.
    if (QAction *entry = action(command))
        entry->trigger();
    return texts;
}
} // namespace

// The program in another language: the catalogue against the sources, the
// choice of language, and the German window, boxes and help page.
class TestTranslations : public QObject
{
    Q_OBJECT

    static void speakGerman()
    {
        // The default locale is set along with the catalogue because HelpBrowser::startPage()
        // follows the locale without one being installed. The check on the next line returns from
        // this helper alone when it fails, so the calling test runs on, already marked as failed.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        QCOMPARE(Translations::install(), QStringLiteral("de"));
    }

private slots:
    void init() { TestHome::reset(); }
    void cleanup()
    {
        // Runs after each data row too, also after a failed one. The prompt log is installed again
        // because some tests take the responder away to get real dialogs.
        Translations::remove();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        PromptLog::install();
    }

    // Every text of the sources is in the German catalogue and translated,
    // and the catalogue holds nothing the sources no longer use.
    void catalogueCoversTheSources()
    {
        // lupdate rewrites the file it is given, so it works on a copy in a temporary folder and
        // the source tree stays unchanged. Comparing the copy with the original then shows what
        // the sources have gained or lost.
        QTemporaryDir dir;
        const QString updated = dir.filePath(QStringLiteral("varnel_de.ts"));
        QVERIFY(QFile::copy(catalogue, updated));
        // QFile::copy() carries the permissions over, so a read-only source tree would otherwise
        // give a copy that lupdate cannot write.
        QFile::setPermissions(updated, QFile::ReadOwner | QFile::WriteOwner);
        QProcess lupdate;
        lupdate.setProcessChannelMode(QProcess::MergedChannels);
        lupdate.setWorkingDirectory(QStringLiteral(VARNEL_SOURCE_DIR));
        // With -no-obsolete, messages that the sources no longer contain are dropped from the
        // copy, which is what makes the second loop below work. Leaving out the locations keeps
        // line numbers out of the file.
        lupdate.start(QStringLiteral(VARNEL_LUPDATE),
                      {QStringLiteral("-silent"),
                       QStringLiteral("-locations"),
                       QStringLiteral("none"),
                       QStringLiteral("-no-obsolete"),
                       QStringLiteral(VARNEL_SOURCE_DIR "/src"),
                       QStringLiteral("-ts"),
                       updated});
        // Also false when the tool cannot be started, in which case errorString() names the
        // reason. The merged channels make its error output available for the exit code check that
        // follows.
        QVERIFY2(lupdate.waitForFinished(60000), qPrintable(lupdate.errorString()));
        QVERIFY2(lupdate.exitCode() == 0, lupdate.readAll().constData());

        QString error;
        const QList<Message> before = readCatalogue(catalogue, &error);
        const QList<Message> after = readCatalogue(updated, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // Without any messages there would be nothing to compare, and an empty catalogue on both
        // sides would pass.
        QVERIFY(!after.isEmpty());
        QStringList faults;
        QSet<QString> current;
        for (const Message &m : after) {
            current.insert(describe(m));
            // A text that is new in the sources comes out of lupdate marked "unfinished". The type
            // is checked as well as the text because lupdate may fill in a guess from a similar
            // message and still leave it unfinished.
            if (!m.type.isEmpty() || m.translation.isEmpty())
                faults << QStringLiteral("not translated: ") + describe(m);
        }
        for (const Message &m : before) {
            // The key is context and source, so a text that was reworded shows up twice: its old
            // form here and its new form as not translated in the loop above.
            if (!current.contains(describe(m)))
                faults << QStringLiteral("no longer in the sources: ") + describe(m);
        }
        QVERIFY2(faults.isEmpty(),
                 qPrintable(faults.join(QLatin1Char('\n'))
                            + QStringLiteral("\nupdate with: cmake --build build --target "
                                             "varnel_lupdate, then translate")));
    }

    // A translation keeps what the code relies on: the arguments it fills
    // in, a mnemonic where the source has one, the rich-text span of a
    // message box, and the ends that pieces are joined at.
    void translationsKeepTheirForm()
    {
        QString error;
        const QList<Message> messages = readCatalogue(catalogue, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // Faults are gathered over the whole catalogue and reported together, so one run names
        // each message that needs work.
        QStringList faults;
        for (const Message &m : messages) {
            const QString &s = m.source;
            const QString &t = m.translation;
            if (placeholders(s) != placeholders(t))
                faults << QStringLiteral("arguments differ: ") + describe(m);
            if (hasMnemonic(s) != hasMnemonic(t))
                faults << QStringLiteral("mnemonic differs: ") + describe(m);
            // The opening and the closing tag are compared separately, so a translation that keeps
            // one of them and loses the other is found as well.
            if (s.startsWith(QLatin1String("<span")) != t.startsWith(QLatin1String("<span"))
                || s.endsWith(QLatin1String("</span>")) != t.endsWith(QLatin1String("</span>")))
                faults << QStringLiteral("rich text differs: ") + describe(m);
            for (const QLatin1String end : {QLatin1String("\n"),
                                            QLatin1String(" "),
                                            QLatin1String("..."),
                                            QLatin1String(":")}) {
                // Each ending is tested by itself. For "Name: " translated as "Name:", the space
                // is missing and the colon is now last, so the message is reported twice, once for
                // each of the two endings.
                if (s.endsWith(end) != t.endsWith(end))
                    faults << QStringLiteral("ends differently: ") + describe(m);
            }
            if (s.startsWith(QLatin1Char('.')) != t.startsWith(QLatin1Char('.')))
                faults << QStringLiteral("starts differently: ") + describe(m);
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }

    void installFollowsTheLocale_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("yes");
        QTest::newRow("German, Germany") << "de_DE"
                                         << "de"
                                         << "&Datei"
                                         << "&Ja";
        QTest::newRow("German, Austria: the German catalogue") << "de_AT"
                                                               << "de"
                                                               << "&Datei"
                                                               << "&Ja";
        QTest::newRow("English: no catalogue") << "en_US"
                                               << ""
                                               << "&File"
                                               << "&Yes";
        QTest::newRow("French: none to be had") << "fr_FR"
                                                << ""
                                                << "&File"
                                                << "&Yes";
        QTest::newRow("C") << "C"
                           << ""
                           << "&File"
                           << "&Yes";
    }
    void installFollowsTheLocale()
    {
        QFETCH(QString, locale);
        QFETCH(QString, language);
        QFETCH(QString, file);
        QFETCH(QString, yes);
        // An empty language means that no catalogue was installed, and the texts then come back as
        // they stand in the source. Austria gets the German catalogue, so the language decides
        // here and not the country.
        QCOMPARE(Translations::install(QLocale(locale)), language);
        QCOMPARE(QCoreApplication::translate("MainActions", "&File"), file);
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "&Yes"), yes);
        // Installing again replaces, never stacks.
        Translations::install(QLocale(QStringLiteral("en_US")));
        QCOMPARE(QCoreApplication::translate("MainActions", "&File"), QStringLiteral("&File"));
    }

    // The program started with the user's environment, as a desktop starts it.
    void languageFromTheEnvironment_data()
    {
        QTest::addColumn<QStringList>("environment");
        QTest::addColumn<QString>("expected");
        // These are whole output lines of localeChild(): the language, a text of the program, a
        // text of Qt and the help page. English has an empty language because it needs no
        // catalogue.
        const QString german = QStringLiteral("language=de|&Datei|&Ja|qrc:///help/winhelp_de.html");
        const QString english = QStringLiteral("language=|&File|&Yes|qrc:///help/winhelp.html");
        QTest::newRow("LANG German") << QStringList {"LANG=de_DE.UTF-8"} << german;
        QTest::newRow("LC_ALL over LANG")
                << QStringList {"LANG=en_US.UTF-8", "LC_ALL=de_DE.UTF-8"} << german;
        // LANGUAGE is a list tried from left to right and goes before LANG. In "fr:de" French has
        // no catalogue, so German is taken; in "en_GB:de" below, English ends the search and
        // German is not reached.
        QTest::newRow("LANGUAGE: the first with a catalogue")
                << QStringList {"LANG=fr_FR.UTF-8", "LANGUAGE=fr:de"} << german;
        QTest::newRow("LANGUAGE: English before German")
                << QStringList {"LANG=en_GB.UTF-8", "LANGUAGE=en_GB:de"} << english;
        QTest::newRow("LANG English") << QStringList {"LANG=en_US.UTF-8"} << english;
        QTest::newRow("LANG C") << QStringList {"LANG=C"} << english;
    }
    void languageFromTheEnvironment()
    {
        QFETCH(QStringList, environment);
        QFETCH(QString, expected);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The variables inherited from whoever runs the tests are removed first, so that the row's
        // settings alone decide the language.
        for (const char *name : {"LANG", "LANGUAGE", "LC_ALL", "LC_MESSAGES"})
            env.remove(QLatin1String(name));
        // Splits at the first equals sign: "LANG=de_DE.UTF-8" gives the name LANG and the value
        // de_DE.UTF-8. The value runs to the end of the string, so further equals signs would stay
        // in it.
        for (const QString &setting : environment)
            env.insert(setting.section(QLatin1Char('='), 0, 0),
                       setting.section(QLatin1Char('='), 1));
        QProcess child;
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {QLatin1String(localeChildOption)});
        QVERIFY(child.waitForFinished(30000));
        const QString out = QString::fromUtf8(child.readAllStandardOutput());
        // Only the first line is compared, so later output of the child does not matter; trimming
        // removes a carriage return or stray spaces.
        const QString line = out.section(QLatin1Char('\n'), 0, 0).trimmed();
        QCOMPARE(line, expected);
    }

    // No English in the German window's menus, context menus and tool bar.
    void germanWindowHasNoEnglishText()
    {
        speakGerman();
        MainWindow window;
        QVERIFY(start(window));
        QStringList titles;
        QList<QPair<QString, QString>> entries;
        for (QAction *top : window.menuBar()->actions()) {
            titles << top->text();
            collectMenu(top->menu(), top->text(), entries);
        }
        QCOMPARE(titles,
                 QStringList(
                         {"&Datei", "&Bearbeiten", "&Ansicht", "B&ild", "&Werkzeuge", "&Hilfe"}));
        // Context menus hang below no menu of the bar, so the loop above does not reach them and
        // they are built here by kind.
        for (int kind : {ActionFactory::imageMenuKind, ActionFactory::browserMenuKind})
            collectMenu(ActionFactory::contextMenu(kind), QStringLiteral("context menu"), entries);
        for (QAction *button : window.findChild<QToolBar *>()->actions()) {
            if (!button->isSeparator())
                entries.append({QStringLiteral("tool bar"), button->text()});
        }
        entries.append(
                {QStringLiteral("tool bar title"), window.findChild<QToolBar *>()->windowTitle()});

        // A text counts as German when it equals some translation in the catalogue exactly,
        // mnemonic included. A command left in English is not found there, while a word that is
        // the same in both languages passes if the catalogue has it.
        const QSet<QString> german = germanTexts();
        QStringList english;
        for (const auto &entry : qAsConst(entries)) {
            if (!german.contains(entry.second))
                english << entry.first + QLatin1String(": ") + entry.second;
        }
        QVERIFY2(english.isEmpty(), qPrintable(english.join(QLatin1Char('\n'))));
        // Guards against passing on an almost empty list, for example if the menus had not been
        // filled.
        QVERIFY(entries.size() > 40);
        QVERIFY(action(QStringLiteral("Vergrößern")));
        const QString tip = action(QStringLiteral("Nächstes Bild"))->toolTip();
        // The tool tip may carry something in brackets after the name. Cutting at the first " ("
        // compares the name alone, and leaves a tool tip without brackets whole.
        QCOMPARE(tip.section(QLatin1String(" ("), 0, 0), QStringLiteral("Nächstes Bild"));
    }

    // The scene's tool reaches the Tools menu by the command's name in the
    // language on show.
    void toolCheckedInGerman_data()
    {
        // The "before" column names a different tool from the one under test, which is why the
        // zoom row starts from the rotate tool while the others start from zoom.
        QTest::addColumn<int>("tool");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("before");
        QTest::newRow("crop") << ToolId::Crop << "Zuschneidewerkzeug"
                              << "Zoomwerkzeug";
        QTest::newRow("move") << ToolId::Move << "Verschiebewerkzeug"
                              << "Zoomwerkzeug";
        QTest::newRow("zoom") << ToolId::Zoom << "Zoomwerkzeug"
                              << "Drehwerkzeug";
        QTest::newRow("rotate") << ToolId::Rotate << "Drehwerkzeug"
                                << "Zoomwerkzeug";
    }
    void toolCheckedInGerman()
    {
        QFETCH(int, tool);
        QFETCH(QString, name);
        QFETCH(QString, before);
        speakGerman();
        MainWindow window;
        QVERIFY(start(window));
        QAction *other = action(before);
        QAction *wanted = action(name);
        QVERIFY(other && wanted);
        // Checks another tool first and makes sure that the wanted one is off; otherwise a tool
        // that was already checked would pass without checkToolAction() doing anything.
        other->setChecked(true);
        QVERIFY(!wanted->isChecked());
        window.mainActions()->checkToolAction(tool);
        QVERIFY(wanted->isChecked());
    }

    // A real box of the program: its own text and Qt's buttons in German.
    void messageBoxInGerman()
    {
        speakGerman();
        // Without a responder the prompt opens as a real box and blocks, so the reader has to be
        // armed before confirm() is called below.
        Prompts::setResponder({});
        QString title;
        QString text;
        QStringList buttons;
        whenModal([&](QWidget *modal) {
            QMessageBox *box = qobject_cast<QMessageBox *>(modal);
            QVERIFY(box);
            title = box->windowTitle();
            text = box->text();
            for (QAbstractButton *button : box->buttons())
                buttons << button->text();
            buttons.sort();
        });
        // whenModal() rejects the box, so confirm() must return false. The path need not exist,
        // and the question shows just its last part: /nowhere/Bild.png becomes Bild.png.
        QVERIFY(!RecycleBin::confirm({QStringLiteral("/nowhere/Bild.png")}));
        QCOMPARE(title, QStringLiteral("Löschen"));
        QCOMPARE(text,
                 QStringLiteral("<span style='font-weight: normal'>„Bild.png“ in den "
                                "Papierkorb verschieben?</span>"));
        QCOMPARE(buttons, QStringList({"&Ja", "&Nein"}));
    }

    // The Open command's file dialog (Qt's own here): title, filters and
    // buttons in German.
    void fileDialogInGerman()
    {
        speakGerman();
        MainWindow window;
        QVERIFY(start(window));
        Prompts::setResponder({});
        QString title;
        QString filter;
        QStringList filters;
        QStringList buttons;
        whenModal([&](QWidget *modal) {
            QFileDialog *dialog = qobject_cast<QFileDialog *>(modal);
            QVERIFY(dialog);
            title = dialog->windowTitle();
            // value(0) gives an empty string when there are no filters, so the check below fails
            // with a message instead of the lambda reading past the end of the list.
            filter = dialog->nameFilters().value(0);
            filters = dialog->nameFilters();
            buttons = buttonTexts(dialog);
        });
        // Blocks until the timer has read and rejected the dialog, so the captured strings are
        // filled by the time the comparisons run.
        action(QStringLiteral("Ö&ffnen"))->trigger();
        QCOMPARE(title, QStringLiteral("Bilddatei öffnen"));
        QVERIFY2(filter.startsWith(QLatin1String("Alle Bilddateien (")), qPrintable(filter));
        // The raw extensions are expected twice, at the end of the filter for all pictures and in
        // a filter of their own, so one string is used for both and a new extension is added in
        // one place.
        const QString raws = QStringLiteral("*.cr2 *.cr3 *.nef *.nrw *.arw *.dng *.orf *.rw2 *.raf"
                                            " *.pef *.srw");
        QCOMPARE(filters,
                 QStringList({"Alle Bilddateien (*.jpg *.jpeg *.png *.tiff *.tif *.bmp *.gif *.webp"
                              " *.avif *.heic *.heif *.jxl "
                                      + raws + ")",
                              "JPEG-Bild (*.jpg *.jpeg)",
                              "PNG-Bild (*.png)",
                              "TIFF-Bild (*.tiff *.tif)",
                              "Windows-Bitmap (*.bmp)",
                              "GIF-Bild (*.gif)",
                              "WebP-Bild (*.webp)",
                              "AVIF-Bild (*.avif)",
                              "HEIF-Bild (*.heic *.heif)",
                              "JPEG-XL-Bild (*.jxl)",
                              "Kamera-Rohdaten (" + raws + ")"}));
        // The list is sorted by character code, which puts the ampersand before letters; that is
        // why the button with a mnemonic comes first here.
        QCOMPARE(buttons, QStringList({"&Öffnen", "Abbrechen"}));
    }

    // The program's own dialog: its texts and the box's buttons.
    void renameDialogInGerman()
    {
        speakGerman();
        QVERIFY(writePictures(TestHome::instance()->path() + QStringLiteral("/p"),
                              {QStringLiteral("a.png")}));
        MainWindow window;
        QVERIFY(start(window));
        window.openFile(TestHome::instance()->path() + QStringLiteral("/p/a.png"));
        // Waits until the picture is on show, as the rename command is meant for that picture and
        // opening it need not be complete when openFile() returns.
        QTRY_COMPARE(shownName(window), QStringLiteral("a.png"));
        Prompts::setResponder({});
        QString title;
        QStringList buttons;
        QStringList labels;
        whenModal([&](QWidget *modal) {
            title = modal->windowTitle();
            buttons = buttonTexts(modal);
            for (QLabel *label : modal->findChildren<QLabel *>())
                labels << label->text();
        });
        action(QStringLiteral("Umbenennen..."))->trigger();
        QCOMPARE(title, QStringLiteral("Umbenennen"));
        // The space at the end belongs to the label. It is one of the endings that
        // translationsKeepTheirForm() compares between source and translation.
        QCOMPARE(labels, QStringList({"Neuer Dateiname: "}));
        QCOMPARE(buttons, QStringList({"&Umbenennen", "Abbrechen"}));
    }

    // The dialogs of the program, its own and Qt's: a text that reads the
    // same in English and German is a word of both languages, or a name.
    void dialogsInGerman_data()
    {
        // The first two columns are the same command as it is named in each language, since
        // dialogTexts() finds commands by their text. The third is the German title of the dialog,
        // which can differ from the command's name, as with the save options.
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("german");
        QTest::addColumn<QString>("title");
        QTest::newRow("Preferences") << "Preferences..."
                                     << "Einstellungen..."
                                     << "Einstellungen";
        QTest::newRow("Save Options") << "Save &As..."
                                      << "Speichern &unter..."
                                      << "Speicheroptionen";
        QTest::newRow("Rename") << "Rename..."
                                << "Umbenennen..."
                                << "Umbenennen";
        QTest::newRow("Print") << "&Print..."
                               << "&Drucken..."
                               << "Bild drucken";
        QTest::newRow("Print Preview") << "Print Preview..."
                                       << "Druckvorschau..."
                                       << "Druckvorschau";
    }
    void dialogsInGerman()
    {
        QFETCH(QString, english);
        QFETCH(QString, german);
        QFETCH(QString, title);
        const QString picture = TestHome::instance()->path() + QStringLiteral("/p/a.jpg");
        QVERIFY(QDir().mkpath(QFileInfo(picture).path()));
        QVERIFY(Fixtures::writePicture(picture, QSize(64, 48), "jpg"));
        QString englishTitle;
        // The English texts are read first, because once speakGerman() has run the process stays
        // German until cleanup(). They must not be empty, or the search for unchanged texts could
        // find nothing and would pass.
        const QSet<QString> before = dialogTexts(picture, english, &englishTitle);
        QVERIFY2(!before.isEmpty(), qPrintable(english));
        speakGerman();
        QString germanTitle;
        const QSet<QString> after = dialogTexts(picture, german, &germanTitle);
        QCOMPARE(germanTitle, title);
        // Words and names that German shares.
        static const QSet<QString> same {"OK",      "&OK",   "Format:", "Zoom",   "Problem",
                                         "JPEG",    "PNG",   "TIFF",    "BMP",    "WebP",
                                         "Status:", "Name:", "Name",    "Varnel", "A4",
                                         "Letter",  "PDF",   "Info",    "%",      "&Name:"};
        QStringList untranslated;
        for (const QString &text : after) {
            // Texts without two letters in a row, such as numbers or a single sign, cannot be
            // translated and are left out of the comparison.
            const bool hasWord = text.contains(QRegularExpression(QStringLiteral("[A-Za-z]{2}")));
            // "Cancel" in both dialogs is reported, "Format:" is excused by the list and
            // "Abbrechen" does not occur in the English dialog. The list is matched exactly, so
            // "OK" and "&OK" need separate entries.
            if (before.contains(text) && hasWord && !same.contains(text))
                untranslated << text;
        }
        untranslated.sort();
        QVERIFY2(untranslated.isEmpty(), qPrintable(untranslated.join(QLatin1String(" | "))));
    }

    void helpPageInTheUsersLanguage_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("page");
        QTest::newRow("German") << "de_DE"
                                << "qrc:///help/winhelp_de.html";
        QTest::newRow("German, Switzerland") << "de_CH"
                                             << "qrc:///help/winhelp_de.html";
        QTest::newRow("English") << "en_GB"
                                 << "qrc:///help/winhelp.html";
        QTest::newRow("Italian: English page") << "it_IT"
                                               << "qrc:///help/winhelp.html";
    }
    void helpPageInTheUsersLanguage()
    {
        QFETCH(QString, locale);
        QFETCH(QString, page);
        // Only the default locale is changed and no catalogue installed: the page is chosen by
        // locale. Switzerland gets the German page, and a language without a page of its own, such
        // as Italian, the English one.
        QLocale::setDefault(QLocale(locale));
        QCOMPARE(HelpBrowser::startPage().toString(), page);
    }

    // The German help window: its own texts, and a page whose every command
    // name is a command of the German menus, with as many as the English one.
    void germanHelpWindow()
    {
        speakGerman();
        MainWindow window;
        QVERIFY(start(window));
        action(QStringLiteral("Varnel-Hilfe"))->trigger();
        HelpBrowser *help = window.mainActions()->helpWindow();
        // Checked before use, since the lines that follow go through this pointer to reach the
        // window's actions and its text.
        QVERIFY(help);
        QCOMPARE(help->windowTitle(), QStringLiteral("Varnel-Hilfe"));
        QStringList navigation;
        for (QAction *entry : help->navigation()->actions())
            navigation << entry->text();
        QCOMPARE(navigation, QStringList({"Startseite", "Zurück", "Vorwärts"}));
        QCOMPARE(help->textBrowser()->source().toString(),
                 QStringLiteral("qrc:///help/winhelp_de.html"));
        QCOMPARE(help->textBrowser()->documentTitle(), QStringLiteral("Varnel – Hilfe"));

        QFile german(QStringLiteral(":/help/winhelp_de.html"));
        QFile english(QStringLiteral(":/help/winhelp.html"));
        QVERIFY(german.open(QIODevice::ReadOnly) && english.open(QIODevice::ReadOnly));
        const QString page = QString::fromUtf8(german.readAll());
        // Matches names in double braces and captures them without the braces. As braces are not
        // allowed inside a name, "{{A}} or {{B}}" gives A and B and not one long match.
        const QRegularExpression token(QStringLiteral("\\{\\{([^{}]+)\\}\\}"));
        QSet<QString> germanNames;
        for (auto it = token.globalMatch(page); it.hasNext();)
            germanNames.insert(it.next().captured(1));
        QSet<QString> englishNames;
        for (auto it = token.globalMatch(QString::fromUtf8(english.readAll())); it.hasNext();)
            englishNames.insert(it.next().captured(1));
        // Both sides are sets, so a command mentioned several times counts once and the pages may
        // repeat names differently. A command left out of the German page makes the sizes differ.
        QCOMPARE(germanNames.size(), englishNames.size());
        QStringList unknown;
        for (const QString &name : qAsConst(germanNames)) {
            // A name for which no keys are found is taken as unknown, which catches a German page
            // that spells a command differently from the menus. The lookup is made while the
            // German window exists.
            if (HelpText::keysOf(name).isEmpty())
                unknown << name;
        }
        QVERIFY2(unknown.isEmpty(), qPrintable(unknown.join(QLatin1String(", "))));
        const QString shown = help->textBrowser()->toPlainText();
        QVERIFY2(!shown.contains(QLatin1String("?]")), qPrintable(shown.left(400)));
    }
};

// Hands over the option and the function together, so that the program started with that option
// runs localeChild() in place of the tests.
VARNEL_TEST_MAIN_WITH_CHILD(TestTranslations, localeChildOption, localeChild)
#include "tst_translations.moc"
