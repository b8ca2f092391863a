/*
 * Checks how command line arguments are divided between Qt's options and the names of pictures, at
 * two levels. One test starts the real program in a folder of freshly written pictures and learns
 * from the recent files in the shared settings which one it opened. The other builds the splitting
 * object inside the test process and compares the arguments left for QApplication with those kept
 * for the program. Both depend on the current folder and on which files exist in it, so the folder
 * is emptied before each row.
 */
#include "testmain.h"

#include "app/commandline.h"
#include "base/settingskeys.h"
#include "fixtures.h"
#include "testfolder.h"

#include <QDir>
#include <QProcess>

#include <csignal>

// The program itself, started as a file manager or a shell starts it: an
// argument that names a picture opens it, however much it looks like one of
// Qt's own options, and "--" ends the options.
class TestCommandLine : public QObject
{
    Q_OBJECT

    TestFolder dir;

    // The program on the arguments, in folder; the first of the recent files
    // once it has one (it records the picture it opened once that is on
    // screen), or "" when none came.
    static QString openedBy(const QString &folder, const QStringList &arguments)
    {
        QProcess program;
        program.setWorkingDirectory(folder);
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start(QStringLiteral(VARNEL_BINARY), arguments);
        if (!program.waitForStarted(10000))
            return QStringLiteral("(did not start)");
        // The program is another process, so its entry in the settings is the sign that the
        // picture is open. The list has to be empty at the start, which the reset in init()
        // provides; an old entry would end the wait at once. After 10 seconds the wait gives up
        // and the result is "".
        const bool came
                = QTest::qWaitFor([] { return !Keys::RecentFileList.read().isEmpty(); }, 10000);
        // Ended as a logout ends it.
        ::kill(pid_t(program.processId()), SIGTERM);
        // A program that does not end within 10 seconds of SIGTERM is killed, so that it cannot
        // run on and write settings during the next row.
        if (!program.waitForFinished(10000)) {
            program.kill();
            program.waitForFinished(10000);
        }
        return came ? Keys::RecentFileList.read().value(0) : QString();
    }

private slots:
    void init()
    {
        TestHome::reset();
        QVERIFY(dir.clear());
    }

    void argumentNamingAFileIsOpened_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("opened");
        QTest::newRow("a style option") << QStringList {"-style=fusion.jpg"}
                                        << QStringList {"-style=fusion.jpg"} << "-style=fusion.jpg";
        QTest::newRow("a style sheet option")
                << QStringList {"-stylesheet=x.jpg"} << QStringList {"-stylesheet=x.jpg"}
                << "-stylesheet=x.jpg";
        // Qt would take the argument after -style as its value. Here it names an existing file and
        // has to be opened all the same.
        QTest::newRow("an option and its value")
                << QStringList {"fusion.jpg"} << QStringList {"-style", "fusion.jpg"}
                << "fusion.jpg";
        QTest::newRow("after the end of the options")
                << QStringList {"p.jpg"} << QStringList {"--", "p.jpg"} << "p.jpg";
        QTest::newRow("a name after the end of the options")
                << QStringList {"-reverse.jpg"} << QStringList {"--", "-reverse.jpg"}
                << "-reverse.jpg";
        QTest::newRow("Qt's own option before a picture")
                << QStringList {"p.jpg"} << QStringList {"-reverse", "p.jpg"} << "p.jpg";
    }
    void argumentNamingAFileIsOpened()
    {
        QFETCH(QStringList, files);
        QFETCH(QStringList, arguments);
        QFETCH(QString, opened);
        for (const QString &name : qAsConst(files))
            QVERIFY(Fixtures::writePicture(dir.filePath(name), QSize(64, 48), "jpeg"));
        QCOMPARE(openedBy(dir.path(), arguments), dir.filePath(opened));
    }

    // What reaches QApplication, and what the program keeps.
    void optionsAndNamesAreSplit_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("qt");
        QTest::addColumn<QStringList>("program");
        QTest::newRow("names and options")
                << QStringList {"-style=a.jpg"} << QStringList {"-reverse", "-style=a.jpg"}
                << QStringList {"-reverse"} << QStringList {"-style=a.jpg"};
        // The first "--" ends the options and is dropped. What follows counts as names even though
        // no such file exists, including the second "--", so nothing is left for Qt.
        QTest::newRow("a missing name after --")
                << QStringList {} << QStringList {"--", "-style=gone.jpg", "--"} << QStringList {}
                << QStringList {"-style=gone.jpg", "--"};
        // a.jpg does not exist and is no option, so it stays in both lists; -b.jpg exists and is
        // withheld from Qt. The program's list must keep a.jpg in front.
        QTest::newRow("a missing plain name stays in its place")
                << QStringList {"-b.jpg"} << QStringList {"a.jpg", "-b.jpg"}
                << QStringList {"a.jpg"} << QStringList {"a.jpg", "-b.jpg"};
        QTest::newRow("a value that names a file")
                << QStringList {"a.jpg"} << QStringList {"-style", "a.jpg"}
                << QStringList {"-style"} << QStringList {"a.jpg"};
    }
    void optionsAndNamesAreSplit()
    {
        QFETCH(QStringList, files);
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, qt);
        QFETCH(QStringList, program);
        for (const QString &name : qAsConst(files))
            QVERIFY(Fixtures::writePicture(dir.filePath(name), QSize(8, 8), "jpeg"));
        const QString before = QDir::currentPath();
        // The names are relative, so the test folder has to be the current one while CommandLine
        // looks at them. The old folder is put back right after.
        QDir::setCurrent(dir.path());
        // Owns the bytes that argv points into. The list is filled completely before a pointer is
        // taken and must outlive the CommandLine. Entry 0 is the program name, which the checks
        // below skip.
        QList<QByteArray> bytes {"varnel"};
        for (const QString &argument : qAsConst(arguments))
            bytes << QFile::encodeName(argument);
        std::vector<char *> argv;
        for (QByteArray &argument : bytes)
            argv.push_back(argument.data());
        CommandLine line(int(argv.size()), argv.data());
        QDir::setCurrent(before);
        QStringList given;
        for (int i = 1; i < line.qtArgc(); ++i)
            given << QString::fromLocal8Bit(line.qtArgv()[i]);
        QCOMPARE(given, qt);
        // Like the argv of main(), the array ends with a null pointer after its last argument.
        QCOMPARE(line.qtArgv()[line.qtArgc()], nullptr);
        // As if QApplication took nothing.
        QCOMPARE(line.programArguments().mid(1), program);
    }
};

VARNEL_TEST_MAIN(TestCommandLine)
#include "tst_commandline.moc"
