#include "testmain.h"

#include "../app/commandharness.h"
#include "base/settingskeys.h"
#include "testfolder.h"
#include "update/wyupdater.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace CommandHarness;

namespace {
// The fixed day the tests run on.
const QDate day(2024, 3, 10);
constexpr int never = 9999; // no date stored (an offset no row uses)

// A pretend install: the executable's folder is <root>/app/bin, so the second
// place looked in, two folders up and then "includes", is <root>/includes.
class Install
{
public:
    // The hooks are static, so they also reach a checker that a MainWindow makes for itself. The
    // first one captures this, so the Install has to outlive the checks made with it: declare it
    // before the updater or the window.
    Install()
    {
        QDir().mkpath(binDir());
        QDir().mkpath(includesDir());
        WyUpdater::applicationDir = [this] { return binDir(); };
        WyUpdater::today = [] { return day; };
    }
    ~Install()
    {
        // Lets a script that still waits on the hold pipe go on before the member dir removes the
        // folder.
        release();
        WyUpdater::resetSeams();
    }

    QString root() const { return dir.path(); }
    QString binDir() const { return dir.filePath("app/bin"); }
    QString includesDir() const { return dir.filePath("includes"); }
    QString besidePath() const { return QDir(binDir()).filePath(WyUpdater::programName()); }
    QString includesPath() const { return QDir(includesDir()).filePath(WyUpdater::programName()); }
    QString logPath() const { return dir.filePath("calls.log"); }
    QString holdPath() const { return dir.filePath("hold"); }

    // A script that records how it was started ("run <label> [arg]...", then
    // "fds <in> <out> <err> cwd <folder>" and "pid <n>"), waits on the hold
    // pipe when there is one (at most 30 s), and records "done" when it ends.
    bool writeScript(const QString &path, const QString &label) const
    {
        const QString script
                = QStringLiteral(
                          "#!/bin/bash\n"
                          "in=$(readlink /proc/$$/fd/0); out=$(readlink /proc/$$/fd/1); "
                          "err=$(readlink /proc/$$/fd/2)\n"
                          "{ printf 'run %1'; for a in \"$@\"; do printf ' [%s]' \"$a\"; done; "
                          "printf '\\n'\n"
                          "  printf 'fds %s %s %s cwd %s\\n' \"$in\" \"$out\" \"$err\" \"$PWD\"\n"
                          "  printf 'pid %s\\n' $$; } >> '%2'\n"
                          "echo 'output that nobody reads'; echo 'errors that nobody reads' >&2\n"
                          "if [ -p '%3' ]; then exec 3<>'%3'; read -t 30 -u 3 line; fi\n"
                          "echo done >> '%2'\n")
                          .arg(label, logPath(), holdPath());
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        file.write(script.toUtf8());
        file.close();
        return file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    bool writeBeside() const { return writeScript(besidePath(), QStringLiteral("beside")); }

    // Makes the next scripts wait until release().
    bool hold() const { return ::mkfifo(QFile::encodeName(holdPath()).constData(), 0600) == 0; }
    void release() const
    {
        const int fd = ::open(QFile::encodeName(holdPath()).constData(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) {
            // One line for each script that may wait, in one write: a script
            // that takes its line and ends may be the pipe's last reader, and
            // a later write would then raise SIGPIPE, which ends the test.
            struct sigaction ignore = {}, old = {};
            ignore.sa_handler = SIG_IGN;
            ::sigaction(SIGPIPE, &ignore, &old);
            const char lines[] = "go\ngo\ngo\ngo\ngo\ngo\ngo\ngo\n";
            (void)!::write(fd, lines, sizeof lines - 1);
            ::close(fd);
            ::sigaction(SIGPIPE, &old, nullptr);
        }
    }

    QStringList log() const
    {
        QFile file(logPath());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    // Picks log lines by their first word: "run beside [/quickcheck]" is of kind "run", while
    // "done" has nothing after it and matches as a whole line.
    QStringList lines(const QString &kind) const
    {
        QStringList found;
        for (const QString &line : log()) {
            if (line.startsWith(kind + QLatin1Char(' ')) || line == kind)
                found << line;
        }
        return found;
    }
    QStringList runs() const { return lines(QStringLiteral("run")); }

private:
    TestFolder dir;
};

// Builds the line the script logs for these arguments. Each has its own brackets, so
// {"/quickcheck"} gives "run beside [/quickcheck]", and an argument split in two or joined with
// the next would show as a difference.
QString argumentsText(const QStringList &arguments, const QString &label = "beside")
{
    QString line = QStringLiteral("run ") + label;
    for (const QString &argument : arguments)
        line += QStringLiteral(" [%1]").arg(argument);
    return line;
}

// Reads the setting itself instead of asking the checker. Without a stored date the result is a
// null date, which equals the QDate() that checkIfDue() expects for never.
QDate storedDate()
{
    return QSettings().value(Keys::UpdateLastCheckDate.key()).toDate();
}
} // namespace

// The update checker against a script standing in for the updater program,
// on fixed days.
class TestWyUpdater : public QObject
{
    Q_OBJECT

    // Waits until every run the checker started has ended and been noticed.
    static bool settled(Install &install, WyUpdater &updater)
    {
        // Release comes first, as a held script would otherwise wait up to 30 s, longer than the
        // 10 s allowed here. qWaitFor keeps processing events while it polls.
        install.release();
        return QTest::qWaitFor([&updater] { return !updater.isRunning(); }, 10000);
    }

private slots:
    // Called by QTest before each data row as well, so no row sees the date or interval that
    // another one stored.
    void init() { TestHome::reset(); }

    void checkIfDue_data()
    {
        QTest::addColumn<int>("interval");  // never: not stored (the default, 7)
        QTest::addColumn<int>("lastCheck"); // days from today; never: no date
        QTest::addColumn<bool>("runs");
        QTest::addColumn<int>("storedAfter"); // days from today; never: no date

        QTest::newRow("first start, empty store") << never << never << false << -7;
        QTest::newRow("first start, monthly") << 30 << never << false << -30;
        QTest::newRow("second start, the same day") << never << -7 << true << 0;
        QTest::newRow("weekly, 6 days ago") << 7 << -6 << false << -6;
        QTest::newRow("weekly, 7 days ago") << 7 << -7 << true << 0;
        QTest::newRow("weekly, 40 days ago") << 7 << -40 << true << 0;
        QTest::newRow("daily, yesterday") << 1 << -1 << true << 0;
        QTest::newRow("daily, today") << 1 << 0 << false << 0;
        QTest::newRow("quarterly, 89 days ago") << 90 << -89 << false << -89;
        QTest::newRow("off, a month ago") << -7 << -30 << false << -30;
        QTest::newRow("off, never checked") << -7 << never << false << never;
    }
    void checkIfDue()
    {
        QFETCH(int, interval);
        QFETCH(int, lastCheck);
        QFETCH(bool, runs);
        QFETCH(int, storedAfter);
        Install install;
        QVERIFY(install.writeBeside());
        if (interval != never)
            Keys::UpdateInterval.write(interval);
        if (lastCheck != never)
            Keys::UpdateLastCheckDate.write(day.addDays(lastCheck));

        WyUpdater updater;
        updater.checkIfDue();
        QCOMPARE(updater.isRunning(), runs);
        QCOMPARE(storedDate(), storedAfter == never ? QDate() : day.addDays(storedAfter));
        if (runs)
            QTRY_COMPARE(install.runs(), QStringList({argumentsText({"/quickcheck"})}));
        QVERIFY(settled(install, updater));
        if (!runs)
            QCOMPARE(install.log(), QStringList());
    }

    // The arguments exactly as the updater expects them, the server option
    // with its quotes.
    void checkForUpdatesArguments_data()
    {
        QTest::addColumn<bool>("quick");
        QTest::addColumn<bool>("beta");
        QTest::addColumn<QStringList>("arguments");
        // The quotes are part of the argument: the script prints them inside its brackets, so the
        // expected log line has to contain them too.
        const QString server = QStringLiteral(
                "-server=\"https://downloads.talvane.example/winupdates/wyserverbeta.wys\"");
        QTest::newRow("check now") << false << false << QStringList();
        QTest::newRow("quick") << true << false << QStringList({"/quickcheck"});
        QTest::newRow("beta") << false << true << QStringList({server});
        // The order counts, since the whole log line is compared: /quickcheck first, then the
        // server.
        QTest::newRow("quick on beta") << true << true << QStringList({"/quickcheck", server});
    }
    void checkForUpdatesArguments()
    {
        QFETCH(bool, quick);
        QFETCH(bool, beta);
        QFETCH(QStringList, arguments);
        Install install;
        QVERIFY(install.writeBeside());
        // Three days old is not due under the default of 7, so the run and the new date show that
        // checkForUpdates() does not depend on the interval.
        Keys::UpdateLastCheckDate.write(day.addDays(-3));
        WyUpdater updater;
        updater.checkForUpdates(quick, beta);
        QCOMPARE(storedDate(), day);
        QTRY_COMPARE(install.runs(), QStringList(argumentsText(arguments)));
        QVERIFY(settled(install, updater));
        // Counted after the run has ended: exactly one script got to its last line.
        QCOMPARE(install.lines("done").size(), 1);
    }

    // "Check Now" with automatic checks off still runs, and records the day.
    void checkNowWhileChecksAreOff()
    {
        Install install;
        QVERIFY(install.writeBeside());
        Keys::UpdateInterval.write(-7);
        Keys::UpdateLastCheckDate.write(day.addDays(-2));
        WyUpdater updater;
        // The automatic check has to leave both the run and the date alone first, so that the
        // changes below can only come from the direct call.
        updater.checkIfDue();
        QVERIFY(!updater.isRunning());
        QCOMPARE(storedDate(), day.addDays(-2));
        updater.checkForUpdates(false, false);
        QCOMPARE(storedDate(), day);
        QTRY_COMPARE(install.runs(), QStringList(argumentsText({})));
        QVERIFY(settled(install, updater));
    }

    // One updater at a time: a second "Check Now" while the first runs only
    // records the day; once it has ended the next one runs again.
    void checkNowTwiceWhileRunning()
    {
        Install install;
        QVERIFY(install.writeBeside());
        // Keeps the first script waiting, so that it is sure to be running when the second call
        // comes.
        QVERIFY(install.hold());
        WyUpdater updater;
        updater.checkForUpdates(false, false);
        QVERIFY(updater.isRunning());
        QTRY_COMPARE(install.runs().size(), 1);

        // Moving the day makes the second call visible: the stored date becomes March 11 although
        // no second script starts.
        WyUpdater::today = [] { return day.addDays(1); };
        updater.checkForUpdates(false, false);
        QCOMPARE(storedDate(), day.addDays(1));
        QVERIFY(updater.isRunning());

        install.release();
        QTRY_VERIFY_WITH_TIMEOUT(!updater.isRunning(), 10000);
        // Still one run after the first has ended, so the second request was dropped and not kept
        // for later.
        QCOMPARE(install.runs().size(), 1);
        QCOMPARE(install.lines("done").size(), 1);

        // Without the pipe the script's -p test fails, and the next run goes straight to "done"
        // instead of waiting.
        QFile::remove(install.holdPath());
        updater.checkForUpdates(true, false);
        QTRY_COMPARE(install.runs().size(), 2);
        QCOMPARE(install.runs().last(), argumentsText({"/quickcheck"}));
        QVERIFY(settled(install, updater));
    }

    // Where the program is looked for, and what is taken for it.
    void lookup_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("ran"); // label of the script that ran, "" for none

        QTest::newRow("beside the executable") << "beside"
                                               << "beside";
        QTest::newRow("only in includes two folders up") << "includes"
                                                         << "includes";
        QTest::newRow("in both: the one beside") << "beside includes"
                                                 << "beside";
        QTest::newRow("nowhere") << ""
                                 << "";
        QTest::newRow("two folders up without includes") << "twoUp"
                                                         << "";
        QTest::newRow("only on PATH") << "path"
                                      << "";
        QTest::newRow("a folder of that name beside") << "folder"
                                                      << "";
        QTest::newRow("a folder beside, the program in includes") << "folder includes"
                                                                  << "includes";
        QTest::newRow("a file that may not be run") << "notExecutable"
                                                    << "";
        QTest::newRow("a pipe of that name") << "fifo"
                                             << "";
        QTest::newRow("a link to the program") << "link"
                                               << "linked";
        QTest::newRow("a dangling link") << "dangling"
                                         << "";
    }
    void lookup()
    {
        QFETCH(QString, setup);
        QFETCH(QString, ran);
        Install install;
        const QStringList parts = setup.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        const QByteArray path = qgetenv("PATH");
        for (const QString &part : parts) {
            if (part == "beside") {
                QVERIFY(install.writeBeside());
            } else if (part == "includes") {
                QVERIFY(install.writeScript(install.includesPath(), "includes"));
            } else if (part == "twoUp") {
                QVERIFY(QDir(install.includesDir()).removeRecursively());
                QVERIFY(install.writeScript(QDir(install.root()).filePath(WyUpdater::programName()),
                                            "twoUp"));
            } else if (part == "path") {
                const QString onPath = install.root() + "/onpath";
                QVERIFY(QDir().mkpath(onPath));
                QVERIFY(install.writeScript(onPath + "/" + WyUpdater::programName(), "path"));
                qputenv("PATH", QFile::encodeName(onPath) + ":" + path);
            } else if (part == "folder") {
                QVERIFY(QDir().mkpath(install.besidePath()));
            } else if (part == "notExecutable") {
                QVERIFY(install.writeBeside());
                QVERIFY(QFile::setPermissions(install.besidePath(),
                                              QFile::ReadOwner | QFile::WriteOwner));
            } else if (part == "fifo") {
                QVERIFY(Fixtures::makeFifo(install.besidePath()));
                ::chmod(QFile::encodeName(install.besidePath()).constData(), 0700);
            } else if (part == "link") {
                const QString target = install.root() + "/elsewhere";
                QVERIFY(install.writeScript(target, "linked"));
                QVERIFY(QFile::link(target, install.besidePath()));
            } else if (part == "dangling") {
                QVERIFY(QFile::link(install.root() + "/nothing", install.besidePath()));
            }
        }
        WyUpdater updater;
        const bool available = updater.available();
        updater.checkForUpdates(true, false);
        qputenv("PATH", path);
        QCOMPARE(storedDate(), day);
        QCOMPARE(available, !ran.isEmpty());
        QCOMPARE(updater.isRunning(), !ran.isEmpty());
        if (!ran.isEmpty())
            QTRY_COMPARE(install.runs(), QStringList(argumentsText({"/quickcheck"}, ran)));
        QVERIFY(settled(install, updater));
        if (ran.isEmpty())
            QCOMPARE(install.log(), QStringList());
    }

    // A check without a program leaves nothing behind that would stop the
    // next one: the program installed during the run is used by the next check.
    void programAddedDuringTheRun()
    {
        Install install;
        Keys::UpdateLastCheckDate.write(day.addDays(-7));
        WyUpdater updater;
        QVERIFY(!updater.available());
        updater.checkIfDue();
        // The check was due, as the date was exactly 7 days old. It moves to today although there
        // was nothing to run.
        QCOMPARE(storedDate(), day);
        QVERIFY(!updater.isRunning());

        QVERIFY(install.writeBeside());
        QVERIFY(updater.available());
        updater.checkForUpdates(false, false);
        QVERIFY(updater.isRunning());
        QTRY_COMPARE(install.runs(), QStringList(argumentsText({})));
        QVERIFY(settled(install, updater));
    }

    // A file that looks like a program but cannot be started leaves no run
    // behind either.
    void programThatFailsToStart()
    {
        Install install;
        QFile garbage(install.besidePath());
        QVERIFY(garbage.open(QIODevice::WriteOnly));
        // These bytes have no #! line and no program header, but the file gets its execute bit. So
        // available() accepts it, and only the start itself fails.
        garbage.write(QByteArray(64, '\x7f'));
        garbage.close();
        QVERIFY(garbage.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        WyUpdater updater;
        QVERIFY(updater.available());
        updater.checkForUpdates(false, false);
        // Checked without waiting: the failed start has to be known when checkForUpdates()
        // returns.
        QVERIFY(!updater.isRunning());

        // Replaces the garbage at the same path; the same updater object then has to start it.
        QVERIFY(install.writeBeside());
        updater.checkForUpdates(false, false);
        QVERIFY(updater.isRunning());
        QTRY_COMPARE(install.runs(), QStringList(argumentsText({})));
        QVERIFY(settled(install, updater));
    }

    // Input, output and errors on the null device, so nothing of the updater
    // is held in the viewer; it runs in its own folder.
    void outputGoesNowhere()
    {
        Install install;
        QVERIFY(install.writeBeside());
        WyUpdater updater;
        updater.checkForUpdates(true, false);
        QTRY_COMPARE(install.lines("fds").size(), 1);
        // The folder is compared in canonical form, because the temporary path may lead through a
        // link that the script's $PWD shows resolved.
        QCOMPARE(install.lines("fds").first(),
                 QStringLiteral("fds /dev/null /dev/null /dev/null cwd %1")
                         .arg(QFileInfo(install.binDir()).canonicalFilePath()));
        QVERIFY(settled(install, updater));
    }

    // The viewer going away leaves a running updater running: it may be
    // installing.
    void updaterOutlivesTheChecker()
    {
        Install install;
        QVERIFY(install.writeBeside());
        // The script has to be still waiting when the inner scope ends and destroys the checker.
        QVERIFY(install.hold());
        qint64 pid = 0;
        {
            WyUpdater updater;
            updater.checkForUpdates(false, false);
            QTRY_COMPARE(install.lines("pid").size(), 1);
            // Skips the four characters of "pid ", so "pid 1234" gives 1234.
            pid = install.lines("pid").first().mid(4).toLongLong();
            QVERIFY(pid > 0);
        }
        // Signal 0 delivers nothing and only tests that the process exists. It also succeeds for
        // an ended process that has not been collected, so the missing "done" line below is needed
        // to show that the script is still at work.
        QCOMPARE(::kill(pid_t(pid), 0), 0);
        QCOMPARE(install.lines("done"), QStringList());
        install.release();
        // No checker is left to ask, so the end of the run is read from the log.
        QTRY_COMPARE_WITH_TIMEOUT(install.lines("done").size(), 1, 10000);
    }

    // The program's own start: the first start only sets the date back one
    // interval, the second, the same day, runs a quick check.
    void firstAndSecondStart()
    {
        Install install;
        QVERIFY(install.writeBeside());
        // Set before the window is made; init() has removed the maker of any earlier test.
        AutoUpdater::setMaker([] { return new WyUpdater; });
        {
            // Each start has its own scope, so the first window is gone before the second is made
            // and the stored date carries the state between them.
            MainWindow window;
            QVERIFY(start(window));
            QVERIFY(window.mainActions()->updateChecker());
            QCOMPARE(storedDate(), day.addDays(-7));
        }
        QCOMPARE(install.log(), QStringList());
        {
            MainWindow window;
            QVERIFY(start(window));
            QCOMPARE(storedDate(), day);
            QTRY_COMPARE(install.runs(), QStringList(argumentsText({"/quickcheck"})));
            // The window returns its checker as a more general type, while settled() needs a
            // WyUpdater. The cast also proves that the maker above supplied it.
            auto *updater = dynamic_cast<WyUpdater *>(window.mainActions()->updateChecker());
            QVERIFY(updater);
            QVERIFY(settled(install, *updater));
        }
    }

    // The hidden trigger of the rename command, down to the program's
    // arguments.
    void hiddenTrigger_data()
    {
        QTest::addColumn<QString>("leftover");
        QTest::addColumn<QStringList>("arguments");
        // Capitals and a doubled space in the text make no difference. This form passes the beta
        // server alone, while the one ending in "background" passes only /quickcheck.
        QTest::newRow("check for beta update")
                << "Check For  Beta Update" << QStringList(WyUpdater::betaServerArgument());
        QTest::newRow("in the background")
                << "check for beta update Background" << QStringList({"/quickcheck"});
    }
    void hiddenTrigger()
    {
        QFETCH(QString, leftover);
        QFETCH(QStringList, arguments);
        Install install;
        AutoUpdater::setMaker([] { return new WyUpdater; });
        MainWindow window;
        QVERIFY(start(window));
        // Written after the window has started, so the one run in the log can only come from the
        // trigger.
        QVERIFY(install.writeBeside());
        QVERIFY(window.mainActions()->startHiddenUpdate(leftover));
        QCOMPARE(storedDate(), day);
        QTRY_COMPARE(install.runs(), QStringList(argumentsText(arguments)));
        auto *updater = dynamic_cast<WyUpdater *>(window.mainActions()->updateChecker());
        QVERIFY(updater);
        QVERIFY(settled(install, *updater));
    }
};

VARNEL_TEST_MAIN(TestWyUpdater)
#include "tst_wyupdater.moc"
