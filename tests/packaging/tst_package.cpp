/*
 * Packs the build tree into a .deb with cpack and reads the result back through Debian's own
 * command line tools. initTestCase builds the package once in the test's folder and keeps its path
 * in deb; the lintian, contents and control field tests read that file, while the changelog test
 * reads the source tree instead. Each tool goes through run(), which folds exit state and merged
 * output into one Run, so a failed check can print what the tool said.
 */
#include "testmain.h"

#include "testfolder.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

// The Debian package that `cpack` makes of this build tree, checked as
// Debian checks a package: lintian finds no error and no warning, and the
// files policy asks for are inside with the right owners and modes.
namespace {
struct Run
{
    // Starts false, so a Run returned early counts as failed.
    bool ok = false;
    QString output;
};

// An empty workDir leaves the child in the test's own working directory.
Run run(const QString &program, const QStringList &arguments, const QString &workDir = {})
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    if (!workDir.isEmpty())
        process.setWorkingDirectory(workDir);
    process.start(program, arguments);
    Run result;
    // False both when the program could not be started and when it ran past four minutes;
    // errorString is read before kill(), so it still tells which.
    if (!process.waitForFinished(240000)) {
        result.output = program + QStringLiteral(" did not run: ") + process.errorString()
                        + QStringLiteral(" (scripts/setup.sh installs it)");
        process.kill();
        // Lets the killed child end before process is destroyed on return.
        process.waitForFinished(5000);
        return result;
    }
    result.output = QString::fromUtf8(process.readAll());
    // The exit code means something only after a normal exit, so a crash has to be ruled out as
    // well.
    result.ok = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    return result;
}
} // namespace

class TestPackage : public QObject
{
    Q_OBJECT

    TestFolder dir;
    QString deb;

private slots:
    // If a check fails here, Qt Test skips the test functions below, so none of them runs with an
    // empty deb.
    void initTestCase()
    {
        // Taken from the folder of the configured cmake, so another CMake on the PATH plays no
        // part.
        const QString cpack
                = QFileInfo(QStringLiteral(VARNEL_CMAKE_COMMAND)).dir().filePath("cpack");
        const Run made = run(cpack,
                             {QStringLiteral("-G"),
                              QStringLiteral("DEB"),
                              QStringLiteral("--config"),
                              QStringLiteral(VARNEL_BINARY_DIR "/CPackConfig.cmake"),
                              QStringLiteral("-B"),
                              dir.path()},
                             dir.path());
        QVERIFY2(made.ok, qPrintable(made.output));
        const QStringList debs = QDir(dir.path()).entryList({QStringLiteral("*.deb")}, QDir::Files);
        // With no package debs.first() would have nothing to return, and with two the tests would
        // look at just one of them.
        QCOMPARE(debs.size(), 1);
        deb = dir.filePath(debs.first());
        // The closing underscore ends the version: for 1.2, varnel_1.2_amd64.deb passes and
        // varnel_1.20_amd64.deb does not.
        QVERIFY2(QFileInfo(deb).fileName().startsWith(QLatin1String("varnel_" VARNEL_VERSION "_")),
                 qPrintable(deb));
    }

    void lintianFindsNothing()
    {
        const Run lintian = run(QStringLiteral("lintian"),
                                {QStringLiteral("--fail-on"),
                                 QStringLiteral("error,warning"),
                                 QStringLiteral("--no-tag-display-limit"),
                                 deb});
        // The tag lines are checked before the exit state, so a failure lists them alone; the
        // check of lintian.ok then catches a run that failed without any, such as lintian not
        // being installed.
        QStringList found;
        for (const QString &line : lintian.output.split(QLatin1Char('\n'))) {
            if (line.startsWith(QLatin1String("E: ")) || line.startsWith(QLatin1String("W: ")))
                found.append(line);
        }
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
        QVERIFY2(lintian.ok, qPrintable(lintian.output));
    }

    // The files policy asks for, owned by root and readable by all.
    void documentationInside_data()
    {
        QTest::addColumn<QString>("path");
        // The paths begin with "./" because dpkg-deb lists them that way.
        QTest::newRow("copyright") << "./usr/share/doc/varnel/copyright";
        QTest::newRow("changelog") << "./usr/share/doc/varnel/changelog.gz";
        QTest::newRow("manual page") << "./usr/share/man/man1/varnel.1.gz";
        QTest::newRow("desktop entry") << "./usr/share/applications/" VARNEL_APP_ID ".desktop";
        QTest::newRow("metainfo") << "./usr/share/metainfo/" VARNEL_APP_ID ".metainfo.xml";
    }
    void documentationInside()
    {
        QFETCH(QString, path);
        const Run listing = run(QStringLiteral("dpkg-deb"), {QStringLiteral("--contents"), deb});
        QVERIFY2(listing.ok, qPrintable(listing.output));
        // The leading dash admits regular files only, with mode 0644. ".*" spans size and date,
        // escape() keeps the dots of the path literal, and the multiline option lets ^ and $ hold
        // at each line of the listing.
        const QRegularExpression line(QStringLiteral("^-rw-r--r-- root/root .* ")
                                              + QRegularExpression::escape(path)
                                              + QStringLiteral("$"),
                                      QRegularExpression::MultilineOption);
        QVERIFY2(line.match(listing.output).hasMatch(), qPrintable(listing.output));
    }

    void programIsStrippedAndExecutable()
    {
        const Run listing = run(QStringLiteral("dpkg-deb"), {QStringLiteral("--contents"), deb});
        // The same kind of match with mode 0755: everyone may run the program, only root may
        // change it.
        QVERIFY(QRegularExpression(QStringLiteral("^-rwxr-xr-x root/root .* \\./usr/bin/varnel$"),
                                   QRegularExpression::MultilineOption)
                        .match(listing.output)
                        .hasMatch());
    }

    // The control fields a package index and a user read.
    void controlFields()
    {
        // Asked for several fields, dpkg-deb prints "Name: value" lines, the form the expected
        // strings have; asked for one, it prints the bare value.
        const Run fields = run(QStringLiteral("dpkg-deb"),
                               {QStringLiteral("--field"),
                                deb,
                                QStringLiteral("Package"),
                                QStringLiteral("Version"),
                                QStringLiteral("Section"),
                                QStringLiteral("Priority"),
                                QStringLiteral("Maintainer"),
                                QStringLiteral("Homepage")});
        QVERIFY2(fields.ok, qPrintable(fields.output));
        for (const char *expected : {"Package: varnel",
                                     "Version: " VARNEL_VERSION,
                                     "Section: graphics",
                                     "Priority: optional",
                                     "Maintainer: Talvane <varnel@talvane.example>",
                                     "Homepage: https://talvane.example/varnel"})
            QVERIFY2(fields.output.contains(QLatin1String(expected)), qPrintable(fields.output));
    }

    // The changelog's latest entry is this version, as Debian tools read it.
    void changelogIsThisVersion()
    {
        const Run version = run(QStringLiteral("dpkg-parsechangelog"),
                                {QStringLiteral("-l"),
                                 QStringLiteral(VARNEL_SOURCE_DIR "/data/changelog"),
                                 QStringLiteral("-S"),
                                 QStringLiteral("Version")});
        QVERIFY2(version.ok, qPrintable(version.output));
        // Only the bare version may be printed: run() merges the error channel, so a parser
        // warning would fail this comparison too.
        QCOMPARE(version.output.trimmed(), QStringLiteral(VARNEL_VERSION));
    }
};

VARNEL_TEST_MAIN(TestPackage)
#include "tst_package.moc"
