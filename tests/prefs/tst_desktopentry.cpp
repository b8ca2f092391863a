/*
 * Checks the commands DesktopEntry writes and how it reads them back, from the bare Exec value up
 * to a real launch. execValue makes the command for a program path, and splitExec with programOf
 * must give that path back; forProgram fits the installed entry to a program, and
 * desktop-file-validate and gio then judge the result from outside. startsProgram answers the
 * reverse question, whether an entry leads to a given binary. One table of folder names feeds the
 * round trip, validator and launch tests, so a name added there is tried in all three.
 */
#include "testmain.h"

#include "fixtures.h"
#include "giooracle.h"
#include "prefs/desktopentry.h"
#include "prefs/keyfile.h"
#include "testfolder.h"

#include <QDir>
#include <QFile>
#include <QProcess>

namespace {
using Fixtures::readBytes;
using Fixtures::writeBytes;

// False if either the writing or the permissions fail. The execute bit is needed because the
// script is started directly, through its "#!" line.
bool writeScript(const QString &path, const QByteArray &bytes)
{
    return writeBytes(path, bytes)
           && QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// The folder names an installed program may live under; each must still be
// started by the entry written for it.
void awkwardFolders()
{
    // Each row becomes one path component, so a name here must not hold a slash.
    QTest::addColumn<QString>("folder");
    QTest::newRow("plain") << QStringLiteral("plain");
    QTest::newRow("blanks") << QStringLiteral("my apps");
    QTest::newRow("double quote") << QStringLiteral("say \"cheese\"");
    QTest::newRow("single quote") << QStringLiteral("it's");
    // Must reach the program as written: a shell that saw it unquoted would put variables in its
    // place.
    QTest::newRow("dollar") << QStringLiteral("$HOME and ${x}");
    // In Exec a percent sign opens a field code and "%%" stands for one percent sign, so this name
    // holds both forms as plain text.
    QTest::newRow("percent") << QStringLiteral("100% f %f %%");
    // env takes a word with an equals sign for an assignment, which makes such a path a case of
    // its own once a command goes through env.
    QTest::newRow("percent and equals") << QStringLiteral("a=b%c");
    // The name itself is back\slash\\, one backslash and then two. Key file strings and the quotes
    // inside Exec each have their own escaping, so a layer left out would change the number that
    // comes back.
    QTest::newRow("backslash") << QStringLiteral("back\\slash\\\\");
    QTest::newRow("backtick") << QStringLiteral("`id`");
    QTest::newRow("semicolon hash and tab") << QStringLiteral("a;b #c\td");
    QTest::newRow("not ASCII") << QStringLiteral("Bilder \u00fc\u4e2d");
}
} // namespace

class TestDesktopEntry : public QObject
{
    Q_OBJECT

    TestFolder dir;

private slots:
    // Qt Test calls this before each data row as well as each plain test. The folder dir belongs
    // to the test object and stays, which is why some tests remove their files first.
    void init() { TestHome::reset(); }

    void installedEntryIsTheDataFile()
    {
        const QByteArray carried = DesktopEntry::installedEntry();
        // Checked first, because two empty arrays would compare equal below.
        QVERIFY(!carried.isEmpty());
        QCOMPARE(carried,
                 readBytes(QStringLiteral(VARNEL_SOURCE_DIR "/data/") + DesktopEntry::id()));
    }

    void execNamesTheProgram_data() { awkwardFolders(); }
    // A round trip: for "my apps" the value made from /opt/my apps/varnel must split into words
    // from which programOf finds that same path. Nothing has to exist under /opt, since only text
    // is compared.
    void execNamesTheProgram()
    {
        QFETCH(QString, folder);
        const QString program = QStringLiteral("/opt/") + folder + QStringLiteral("/varnel");
        const QByteArray raw = DesktopEntry::execValue(program);
        // A line break would end the Exec line early, and a tab has to be written in escaped form.
        QVERIFY2(!raw.contains('\n') && !raw.contains('\t'), raw.constData());
        QStringList arguments;
        QVERIFY2(DesktopEntry::splitExec(raw, &arguments), raw.constData());
        QCOMPARE(DesktopEntry::programOf(arguments), program);
        // The field code stays a word of its own at the end, where the launcher puts the picture's
        // path; splitExec hands it over unexpanded.
        QCOMPARE(arguments.last(), QStringLiteral("%f"));
        // Launchers look the first word up as it stands: never one with '%'.
        QVERIFY2(!arguments.first().contains(QLatin1Char('%')), raw.constData());
    }

    // A path that needs no quoting gets none: simple readers (xdg-mime) take
    // the first word of Exec as the program, quotes and all.
    void execIsPlainWhenItCanBe_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QByteArray>("exec"); // "" when it must be quoted
        // Qt Test stores a plain literal as a QString, which fits the first column; the second
        // needs its QByteArray spelled out, or the types would not match.
        QTest::newRow("installed") << "/usr/bin/varnel" << QByteArray("/usr/bin/varnel %f");
        QTest::newRow("dots, dashes, plus, at") << "/opt/v-1.2+x/@home_x,y:z/varnel"
                                                << QByteArray("/opt/v-1.2+x/@home_x,y:z/varnel %f");
        QTest::newRow("blank") << "/opt/my apps/varnel" << QByteArray();
        QTest::newRow("tilde") << "/opt/~x/varnel" << QByteArray();
        QTest::newRow("equals") << "/opt/a=b/varnel" << QByteArray();
        QTest::newRow("glob") << "/opt/a*?[b]/varnel" << QByteArray();
        QTest::newRow("not ASCII") << "/opt/Bilder \u00fc/varnel" << QByteArray();
    }
    void execIsPlainWhenItCanBe()
    {
        QFETCH(QString, program);
        QFETCH(QByteArray, exec);
        const QByteArray raw = DesktopEntry::execValue(program);
        // Where quoting is needed only the opening quote is fixed here; that such a value reads
        // back correctly is the matter of execNamesTheProgram.
        if (!exec.isEmpty())
            QCOMPARE(raw, exec);
        else
            QVERIFY2(raw.startsWith('"'), raw.constData());
    }

    // An earlier spelling of the same command is spelled anew, with the rest
    // of the entry as it was; any other command is left alone.
    void respelledKeepsTheRest_data()
    {
        QTest::addColumn<QByteArray>("exec");
        QTest::addColumn<bool>("respelled");
        QTest::newRow("quoted path") << QByteArray("\"/usr/bin/varnel\" %f") << true;
        QTest::newRow("as written now") << QByteArray("/usr/bin/varnel %f") << false;
        // The added --x makes it a different command, so the entry has to come back unchanged, old
        // quotes included.
        QTest::newRow("another argument") << QByteArray("\"/usr/bin/varnel\" --x %f") << false;
        QTest::newRow("another program") << QByteArray("\"/opt/varnel\" %f") << false;
    }
    void respelledKeepsTheRest()
    {
        QFETCH(QByteArray, exec);
        QFETCH(bool, respelled);
        // The comment above the group and the key after Exec show that bytes on both sides of the
        // replaced line survive.
        const QByteArray entry
                = "# mine\n[Desktop Entry]\nType=Application\nExec=" + exec + "\nX-Note=kept\n";
        const QByteArray expected = respelled ? "# mine\n[Desktop Entry]\nType=Application\n"
                                                "Exec=/usr/bin/varnel %f\nX-Note=kept\n"
                                              : entry;
        QCOMPARE(DesktopEntry::respelled(entry, QStringLiteral("/usr/bin/varnel")), expected);
    }

    // The entry written for a program passes the desktop's validator.
    void entryForProgramValidates_data() { awkwardFolders(); }
    void entryForProgramValidates()
    {
        QFETCH(QString, folder);
        const QString program = QStringLiteral("/opt/") + folder + QStringLiteral("/varnel");
        const QByteArray entry = DesktopEntry::forProgram(DesktopEntry::installedEntry(), program);
        // The installed entry has TryExec=varnel, a bare name looked up on the PATH. A program
        // living elsewhere would not be found by it, and desktops may then hide the entry.
        QVERIFY(!entry.contains("TryExec"));
        const QString path = dir.filePath(DesktopEntry::id());
        QVERIFY(writeBytes(path, entry));
        QProcess validate;
        validate.setProcessChannelMode(QProcess::MergedChannels);
        validate.start(QStringLiteral("desktop-file-validate"), {path});
        QVERIFY2(validate.waitForFinished(20000),
                 "desktop-file-validate did not run; scripts/setup.sh installs it");
        const QByteArray said = validate.readAll().trimmed();
        // Silence is required besides exit code 0, because the validator can print warnings and
        // hints and still succeed.
        QVERIFY2(validate.exitCode() == 0 && said.isEmpty(),
                 QByteArray(entry + "\n" + said).constData());
    }

    // gio starts the program through the entry, wherever it lives.
    void entryStartsTheProgram_data() { awkwardFolders(); }
    void entryStartsTheProgram()
    {
        QFETCH(QString, folder);
        const QString programDir = dir.filePath(folder);
        QVERIFY(QDir().mkpath(programDir));
        const QString program = programDir + QStringLiteral("/viewer");
        const QString marker = programDir + QStringLiteral("/started");
        // A marker already there would satisfy the wait below without any launch.
        QFile::remove(marker);
        // The script stands in for the viewer: it writes its own path and then each argument, one
        // to a line, into "started" beside itself. A path split at a blank would therefore show up
        // as two lines.
        QVERIFY(writeScript(
                program,
                "#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" > \"$(dirname \"$0\")/started\"\n"));
        const QString entryPath = TestHome::instance()->dataHome()
                                  + QStringLiteral("/applications/") + DesktopEntry::id();
        QVERIFY(writeBytes(entryPath,
                           DesktopEntry::forProgram(DesktopEntry::installedEntry(), program)));
        // startsProgram has to agree with what gio is about to do with the same file.
        QVERIFY(DesktopEntry::startsProgram(readBytes(entryPath), program));

        // The blank in the name checks that the picture arrives as a single argument.
        const QString picture = dir.filePath(QStringLiteral("a picture.jpg"));
        QString output;
        QVERIFY2(GioOracle::launch(entryPath, picture, &output),
                 (output + QStringLiteral("\n") + QString::fromUtf8(readBytes(entryPath)))
                         .toUtf8()
                         .constData());
        // The script runs as a process of its own, so its result is polled for. The shell creates
        // the marker before printf fills it, so the content gets a wait of its own after the file
        // exists.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(marker), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(QString::fromUtf8(readBytes(marker)),
                                  program + QStringLiteral("\n") + picture + QStringLiteral("\n"),
                                  5000);
    }

    void startsProgram_data()
    {
        QTest::addColumn<QByteArray>("entry");
        QTest::addColumn<QString>("binary");
        QTest::addColumn<bool>("starts");
        // The running test itself serves as the binary, a path sure to exist.
        const QString self = QCoreApplication::applicationFilePath();
        const QByteArray head = "[Desktop Entry]\nType=Application\nName=V\n";
        const QByteArray exec = "Exec=" + DesktopEntry::execValue(self) + "\n";
        QTest::newRow("written for this binary") << head + exec << self << true;
        QTest::newRow("another binary (the program moved)") << head + "Exec=/opt/old/varnel %f\n"
                                                            << self << false;
        // Hidden=true means the entry counts as deleted, even though its Exec is right.
        QTest::newRow("hidden (deleted by the user)") << head + exec + "Hidden=true\n"
                                                      << self << false;
        // The Exec line is the matching one; the type alone must turn the answer to false.
        QTest::newRow("not an application")
                << QByteArray("[Desktop Entry]\nType=Link\nName=V\n") + exec << self << false;
        QTest::newRow("quote left open") << head + "Exec=\"" + self.toUtf8() + " %f\n"
                                         << self << false;
        // Here Exec belongs to the action's group, and only the one in [Desktop Entry] counts.
        QTest::newRow("Exec only in an action")
                << head + "[Desktop Action x]\n" + exec << self << false;
        // sh may be found as /usr/bin/sh where /bin is a link to /usr/bin, so the two paths have
        // to be recognised as one file.
        QTest::newRow("bare name found on PATH") << head + "Exec=sh -c true\n"
                                                 << QStringLiteral("/bin/sh") << true;
        QTest::newRow("relative path") << head + "Exec=./varnel %f\n" << self << false;
        // The program is the word after env and its assignment A=1, not the first word.
        QTest::newRow("through env") << head + "Exec=env A=1 " + self.toUtf8() + " %f\n"
                                     << self << true;
        QTest::newRow("no Exec") << head << self << false;
    }
    void startsProgram()
    {
        QFETCH(QByteArray, entry);
        QFETCH(QString, binary);
        QFETCH(bool, starts);
        QCOMPARE(DesktopEntry::startsProgram(entry, binary), starts);
    }

    void linkToTheBinaryStartsIt()
    {
        const QString self = QCoreApplication::applicationFilePath();
        const QString link = dir.filePath(QStringLiteral("linked-viewer"));
        // QFile::link fails when the name is already taken.
        QFile::remove(link);
        QVERIFY(QFile::link(self, link));
        const QByteArray entry = "[Desktop Entry]\nType=Application\nName=V\nExec="
                                 + DesktopEntry::execValue(link) + "\n";
        // The entry names the link while the question is about its target, so comparing the two
        // paths as text would give false.
        QVERIFY(DesktopEntry::startsProgram(entry, self));
    }
};

VARNEL_TEST_MAIN(TestDesktopEntry)
#include "tst_desktopentry.moc"
