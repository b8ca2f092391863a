/*
 * Checks what the desktop commands ask of the outside world by putting a recorder in place of the
 * real DesktopRunner and comparing the recorded lines word for word. Before a test, init() points
 * the XDG folders into a fresh private folder, names the desktop "Test" and installs the recorder;
 * cleanup() takes both back. A test then writes the entries and lists it needs, tells the recorder
 * what to answer, and acts either through DesktopApps, FileShower and Wallpaper or through the
 * actions of a real MainWindow. The calls pile up in the one shared recorder, so a test with
 * several steps clears them in between. Tables with a _data twin run once per row.
 */
#include "testmain.h"

#include "../app/commandharness.h"
#include "../fileops/fileopsharness.h"
#include "base/pathspelling.h"
#include "desktop/desktopapps.h"
#include "desktop/desktoprunner.h"
#include "desktop/fileshower.h"
#include "desktop/wallpaper.h"
#include "prefs/desktopentry.h"
#include "promptlog.h"
#include "testfolder.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QMenu>
#include <QMenuBar>
#include <QUrl>

using namespace CommandHarness;
using namespace FileOpsHarness;

namespace {

// Stands in for the world outside: records every program started or run,
// every bus call and URL opened, in one line each, and answers as told.
class RecordingRunner : public DesktopRunner
{
public:
    // Reports success whatever the program, so a start is seen by its line alone, such as start,
    // /fake/bin/paint, --edit and the picture.
    bool startDetached(const QString &program, const QStringList &arguments) override
    {
        calls.append(QStringList {QStringLiteral("start"), program} + arguments);
        return true;
    }
    bool run(const QString &program,
             const QStringList &arguments,
             QByteArray *output,
             QString *error) override
    {
        calls.append(QStringList {QStringLiteral("run"), program} + arguments);
        // The answer is looked up by the arguments alone, without the program, and arguments
        // nobody prepared give empty output. It is filled in before the failure check, so a
        // failing run can have output too.
        if (output)
            *output = outputs.value(arguments.join(QLatin1Char(' ')));
        // For gsettings the arguments are set, schema, key and value, so index 2 is the key. The
        // match is on the whole word: failing "picture-uri" leaves "picture-uri-dark" working.
        if (failing.contains(arguments.value(2))) {
            *error = QStringLiteral("No such key");
            return false;
        }
        return true;
    }
    bool hasService(const QString &service) override { return services.contains(service); }
    bool call(const QString &service,
              const QString &path,
              const QString &interface,
              const QString &method,
              const QVariantList &arguments,
              QString *) override
    {
        // The five fixed words come first, so the first argument of the bus method sits at index
        // 5, where the tests read it.
        QStringList line {QStringLiteral("call"), service, path, interface, method};
        // A string list is folded into one word, as in "[a,b]", so that one argument stays one
        // word and the indexes hold.
        for (const QVariant &argument : arguments)
            line.append(argument.type() == QVariant::StringList
                                ? QLatin1Char('[') + argument.toStringList().join(QLatin1Char(','))
                                          + QLatin1Char(']')
                                : argument.toString());
        calls.append(line);
        return true;
    }
    bool openUrl(const QUrl &url) override
    {
        // toString() gives the readable spelling, not the encoded one, so expected lines must be
        // built with toString() as well.
        calls.append({QStringLiteral("open"), url.toString()});
        return true;
    }
    // Finds every name that is not in missing, without looking at the real PATH, so the tests do
    // not depend on what is installed.
    QString findProgram(const QString &name) override
    {
        return missing.contains(name) ? QString() : QStringLiteral("/fake/bin/") + name;
    }

    // One entry per call, in the order made, the kind of call first. Questions asked through
    // hasService() and findProgram() leave no entry, so an empty list means nothing was done, not
    // that nothing was asked.
    QList<QStringList> calls;
    // The names hasService() says yes to; empty at the start of each test, so a file manager on
    // the bus has to be asked for.
    QStringList services;
    QStringList missing;
    QStringList failing;                // keys whose gsettings set fails
    QHash<QString, QByteArray> outputs; // by the arguments joined
};

// Makes the parent folders first, because opening a file for writing does not create them. A
// folder that could not be made shows up as a false from writeBytes().
bool writeText(const QString &path, const QByteArray &text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    return writeBytes(path, text);
}

// The extra keys go in as raw lines after the name, joined by "\n" where there are several; the
// last one needs no line end.
QByteArray entry(const QByteArray &name, const QByteArray &more)
{
    return "[Desktop Entry]\nType=Application\nName=" + name + "\n" + more + "\n";
}

// The title is compared as written in the action, mnemonic mark included, so the caller asks for
// "&Edit" and not "Edit". Gives nullptr when no menu matches.
QMenu *menuTitled(MainWindow &window, const QString &title)
{
    for (QAction *item : window.menuBar()->actions()) {
        if (item->menu() && item->text() == title)
            return item->menu();
    }
    return nullptr;
}

// The entries of the Open With submenu as it opens.
QStringList openWithEntries()
{
    // Emitting aboutToShow by name lets the submenu fill itself without popping up on a screen.
    // The texts are read afterwards, and callers that only want fresh entries ignore the result.
    QMenu *menu = action("Open With")->menu();
    QMetaObject::invokeMethod(menu, "aboutToShow");
    QStringList names;
    for (QAction *item : menu->actions())
        names.append(item->text());
    return names;
}

} // namespace

// Open With, Show in File Manager and Set as Wallpaper: the desktop entries
// and lists of a private data and configuration folder, and the exact
// programs, arguments and bus calls they lead to, recorded, never made.
class TestDesktopCommands : public QObject
{
    Q_OBJECT

    TestFolder dir;
    // Handed to DesktopRunner as a bare pointer, so it lives in the test object and is detached in
    // cleanup().
    RecordingRunner runner;
    // Guards in pointers, because the variables must stay set from init() to cleanup(), longer
    // than a local in either would live.
    std::unique_ptr<EnvSet> env[5];

    // These three are worked out from dir at each call, so they are only of use once init() has
    // renewed it.
    QString dataHome() const { return dir.filePath("data-home"); }
    QString dataDir() const { return dir.filePath("data-dir"); }
    QString configHome() const { return dir.filePath("config-home"); }

private slots:
    // Order matters: the folder is renewed before any path is taken from it, and the recorder is
    // emptied before it is installed.
    void init()
    {
        TestHome::reset();
        PromptLog::install();
        PromptLog::instance().clear();
        QVERIFY(dir.renew());
        // Drops the calls and the prepared answers of the test before; the address stays the same.
        runner = RecordingRunner();
        DesktopRunner::setInstance(&runner);
        // The slots must be empty here. make_unique sets the variable before the assignment
        // destroys an older guard, and that guard's destructor would then put the previous value
        // back over the new one. cleanup() empties them for this reason.
        env[0] = std::make_unique<EnvSet>("XDG_DATA_HOME", QFile::encodeName(dataHome()));
        env[1] = std::make_unique<EnvSet>("XDG_DATA_DIRS", QFile::encodeName(dataDir()));
        env[2] = std::make_unique<EnvSet>("XDG_CONFIG_HOME", QFile::encodeName(configHome()));
        // Nothing is written to this folder. It is named so that the lists of the machine, by
        // default under /etc/xdg, cannot change a result.
        env[3] = std::make_unique<EnvSet>("XDG_CONFIG_DIRS",
                                          QFile::encodeName(dir.filePath("config-dir")));
        // A made-up desktop that entries can name in NotShowIn. The wallpaper tests cover it with
        // a local EnvSet, which ends with the test function and so gives "Test" back before
        // cleanup() restores the original.
        env[4] = std::make_unique<EnvSet>("XDG_CURRENT_DESKTOP", "Test");
    }
    void cleanup()
    {
        DesktopRunner::setInstance(nullptr);
        for (auto &one : env)
            one.reset();
    }

    // Exec lines as the desktop entry rules expand them, for one file.
    void commandLine_data()
    {
        QTest::addColumn<QByteArray>("exec");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("expected"); // empty: refused
        // The space tells the two spellings apart: a path keeps it, a URL turns it into %20.
        const QString f = QStringLiteral("/pics/a b.png");
        const QString u = QStringLiteral("file:///pics/a%20b.png");
        // With a single file the one-file and the many-files codes must give the same arguments;
        // the lower and upper case rows pin that for paths and URLs.
        QTest::newRow("%f") << QByteArray("paint %f") << f << QStringList {"paint", f};
        QTest::newRow("%F") << QByteArray("paint --new %F") << f
                            << QStringList {"paint", "--new", f};
        QTest::newRow("%u") << QByteArray("paint %u") << f << QStringList {"paint", u};
        QTest::newRow("%U") << QByteArray("paint %U") << f << QStringList {"paint", u};
        QTest::newRow("inside an argument")
                << QByteArray("paint --open=%u") << f << QStringList {"paint", "--open=" + u};
        // "%%" has to be taken as a pair while reading from left to right: "%%f" ends as the text
        // "%f", and only the lone "%f" after it becomes the file. Replacing the codes one kind
        // after another could turn the first into the file as well.
        QTest::newRow("%% is a percent sign") << QByteArray("paint --zoom=100%% %%f %f") << f
                                              << QStringList {"paint", "--zoom=100%", "%f", f};
        // A dropped code leaves no argument behind, not even an empty one: five codes go in and
        // only the file comes out.
        QTest::newRow("other codes dropped")
                << QByteArray("paint %i %c %k %f %d") << f << QStringList {"paint", f};
        // The quotes group the words and are then taken off, so the space stays inside the
        // program's path.
        QTest::newRow("quoted program") << QByteArray("\"/opt/my paint/bin\" -x %f") << f
                                        << QStringList {"/opt/my paint/bin", "-x", f};
        // Without a field code the program would never learn of the picture, so the path is added
        // at the end.
        QTest::newRow("no field code: the file last") << QByteArray("paint --new-window") << f
                                                      << QStringList {"paint", "--new-window", f};
        // The name holds a command substitution, both kinds of quotes, a semicolon and backticks,
        // and must come out as one unchanged argument.
        QTest::newRow("a name no shell may see")
                << QByteArray("paint %f") << QStringLiteral("/p/$(rm -rf ~)'\"; `x`.png")
                << QStringList {"paint", "/p/$(rm -rf ~)'\"; `x`.png"};
        // A name with a byte that is not UTF-8 (Latin-1 "caf\xe9"): the URL
        // holds that byte, not U+FFFD, which names another file.
        const QString latin1 = QFile::decodeName("/pics/caf\xe9 1.png");
        // The byte E9 is escaped as it stands, to %E9, and the space to %20.
        QTest::newRow("%u of a name that is not UTF-8")
                << QByteArray("paint %u") << latin1
                << QStringList {"paint", "file:///pics/caf%E9%201.png"};
        QTest::newRow("%f of a name that is not UTF-8")
                << QByteArray("paint %f") << latin1 << QStringList {"paint", latin1};
        // Refused as a whole rather than guessed at; the empty expected list stands for that.
        QTest::newRow("quote left open") << QByteArray("paint \"%f") << f << QStringList();
        QTest::newRow("empty") << QByteArray("") << f << QStringList();
    }
    void commandLine()
    {
        QFETCH(QByteArray, exec);
        QFETCH(QString, file);
        QFETCH(QStringList, expected);
        QStringList arguments;
        const bool made = DesktopApps::commandLine(exec, file, &arguments);
        // An empty expected list means refusal, so the return value is checked against it first,
        // and the arguments only count when a command was made.
        QCOMPARE(made, !expected.isEmpty());
        if (made)
            QCOMPARE(arguments, expected);
    }

    // The default first, the added associations next, the others by name;
    // hidden, removed, other desktops', missing programs' and this
    // program's own entries left out; the first entry of an id in force.
    void applicationsForAType()
    {
        const QString apps = dataDir() + QStringLiteral("/applications/");
        const QString homeApps = dataHome() + QStringLiteral("/applications/");
        // Written first and expected last, so the result cannot simply follow the order of
        // writing.
        QVERIFY(writeText(apps + "zebra.desktop",
                          entry("Zebra Paint", "Exec=zebra %f\nMimeType=image/png;")));
        // The small first letter is on purpose: it must sort before "Home Copy" and "Zebra Paint",
        // which a comparison by character code would not do. The type is also second in its list,
        // so the whole list has to be read.
        QVERIFY(writeText(apps + "alpha.desktop",
                          entry("alpha viewer", "Exec=alpha %U\nMimeType=image/jpeg;image/png;")));
        QVERIFY(writeText(apps + "chosen.desktop",
                          entry("Chosen", "Exec=chosen %f\nMimeType=image/png;")));
        // Names no type at all, so only the added association can bring it in. Its subfolder
        // becomes part of the id, with a dash for the slash: vendor-added.desktop.
        QVERIFY(writeText(apps + "vendor/added.desktop", entry("Added Later", "Exec=added %f")));
        QVERIFY(writeText(apps + "hidden.desktop",
                          entry("Hidden", "Exec=h %f\nHidden=true\nMimeType=image/png;")));
        // Also named under the added associations below and expected in the result, so NoDisplay
        // does not keep such an entry out, unlike Hidden.
        QVERIFY(writeText(apps + "helper.desktop",
                          entry("Helper", "Exec=h %f\nNoDisplay=true\nMimeType=image/png;")));
        // The desktop is "Test" here, which OnlyShowIn does not name; the next entry is the
        // reverse case, with "Test" named in NotShowIn.
        QVERIFY(writeText(apps + "kdeonly.desktop",
                          entry("Elsewhere", "Exec=k %f\nOnlyShowIn=KDE;\nMimeType=image/png;")));
        QVERIFY(writeText(apps + "notest.desktop",
                          entry("Not Here", "Exec=n %f\nNotShowIn=Test;\nMimeType=image/png;")));
        // The recorder finds any program not listed as missing, so this one has to be left out
        // because its full path does not exist.
        QVERIFY(writeText(apps + "gone.desktop",
                          entry("Gone",
                                "Exec=g %f\nTryExec=/no/such/program\nMimeType=image/png;")));
        QVERIFY(writeText(apps + "removed.desktop",
                          entry("Removed", "Exec=r %f\nMimeType=image/png;")));
        QVERIFY(writeText(apps + "jpegonly.desktop",
                          entry("Jpeg Only", "Exec=j %f\nMimeType=image/jpeg;")));
        // Takes the right type but is a link, not an application.
        QVERIFY(writeText(apps + "link.desktop",
                          "[Desktop Entry]\nType=Link\nName=Link\nURL=x\nMimeType=image/png;\n"));
        // Written under this program's own id, so that it would be offered if the id were not
        // checked.
        QVERIFY(writeText(apps + DesktopEntry::id(),
                          entry("Varnel", "Exec=varnel %f\nMimeType=image/png;")));
        // The same id is written to the data folder of the system and to that of the home; the
        // home copy must hide this one, name and command both.
        QVERIFY(writeText(apps + "mine.desktop",
                          entry("System Copy", "Exec=mine %f\nMimeType=image/png;")));
        QVERIFY(writeText(homeApps + "mine.desktop",
                          entry("Home Copy", "Exec=mine --home %f\nMimeType=image/png;")));
        // The first default has no entry file, so the choice has to pass on to the next one,
        // chosen.desktop. The added associations keep the order they have here, after the default.
        QVERIFY(writeText(configHome() + "/mimeapps.list",
                          "[Default Applications]\nimage/png=missing.desktop;chosen.desktop;\n"
                          "[Added Associations]\nimage/png=vendor-added.desktop;helper.desktop;\n"
                          "[Removed Associations]\nimage/png=removed.desktop;\n"));
        // A list after the user's cannot bring back what the user removed.
        QVERIFY(writeText(apps + "mimeapps.list",
                          "[Default Applications]\nimage/png=zebra.desktop\n"
                          "[Added Associations]\nimage/png=removed.desktop;\n"));

        // zebra.desktop is a default only in the later list, so it is expected without the mark
        // and at its place by name.
        const QList<DesktopApp> found = DesktopApps::forType(QStringLiteral("image/png"));
        QStringList seen;
        // Each application becomes one word with a star for the default, as in
        // "chosen.desktop=Chosen*", so a single comparison covers order, id, name and mark.
        for (const DesktopApp &app : found)
            seen.append(app.id + QLatin1Char('=') + app.name + (app.isDefault ? "*" : ""));
        QCOMPARE(seen,
                 (QStringList {"chosen.desktop=Chosen*",
                               "vendor-added.desktop=Added Later",
                               "helper.desktop=Helper",
                               "alpha.desktop=alpha viewer",
                               "mine.desktop=Home Copy",
                               "zebra.desktop=Zebra Paint"}));
        // Index 4 is mine.desktop, after the default, two added ones and alpha; its command shows
        // that the whole home entry is used, not just its name.
        QCOMPARE(found.at(4).exec, QByteArray("mine --home %f"));
    }

    // From the window: the submenu lists the picture's applications as it
    // opens, and an entry starts its program with the file, no shell.
    void openWithFromTheWindow()
    {
        QVERIFY(writeText(dataDir() + "/applications/paint.desktop",
                          entry("Paint", "Exec=paint --edit %f\nMimeType=image/png;")));
        const QString folder = dir.filePath("pics");
        // The apostrophe would upset a command line put together for a shell; here it has to
        // arrive untouched.
        QVERIFY(writePictures(folder, {"it's a.png", "b.jpg"}));
        MainWindow window;
        QVERIFY(start(window));
        QAction *openWith = action("Open With");
        QVERIFY(openWith && openWith->menu());
        QMenu *edit = menuTitled(window, QStringLiteral("&Edit"));
        // The very same action object must be in the menu and in both context menus, so its
        // enabled state holds for all of them.
        QVERIFY(edit && edit->actions().contains(openWith));
        for (int kind : {ActionFactory::imageMenuKind, ActionFactory::browserMenuKind})
            QVERIFY(ActionFactory::contextMenu(kind)->actions().contains(openWith));

        const QString picture = QDir(folder).filePath("it's a.png");
        window.openFile(picture);
        QVERIFY(openWith->isEnabled());
        QCOMPARE(openWithEntries(), QStringList {"Paint"});
        openWith->menu()->actions().first()->trigger();
        // The program is the path findProgram() gave, not the bare word from Exec.
        QCOMPARE(runner.calls,
                 (QList<QStringList> {{"start", "/fake/bin/paint", "--edit", picture}}));

        // A type no application takes: one entry saying so, disabled.
        window.openFile(QDir(folder).filePath("b.jpg"));
        // Paint takes image/png only, so opening the JPEG must also clear the entry left from the
        // picture before.
        QCOMPARE(openWithEntries(), QStringList {"No application for this type"});
        QVERIFY(!openWith->menu()->actions().first()->isEnabled());

        // A program that is not there: a message, nothing started.
        window.openFile(picture);
        runner.missing = QStringList {"paint"};
        runner.calls.clear();
        // Called for its effect: the entries were last built for the JPEG and have to be made
        // again before one is triggered.
        openWithEntries();
        openWith->menu()->actions().first()->trigger();
        QVERIFY(runner.calls.isEmpty());
        QCOMPARE(PromptLog::instance().count(Prompts::Warning), 1);
    }

    // The file manager's interface where it is there, else the folder.
    void showInFileManager_data()
    {
        QTest::addColumn<bool>("service");
        QTest::newRow("file manager on the bus") << true;
        QTest::newRow("no file manager on the bus") << false;
    }
    void showInFileManager()
    {
        QFETCH(bool, service);
        if (service)
            runner.services = QStringList {"org.freedesktop.FileManager1"};
        // The space and the "#" need escaping in a URL; a bare "#" would cut the file name off as
        // a fragment.
        const QString folder = dir.filePath("my pics");
        QVERIFY(writePictures(folder, {"a#1.png", "b.png"}));
        const QString a = QDir(folder).filePath("a#1.png");
        const QString b = QDir(folder).filePath("b.png");
        QString error;
        // Succeeds either way; only the recorded call tells which path was taken.
        QVERIFY(FileShower::show({a, b}, &error));
        const QString uriA = QString::fromLatin1(QUrl::fromLocalFile(a).toEncoded());
        const QString uriB = QString::fromLatin1(QUrl::fromLocalFile(b).toEncoded());
        // Checks the expected value itself, since the comparisons below would prove little if the
        // escapes were missing from it.
        QVERIFY(uriA.endsWith(QLatin1String("my%20pics/a%231.png")));
        // Both files go into one ShowItems call in the order given. Without the service their
        // common folder is opened, once and not per file.
        if (service)
            QCOMPARE(runner.calls,
                     (QList<QStringList> {{"call",
                                           "org.freedesktop.FileManager1",
                                           "/org/freedesktop/FileManager1",
                                           "org.freedesktop.FileManager1",
                                           "ShowItems",
                                           "[" + uriA + "," + uriB + "]",
                                           ""}}));
        else
            QCOMPARE(runner.calls,
                     (QList<QStringList> {{"open", QUrl::fromLocalFile(folder).toString()}}));
    }

    // The file manager and the wallpaper get the URL of the file's own bytes
    // where its name is not UTF-8, and the URL reads back as the file.
    void urlsOfNamesThatAreNotUtf8()
    {
        // Without the service only the folder would be opened and no file URL could be looked at.
        runner.services = QStringList {"org.freedesktop.FileManager1"};
        // Joined as bytes and decoded afterwards, so the name on disk really holds the byte FC.
        // The escape ends there because "h" is no hex digit; a digit or a letter from a to f in
        // its place would be read as part of it.
        const QString folder = QFile::decodeName(QFile::encodeName(dir.path()) + "/Fr\xfchling");
        const QString file = QDir(folder).filePath(QFile::decodeName("caf\xe9.png"));
        QVERIFY(writeText(file, "x"));
        // The tail is spelled out by hand, so the expected escapes do not come from the code being
        // tested.
        const QString url = QString::fromLatin1(QUrl::fromLocalFile(dir.path()).toEncoded())
                            + QStringLiteral("/Fr%FChling/caf%E9.png");
        QCOMPARE(PathSpelling::localFile(QUrl::fromEncoded(url.toLatin1())), file);
        QString error;
        QVERIFY(FileShower::show({file}, &error));
        QCOMPARE(runner.calls.value(0).value(5), "[" + url + "]");
        // The checks look at entry 0, so the file manager's call has to go before the wallpaper is
        // set.
        runner.calls.clear();
        EnvSet named("XDG_CURRENT_DESKTOP", "GNOME");
        QVERIFY2(Wallpaper::set(file, &error), qPrintable(error));
        // In a gsettings line the words are run, program, set, schema, key and value, so index 5
        // is again the one wanted, here in single quotes.
        QCOMPARE(runner.calls.value(0).value(5), "'" + url + "'");
    }

    // Each known desktop gets exactly its own settings calls; the picture's
    // name reaches them quoted for their readers, whatever it holds.
    void setAsWallpaper_data()
    {
        QTest::addColumn<QByteArray>("desktop");
        // The words starting with a percent sign are filled in by the test, as the folder is not
        // known when the table is built. "%q" is the path in single quotes, for a reader that
        // takes a file name and not a URL.
        QTest::addColumn<QList<QStringList>>("expected"); // %u the URL, %p the path, %v 'URL'
        QTest::newRow("GNOME") << QByteArray("GNOME")
                               << QList<QStringList> {{"run",
                                                       "/fake/bin/gsettings",
                                                       "set",
                                                       "org.gnome.desktop.background",
                                                       "picture-uri",
                                                       "%v"},
                                                      {"run",
                                                       "/fake/bin/gsettings",
                                                       "set",
                                                       "org.gnome.desktop.background",
                                                       "picture-uri-dark",
                                                       "%v"}};
        // XDG_CURRENT_DESKTOP is a list with colons between the names, so GNOME must be found
        // behind the distribution's name.
        QTest::newRow("Ubuntu's GNOME") << QByteArray("ubuntu:GNOME")
                                        << QList<QStringList> {{"run",
                                                                "/fake/bin/gsettings",
                                                                "set",
                                                                "org.gnome.desktop.background",
                                                                "picture-uri",
                                                                "%v"},
                                                               {"run",
                                                                "/fake/bin/gsettings",
                                                                "set",
                                                                "org.gnome.desktop.background",
                                                                "picture-uri-dark",
                                                                "%v"}};
        QTest::newRow("Cinnamon") << QByteArray("X-Cinnamon")
                                  << QList<QStringList> {{"run",
                                                          "/fake/bin/gsettings",
                                                          "set",
                                                          "org.cinnamon.desktop.background",
                                                          "picture-uri",
                                                          "%v"}};
        // MATE gets a plain path, quoted like a text value, where the two desktops above get a
        // URL.
        QTest::newRow("MATE") << QByteArray("MATE")
                              << QList<QStringList> {{"run",
                                                      "/fake/bin/gsettings",
                                                      "set",
                                                      "org.mate.background",
                                                      "picture-filename",
                                                      "%q"}};
        // The properties are listed first, then each one ending in last-image is set, in the order
        // of the listing. The path goes in without quotes, since it is an argument of its own.
        QTest::newRow("Xfce")
                << QByteArray("XFCE")
                << QList<QStringList> {{"run",
                                        "/fake/bin/xfconf-query",
                                        "-c",
                                        "xfce4-desktop",
                                        "-l"},
                                       {"run",
                                        "/fake/bin/xfconf-query",
                                        "-c",
                                        "xfce4-desktop",
                                        "-p",
                                        "/backdrop/screen0/monitor0/workspace0/last-image",
                                        "-s",
                                        "%p"},
                                       {"run",
                                        "/fake/bin/xfconf-query",
                                        "-c",
                                        "xfce4-desktop",
                                        "-p",
                                        "/backdrop/screen0/monitorHDMI-1/workspace1/last-image",
                                        "-s",
                                        "%p"}};
    }
    void setAsWallpaper()
    {
        QFETCH(QByteArray, desktop);
        QFETCH(QList<QStringList>, expected);
        EnvSet named("XDG_CURRENT_DESKTOP", desktop);
        // The key must be exactly the arguments of the listing joined by spaces. Of the four
        // properties two are backdrops; the colour style and the icon style must be left alone.
        runner.outputs.insert(QStringLiteral("-c xfce4-desktop -l"),
                              "/backdrop/screen0/monitor0/workspace0/color-style\n"
                              "/backdrop/screen0/monitor0/workspace0/last-image\n"
                              "/backdrop/screen0/monitorHDMI-1/workspace1/last-image\n"
                              "/desktop-icons/style\n");
        // Holds an apostrophe and a backslash, the two characters the quoting has to escape.
        const QString file = dir.filePath("it's \\ a.png");
        QVERIFY(writeBytes(file, "x"));
        const QString url = QString::fromLatin1(QUrl::fromLocalFile(file).toEncoded());
        for (QStringList &line : expected) {
            for (QString &word : line) {
                if (word == QLatin1String("%v"))
                    word = QLatin1Char('\'')
                           + QString(url).replace("\\", "\\\\").replace("'", "\\'")
                           + QLatin1Char('\'');
                else if (word == QLatin1String("%q"))
                    word = QLatin1Char('\'')
                           + QString(file).replace("\\", "\\\\").replace("'", "\\'")
                           + QLatin1Char('\'');
                else if (word == QLatin1String("%p"))
                    word = file;
            }
        }
        QString error;
        QVERIFY2(Wallpaper::set(file, &error), qPrintable(error));
        // The whole list is compared, so a call too many or in the wrong order fails as well.
        QCOMPARE(runner.calls, expected);
    }

    // Plasma: one script through its shell's interface, the URL in it as a
    // JSON string that reads back as the URL.
    void plasmaGetsOneScript()
    {
        EnvSet named("XDG_CURRENT_DESKTOP", "KDE");
        // Put into a script unescaped, the quote would end the string and the rest would run as
        // statements. U+2028 is allowed raw in JSON, but older JavaScript takes it for a line end
        // inside a string.
        const QString file = dir.filePath("a\"; desktops()[0].remove(); \"\u2028.png");
        QVERIFY(writeBytes(file, "x"));
        QString error;
        QVERIFY2(Wallpaper::set(file, &error), qPrintable(error));
        QCOMPARE(runner.calls.size(), 1);
        const QStringList call = runner.calls.first();
        QCOMPARE(call.mid(0, 5),
                 (QStringList {"call",
                               "org.kde.plasmashell",
                               "/PlasmaShell",
                               "org.kde.PlasmaShell",
                               "evaluateScript"}));
        const QString script = call.value(5);
        QCOMPARE(script, Wallpaper::plasmaScript(file));
        const QString head = QStringLiteral("var image = ");
        QVERIFY(script.startsWith(head));
        // Cuts out what stands between the head and the first ";\n". The semicolons in the file
        // name are followed by spaces, so they cannot end the cut early.
        const QString literal = script.mid(head.size(), script.indexOf(";\n") - head.size());
        QVERIFY2(!literal.contains(QChar(0x2028)), qPrintable(literal));
        // The brackets make an array of the literal, as a document has to be an array or an
        // object. One element coming back shows that the name did not break out of its string.
        const QJsonArray back = QJsonDocument::fromJson("[" + literal.toUtf8() + "]").array();
        QCOMPARE(back.size(), 1);
        QCOMPARE(back.first().toString(),
                 QString::fromLatin1(QUrl::fromLocalFile(file).toEncoded()));
        QVERIFY(script.contains("d.writeConfig(\"Image\", image);"));
    }

    // A desktop that is not known, or a tool that is not there, is said
    // clearly, and nothing is run.
    void wallpaperRefusals_data()
    {
        QTest::addColumn<QByteArray>("desktop");
        QTest::addColumn<QString>("missing");
        // A piece of the message, enough to tell the refusals apart without fixing the full
        // wording.
        QTest::addColumn<QString>("says");
        QTest::newRow("unknown desktop") << QByteArray("Sway") << ""
                                         << "(Sway)";
        QTest::newRow("no desktop named") << QByteArray("") << ""
                                          << "does not say";
        QTest::newRow("no gsettings") << QByteArray("GNOME") << "gsettings"
                                      << "gsettings is not";
        QTest::newRow("no xfconf-query") << QByteArray("XFCE") << "xfconf-query"
                                         << "xfconf-query is not";
        // No output is prepared for the listing, so it comes back empty and there is no property
        // to set.
        QTest::newRow("Xfce without backdrops") << QByteArray("XFCE") << ""
                                                << "no backdrop";
    }
    void wallpaperRefusals()
    {
        QFETCH(QByteArray, desktop);
        QFETCH(QString, missing);
        QFETCH(QString, says);
        EnvSet named("XDG_CURRENT_DESKTOP", desktop);
        if (!missing.isEmpty())
            runner.missing = QStringList {missing};
        const QString file = dir.filePath("a.png");
        QVERIFY(writeBytes(file, "x"));
        QString error;
        QVERIFY(!Wallpaper::set(file, &error));
        QVERIFY2(error.contains(says), qPrintable(error));
        // The Xfce listing may run, since it changes nothing; what must not appear is a word that
        // sets something, "set" for gsettings or "-s" for xfconf-query. Whole words are compared,
        // so the "set" inside "gsettings" does not count.
        for (const QStringList &call : qAsConst(runner.calls))
            QVERIFY2(!call.contains(QLatin1String("set")) && !call.contains(QLatin1String("-s")),
                     qPrintable(call.join(' ')));
    }

    // GNOME before 42 has no dark key: the wallpaper is set all the same;
    // a refused first key is a message.
    void gnomeWithoutTheDarkKey()
    {
        EnvSet named("XDG_CURRENT_DESKTOP", "GNOME");
        const QString file = dir.filePath("a.png");
        QVERIFY(writeBytes(file, "x"));
        // Makes only the second of the two GNOME calls fail, which must not turn the result into a
        // failure.
        runner.failing = QStringList {"picture-uri-dark"};
        QString error;
        QVERIFY(Wallpaper::set(file, &error));
        // Replaces the list, so now the first key fails and the dark one would work.
        runner.failing = QStringList {"picture-uri"};
        QVERIFY(!Wallpaper::set(file, &error));
        QVERIFY2(error.contains("No such key"), qPrintable(error));
    }

    // The three commands from the window: in the Edit menu and the context
    // menus, on for one picture, and each acting on the picture on show.
    void commandsFromTheWindow()
    {
        // Xfce with no listing prepared, so the command gets as far as a warning and sets nothing.
        EnvSet named("XDG_CURRENT_DESKTOP", "XFCE");
        const QString folder = dir.filePath("pics");
        QVERIFY(writePictures(folder, {"a.png", "b.png"}));
        MainWindow window;
        QVERIFY(start(window));
        QMenu *edit = menuTitled(window, QStringLiteral("&Edit"));
        QVERIFY(edit);
        for (const char *name : {"Open With", "Show in File Manager", "Set as Wallpaper"}) {
            QAction *command = action(name);
            QVERIFY2(command && edit->actions().contains(command), name);
            // The commands come without a default shortcut.
            QVERIFY(command->shortcut().isEmpty());
            QVERIFY(ActionFactory::contextMenu(ActionFactory::imageMenuKind)
                            ->actions()
                            .contains(command));
        }
        const QString a = QDir(folder).filePath("a.png");
        window.openFile(a);
        QVERIFY(action("Set as Wallpaper")->isEnabled());
        action("Set as Wallpaper")->trigger();
        QCOMPARE(runner.calls.size(), 1); // the listing; Xfce names no backdrop here
        // The refusal reaches the user as one warning, and its text is the one about backdrops.
        QCOMPARE(PromptLog::instance().count(Prompts::Warning), 1);
        QVERIFY(PromptLog::instance().last().text.contains(QLatin1String("backdrop")));

        runner.calls.clear();
        action("Show in File Manager")->trigger();
        // No service is registered on the recorder, so the folder of the picture is opened.
        QCOMPARE(runner.calls,
                 (QList<QStringList> {{"open", QUrl::fromLocalFile(folder).toString()}}));

        action("Browser View")->trigger();
        QCOMPARE(window.view(), int(ViewId::Browser));
        // The signal is emitted by hand, so the enabling rules are tested without making a real
        // selection. With several pictures only the file manager command has a meaning and stays
        // on.
        emit window.stateChanged(StateId::SeveralSelected | StateId::Picture);
        QVERIFY(!action("Open With")->isEnabled());
        QVERIFY(!action("Set as Wallpaper")->isEnabled());
        QVERIFY(action("Show in File Manager")->isEnabled());
        // A single selected folder is no picture, so here even the file manager command goes off.
        emit window.stateChanged(StateId::OneSelected | StateId::Folder);
        QVERIFY(!action("Show in File Manager")->isEnabled());
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so the .moc include has to stay below it.
VARNEL_TEST_MAIN(TestDesktopCommands)
#include "tst_desktopcommands.moc"
