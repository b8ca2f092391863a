/*
 * Exercises moving files to the trash inside a private home, first through moveToRecycleBin()
 * directly and then through the Delete command of a real MainWindow. Each test makes its files,
 * brings about the situation it needs, runs the move, and then compares the trash, the boxes noted
 * in PromptLog and, for the command, the window, its listing and its stored settings. Locked
 * folders, a changed environment and mounts are held by local objects, so they last as long as
 * their scope, and the order in which they are declared matters. A failed move is expected to
 * leave both the source and the trash as they were.
 */
#include "testmain.h"

#include "../app/commandharness.h"
#include "app/viewstack.h"
#include "base/settingskeys.h"
#include "browser/folderlist.h"
#include "browser/thumb.h"
#include "browser/thumbscene.h"
#include "browser/thumbview.h"
#include "fileops/recyclebin.h"
#include "fileopsharness.h"
#include "input.h"
#include "promptlog.h"
#include "testfolder.h"

#include <QRegularExpression>

#include <memory>
#include <unistd.h>

using namespace CommandHarness;
using namespace FileOpsHarness;

namespace {
// Files of distinct contents, so a file put back is known to be the same.
bool makeFiles(const QString &folder, const QStringList &names)
{
    // With an empty list of names only the folder is made; the tests use that to get an empty
    // current folder.
    QDir().mkpath(folder);
    for (const QString &name : names) {
        // The contents come from the name alone: a.jpg holds "contents of a.jpg". Two files of one
        // name in different folders are therefore equal, and a test that must tell them apart has
        // to rewrite one.
        if (!writeBytes(QDir(folder).filePath(name), "contents of " + name.toUtf8()))
            return false;
    }
    return true;
}

// Runs a program quietly; true when it ended well.
bool run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    // A program that cannot be started or takes longer than ten seconds gives false here, as does
    // a crash or an exit code other than 0. The exit code means something only after a normal
    // exit, so that is asked first.
    return process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit
           && process.exitCode() == 0;
}

// A small file system of its own (tmpfs) at a folder while alive, for the
// trash of another mount; ok is false where the test may not mount.
class SmallMount
{
public:
    SmallMount(const QString &at, const QString &size)
        : at(at)
    {
        QDir().mkpath(at);
        // The size is passed on as mount options spell it: "256k" becomes "size=256k". Mounting
        // needs privileges the test may lack, so a failure is kept in ok instead of ending the
        // test.
        ok = run(QStringLiteral("mount"),
                 {QStringLiteral("-t"),
                  QStringLiteral("tmpfs"),
                  QStringLiteral("-o"),
                  QStringLiteral("size=") + size,
                  QStringLiteral("tmpfs"),
                  at});
    }
    ~SmallMount()
    {
        // Without a mount of its own there is nothing to undo, and the folder must not be
        // unmounted.
        if (!ok)
            return;
        // The top folder may still be marked immutable, so the mark is taken off first, while the
        // path still leads into the mount. The lazy unmount then detaches the folder even if
        // something in it is still open.
        run(QStringLiteral("chattr"), {QStringLiteral("-i"), at});
        run(QStringLiteral("umount"), {QStringLiteral("-l"), at});
    }
    bool readOnly()
    {
        // Remounts in place: files already there stay and can be read, but nothing can be written
        // any more. Whatever the test needs on the mount has to be made before this call.
        return run(QStringLiteral("mount"),
                   {QStringLiteral("-o"), QStringLiteral("remount,ro"), at});
    }
    // A copy would unmount the same folder a second time.
    SmallMount(const SmallMount &) = delete;
    SmallMount &operator=(const SmallMount &) = delete;
    // True once the mount has succeeded. It must be checked before the folder is used, since
    // otherwise files made there land on the ordinary file system.
    bool ok = false;

private:
    QString at;
};

// Writes into a file until the disk is full.
bool fill(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray block(4096, 'x');
    // The flush belongs to the condition: QFile buffers, so write() alone can accept a block that
    // the disk refuses later. In a mount of 256k at most 64 of these 4096-byte blocks fit. This
    // must only be used on a small file system of the test's own, as it stops at nothing but an
    // error.
    while (file.write(block) == block.size() && file.flush()) { }
    return true;
}

// Text for failure messages. It shows both halves of the trash, so a file without its record, or a
// record without its file, can be seen at once.
QString describeTrash()
{
    return QStringLiteral("files: [%1] info: [%2]")
            .arg(trashed().join(QLatin1String(", ")),
                 trashed(QStringLiteral("info")).join(QLatin1String(", ")));
}
} // namespace

// Moving to the trash, in the test's private home: the recycle-bin operation
// itself, then the Delete command and what follows it.
class TestTrash : public QObject
{
    Q_OBJECT

    TestFolder dir;

private slots:
    // Qt Test runs this before each test function and again before each data row, so rows do not
    // see one another's files. Confirmation is switched off here; a test that expects the question
    // switches it on itself.
    void init()
    {
        TestHome::reset();
        Keys::ConfirmDelete.write(false);
        QVERIFY(dir.clear());
    }

    void fileLandsInTheTrashWithValidInfo_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << QStringLiteral("plain.jpg");
        QTest::newRow("blanks") << QStringLiteral("with  two blanks.jpg");
        // The Path= line of a trash record is percent-encoded. Written as it stands, this name
        // would be read back as "100% real A.jpg", because %41 decodes to A, so the percent sign
        // itself has to be escaped.
        QTest::newRow("percent sign") << QStringLiteral("100% real %41.jpg");
        QTest::newRow("accents") << QString::fromUtf8("\xc3\xa9t\xc3\xa9 \xe2\x82\xac.png");
        QTest::newRow("URL characters") << QStringLiteral("a;b#c?d&e=f+g.gif");
    }
    void fileLandsInTheTrashWithValidInfo()
    {
        QFETCH(QString, name);
        QVERIFY(makeFiles(dir.filePath("pics"), {name}));
        // The record is expected to name the real folder, so the folder is resolved here too. Only
        // the folder is resolved and the name is added afterwards, which keeps a link's own name
        // from being replaced by its target's.
        const QString path = QDir(dir.filePath("pics")).canonicalPath() + QLatin1Char('/') + name;
        const QByteArray before = bytesOf(path);
        // The record keeps whole seconds. A file deleted at 12:00:00.7 is noted as 12:00:00, which
        // would lie before a start taken at 12:00:00.5; one second less makes the start 11:59:59.5
        // and the comparison holds.
        const QDateTime start = QDateTime::currentDateTime().addSecs(-1);

        QVERIFY2(moveToRecycleBin({path}), qPrintable(describeTrash()));
        QVERIFY(!QFileInfo::exists(path));
        QCOMPARE(trashed(), QStringList {name});
        const QString inTrash = homeTrash() + QStringLiteral("/files/") + name;
        QCOMPARE(bytesOf(inTrash), before);
        const TrashInfo info = readTrashInfo(homeTrash() + QStringLiteral("/info/") + name
                                             + QStringLiteral(".trashinfo"));
        QVERIFY2(info.error.isEmpty(), qPrintable(info.error));
        QCOMPARE(info.path, path);
        QVERIFY2(info.deleted >= start && info.deleted <= QDateTime::currentDateTime(),
                 qPrintable(info.deleted.toString(Qt::ISODate)));
        QCOMPARE(PromptLog::instance().count(), 0);

        // Restored as a file manager restores it: back where Path= says.
        QVERIFY(QFile::rename(inTrash, info.path));
        QCOMPARE(bytesOf(path), before);
    }

    void emptyListMovesNothing()
    {
        // An empty list gives false although nothing went wrong, so no warning may appear either.
        QVERIFY(!moveToRecycleBin({}));
        QCOMPARE(PromptLog::instance().count(), 0);
    }

    void oneConfirmationForTheWholeList_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("what");
        // The expected piece of the question: a single file is named in quotes, several are only
        // counted.
        QTest::newRow("one file") << QStringList {"a.jpg"} << QStringLiteral("\"a.jpg\"");
        QTest::newRow("three files")
                << QStringList {"a.jpg", "b.png", "c.gif"} << QStringLiteral("these 3 items");
    }
    void oneConfirmationForTheWholeList()
    {
        QFETCH(QStringList, names);
        QFETCH(QString, what);
        QVERIFY(makeFiles(dir.filePath("pics"), names));
        QStringList paths;
        for (const QString &name : names)
            paths << dir.filePath("pics/") + name;
        Keys::ConfirmDelete.write(true);

        // The answer is laid down before the call, because the question is put and answered while
        // moveToRecycleBin() runs.
        PromptLog::instance().answer(int(QMessageBox::No));
        QVERIFY(!moveToRecycleBin(paths));
        QCOMPARE(PromptLog::instance().count(Prompts::Question), 1);
        QVERIFY2(PromptLog::instance().last().text.contains(what),
                 qPrintable(PromptLog::instance().last().text));
        for (const QString &path : qAsConst(paths))
            QVERIFY(QFileInfo::exists(path));
        QCOMPARE(trashed(), QStringList());

        PromptLog::instance().answer(int(QMessageBox::Yes));
        QVERIFY(moveToRecycleBin(paths));
        // The log is not emptied between the calls, so the count runs on: 1 after the No, 2 after
        // the Yes. The last check, still 2 over all kinds of boxes, shows that the third move
        // asked nothing and warned of nothing.
        QCOMPARE(PromptLog::instance().count(Prompts::Question), 2);
        QCOMPARE(trashed().size(), names.size());

        // Without confirmation nothing is asked.
        Keys::ConfirmDelete.write(false);
        QVERIFY(makeFiles(dir.filePath("more"), {"d.jpg"}));
        QVERIFY(moveToRecycleBin({dir.filePath("more/d.jpg")}));
        QCOMPARE(PromptLog::instance().count(), 2);
    }

    // The data folder is made first: nothing lands in the current folder.
    void missingDataFolderIsMade()
    {
        QVERIFY(makeFiles(dir.filePath("pics"), {"a.jpg"}));
        QVERIFY(makeFiles(dir.filePath("cwd"), {}));
        // Takes away the whole data folder, not just the trash in it, so the move has to make
        // every level again before it can put a file there.
        QVERIFY(QDir(TestHome::instance()->dataHome()).removeRecursively());
        InFolder inCwd(dir.filePath("cwd"));
        QVERIFY(moveToRecycleBin({dir.filePath("pics/a.jpg")}));
        QCOMPARE(trashed(), QStringList {"a.jpg"});
        QCOMPARE(QDir(dir.filePath("cwd")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList());
    }

    void unusableDataFolderMovesNothing_data()
    {
        QTest::addColumn<QString>("dataHome");
        QTest::addColumn<bool>("moved");
        QTest::addColumn<QString>("trashAt");
        // A relative XDG_DATA_HOME is ignored: the home's own data folder.
        QTest::newRow("relative") << QStringLiteral("relative/share") << true
                                  << QStringLiteral("home");
        // No folder can be made in /proc, not even by root, so this row fails whatever rights the
        // test runs with.
        QTest::newRow("cannot be made")
                << QStringLiteral("/proc/varnel-nowhere/share") << false << QString();
        QTest::newRow("in a folder nobody may change")
                << QStringLiteral("locked/share") << false << QString();
    }
    void unusableDataFolderMovesNothing()
    {
        QFETCH(QString, dataHome);
        QFETCH(bool, moved);
        QFETCH(QString, trashAt);
        QVERIFY(makeFiles(dir.filePath("pics"), {"a.jpg"}));
        QVERIFY(makeFiles(dir.filePath("cwd"), {}));
        QVERIFY(QDir().mkpath(dir.filePath("locked")));
        // The folder has to exist before it can be locked, and it stays locked until the end of
        // the test, past the move and the checks.
        Immutable locked(dir.filePath("locked"));
        QVERIFY(locked.ok);
        // Only the row starting with "locked" is completed to a full path below the test folder.
        // "relative/share" has to reach the environment as it is, since being relative is what
        // that row is about.
        const QString value
                = dataHome.startsWith(QLatin1String("locked")) ? dir.filePath(dataHome) : dataHome;
        EnvSet xdg("XDG_DATA_HOME", QFile::encodeName(value));
        InFolder inCwd(dir.filePath("cwd"));
        const QByteArray before = bytesOf(dir.filePath("pics/a.jpg"));

        QCOMPARE(moveToRecycleBin({dir.filePath("pics/a.jpg")}), moved);
        // Hidden entries are listed as well, so a dot folder made in the current folder would be
        // noticed. Had the relative value been used, a folder named "relative" would show up here.
        QCOMPARE(QDir(dir.filePath("cwd"))
                         .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList());
        if (moved) {
            QCOMPARE(trashed(), QStringList {"a.jpg"});
        } else {
            QCOMPARE(bytesOf(dir.filePath("pics/a.jpg")), before);
            QCOMPARE(trashed(), QStringList());
        }
    }

    void refusedMoveLeavesEverything()
    {
        QVERIFY(makeFiles(dir.filePath("pics"), {"a.jpg"}));
        const QByteArray before = bytesOf(dir.filePath("pics/a.jpg"));
        {
            // While this object lives no entry can leave the folder, so the file cannot be moved
            // out of it, though it can still be read. The inner block ends the lock before the
            // checks.
            Immutable locked(dir.filePath("pics"));
            QVERIFY(locked.ok);
            QVERIFY(!moveToRecycleBin({dir.filePath("pics/a.jpg")}));
        }
        QCOMPARE(bytesOf(dir.filePath("pics/a.jpg")), before);
        // The info folder has to be empty too: a record left behind would describe a file that
        // never arrived in the trash.
        QVERIFY2(trashed().isEmpty() && trashed(QStringLiteral("info")).isEmpty(),
                 qPrintable(describeTrash()));
    }

    // The first failure puts back what was already moved.
    void partialFailureRollsBack_data()
    {
        // The rows differ in how much has to be undone when the failure comes: one file, two
        // files, or a folder with its contents and a file.
        QTest::addColumn<QStringList>("paths");
        QTest::newRow("second file missing")
                << QStringList {"pics/a.jpg", "pics/gone.jpg", "pics/b.jpg"};
        QTest::newRow("last in a folder nobody may change")
                << QStringList {"pics/a.jpg", "pics/b.jpg", "locked/c.jpg"};
        QTest::newRow("a folder, then a file that cannot go")
                << QStringList {"pics/sub", "pics/a.jpg", "locked/c.jpg"};
    }
    void partialFailureRollsBack()
    {
        QFETCH(QStringList, paths);
        QVERIFY(makeFiles(dir.filePath("pics"), {"a.jpg", "b.jpg"}));
        QVERIFY(makeFiles(dir.filePath("pics/sub"), {"s.jpg"}));
        QVERIFY(makeFiles(dir.filePath("locked"), {"c.jpg"}));
        QStringList full;
        QHash<QString, QByteArray> before;
        for (const QString &path : qAsConst(paths)) {
            full << dir.filePath(path);
            // Keyed by the full path. For a folder the contents of the s.jpg inside it stand for
            // the whole, so a folder put back empty would be noticed.
            before.insert(dir.filePath(path),
                          QFileInfo(dir.filePath(path)).isDir()
                                  ? bytesOf(dir.filePath(path) + QStringLiteral("/s.jpg"))
                                  : bytesOf(dir.filePath(path)));
        }
        // Locked only now, because c.jpg could not have been written into a locked folder.
        Immutable locked(dir.filePath("locked"));
        QVERIFY(locked.ok);

        QVERIFY(!moveToRecycleBin(full));
        for (const QString &path : qAsConst(full)) {
            // This file never existed, so there is nothing to find again.
            if (path.endsWith(QLatin1String("gone.jpg")))
                continue;
            // Whether the path is a folder is asked anew after the move. Had pics/sub not come
            // back, it would no longer count as one, and reading the bare path would not give the
            // recorded contents.
            const QString file = QFileInfo(path).isDir() ? path + QStringLiteral("/s.jpg") : path;
            QCOMPARE(bytesOf(file), before.value(path));
        }
        QVERIFY2(trashed().isEmpty() && trashed(QStringLiteral("info")).isEmpty(),
                 qPrintable(describeTrash()));
    }

    // A file that cannot go is named in a box with the reason, and nothing
    // moves: its own folder, the trash of the home and the trash of another
    // mount that cannot be used.
    void failureSaysWhy_data()
    {
        // The situation is more than a label: failureSaysWhy() picks its preparation from it,
        // partly by the whole text and partly by its beginning or end. "mount" at the start puts
        // the files on a mount; "link", "foreign" and "file" at the end choose what is wrong with
        // the trash. A new row has to fit these patterns. The reason is a piece of the text
        // expected in the box.
        QTest::addColumn<QString>("situation");
        QTest::addColumn<QString>("reason");
        QTest::newRow("folder nobody may change") << "locked folder"
                                                  << "no permission";
        QTest::newRow("name too long for the trash") << "long name"
                                                     << "too long for the trash";
        QTest::newRow("file already gone") << "gone"
                                           << "not found";
        QTest::newRow("home trash is a link") << "trash link"
                                              << "is a link";
        QTest::newRow("home trash's files folder is a link") << "files link"
                                                             << "is a link";
        QTest::newRow("home trash of another user") << "trash foreign"
                                                    << "belongs to another user";
        QTest::newRow("home trash is a file") << "trash file"
                                              << "is not a folder";
        QTest::newRow("home trash cannot be made") << "data locked"
                                                   << "cannot be made: no permission";
        QTest::newRow("read-only mount") << "mount ro"
                                         << "read-only";
        QTest::newRow("full mount") << "mount full"
                                    << "the disk is full";
        QTest::newRow("mount's trash of another user") << "mount foreign"
                                                       << "belongs to another user";
        QTest::newRow("mount's trash is a file") << "mount broken"
                                                 << "is not a folder";
        QTest::newRow("mount's trash is a link") << "mount link"
                                                 << "is a link";
        QTest::newRow("mount's top nobody may change") << "mount top locked"
                                                       << "cannot be made: no permission";
    }
    void failureSaysWhy()
    {
        QFETCH(QString, situation);
        QFETCH(QString, reason);
        const bool onMount = situation.startsWith(QLatin1String("mount"));
        std::unique_ptr<SmallMount> mount;
        if (onMount) {
            // Small enough for fill() to use up at once. The pictures of a mount row go below it,
            // so the mount has to be there before makeFiles() runs.
            mount.reset(new SmallMount(dir.filePath("mnt"), QStringLiteral("256k")));
            if (!mount->ok)
                QSKIP("no tmpfs can be mounted here");
        }
        const QString pics = onMount ? dir.filePath("mnt/pics") : dir.filePath("pics");
        // 251 letters and ".jpg" make 255 characters, the longest name the usual Linux file
        // systems allow. The file itself can therefore be made, but its record's name, with ten
        // more characters for ".trashinfo", would need 265.
        const QString name = situation == QLatin1String("long name")
                                     ? QString(251, QLatin1Char('n')) + QStringLiteral(".jpg")
                                     : QStringLiteral("a.jpg");
        QVERIFY(makeFiles(pics, {name}));
        const QString path = pics + QLatin1Char('/') + name;
        // A file on another mount goes to a trash at the top of that mount, named after the user's
        // number: for user 1000 that is mnt/.Trash-1000. A rename cannot cross from one file
        // system to another, so the home trash would not do without copying.
        const QString trash
                = onMount ? dir.filePath("mnt/.Trash-") + QString::number(::getuid()) : homeTrash();
        const QString data = TestHome::instance()->dataHome();
        // Declared after the mount, and so destroyed before it: in the row that locks the top of
        // the mount, the lock is released while the mount is still there.
        std::unique_ptr<Immutable> locked;
        if (situation == QLatin1String("locked folder")) {
            locked.reset(new Immutable(pics));
        } else if (situation == QLatin1String("gone")) {
            QVERIFY(QFile::remove(path));
        } else if (situation.endsWith(QLatin1String("link"))) {
            // A complete trash in another place for the link to lead to. Following the link would
            // work, so only a deliberate check for links can refuse the move.
            QVERIFY(QDir().mkpath(dir.filePath("elsewhere/files")));
            QVERIFY(QDir().mkpath(dir.filePath("elsewhere/info")));
            // Here the trash is a real folder with a real info folder, and only its files folder
            // is a link. In the other link rows the trash folder itself is the link, so it must
            // not exist beforehand.
            if (situation == QLatin1String("files link")) {
                QVERIFY(QDir().mkpath(trash + QStringLiteral("/info")));
                QVERIFY(QFile::link(dir.filePath("elsewhere/files"),
                                    trash + QStringLiteral("/files")));
            } else {
                QVERIFY(QFile::link(dir.filePath("elsewhere"), trash));
            }
        } else if (situation.endsWith(QLatin1String("foreign"))) {
            QVERIFY(QDir().mkpath(trash + QStringLiteral("/files")));
            QVERIFY(QDir().mkpath(trash + QStringLiteral("/info")));
            // Any number other than the user's own will do; for user 0 this gives 4321. Only the
            // trash folder changes hands, not the two folders in it. Giving a folder away needs
            // privileges, and without them the test fails here.
            QVERIFY(::chown(QFile::encodeName(trash).constData(), ::getuid() + 4321, ::getgid())
                    == 0);
        } else if (situation.endsWith(QLatin1String("file"))
                   || situation == QLatin1String("mount broken")) {
            // A plain file takes the place of the trash folder, so no folder of that name can be
            // made or entered.
            QVERIFY(writeBytes(trash, "not a folder"));
        } else if (situation == QLatin1String("data locked")) {
            // The trash is not there yet, and in a locked data folder it cannot be made.
            locked.reset(new Immutable(data));
        } else if (situation == QLatin1String("mount ro")) {
            if (!mount->readOnly())
                QSKIP("the mount cannot be made read-only here");
        } else if (situation == QLatin1String("mount full")) {
            // The trash's folders are made before the disk is filled, so that the trash is
            // complete and the lack of room is met only when the entry is added. The rename itself
            // needs no room for the file's contents; writing a new record does.
            QVERIFY(QDir().mkpath(trash + QStringLiteral("/files")));
            QVERIFY(QDir().mkpath(trash + QStringLiteral("/info")));
            QVERIFY(fill(dir.filePath("mnt/filler")));
        } else if (situation == QLatin1String("mount top locked")) {
            locked.reset(new Immutable(dir.filePath("mnt")));
        }
        // Only some situations lock a folder. The check waits until all branches are done, so one
        // place covers each of them.
        if (locked)
            QVERIFY(locked->ok);
        const QByteArray before = bytesOf(path);
        // Taken after the preparation and compared with a second listing later, so the check holds
        // for a trash that exists, one that is missing and one that is reached through a link. A
        // folder that does not exist lists as empty.
        const QStringList trashBefore = QDir(trash + QStringLiteral("/files"))
                                                .entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

        QVERIFY(!moveToRecycleBin({path}));
        QCOMPARE(PromptLog::instance().count(), 1);
        const PromptLog::Entry box = PromptLog::instance().last();
        QCOMPARE(box.kind, Prompts::Warning);
        QVERIFY2(box.text.contains(QLatin1Char('"') + name + QLatin1Char('"')),
                 qPrintable(box.text));
        QVERIFY2(box.text.contains(reason), qPrintable(box.text));
        QVERIFY2(box.text.contains(QLatin1String("Nothing was moved")), qPrintable(box.text));
        if (situation != QLatin1String("gone"))
            QCOMPARE(bytesOf(path), before);
        QCOMPARE(QDir(trash + QStringLiteral("/files"))
                         .entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 trashBefore);
        // In the link rows this shows that nothing was put or left behind the link. In the other
        // rows the folder was never made, and the empty listing agrees as well.
        QCOMPARE(QDir(dir.filePath("elsewhere/files"))
                         .entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList());
        QCOMPARE(QDir(dir.filePath("elsewhere/info"))
                         .entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList());
    }

    // Of several files, the one that could not go is named, and those moved
    // before it are back.
    void failureNamesTheFileThatStayed()
    {
        QVERIFY(makeFiles(dir.filePath("pics"), {"a.jpg", "b.jpg"}));
        QVERIFY(makeFiles(dir.filePath("locked"), {"c.jpg"}));
        Immutable locked(dir.filePath("locked"));
        QVERIFY(locked.ok);
        // The locked file comes last on purpose: a.jpg and b.jpg have gone by then and must be
        // brought back, and the box must name c.jpg rather than the first file of the list.
        QVERIFY(!moveToRecycleBin({dir.filePath("pics/a.jpg"),
                                   dir.filePath("pics/b.jpg"),
                                   dir.filePath("locked/c.jpg")}));
        QCOMPARE(PromptLog::instance().count(Prompts::Warning), 1);
        QVERIFY2(PromptLog::instance().last().text.contains(QLatin1String("\"c.jpg\"")),
                 qPrintable(PromptLog::instance().last().text));
        QVERIFY(QFileInfo::exists(dir.filePath("pics/a.jpg"))
                && QFileInfo::exists(dir.filePath("pics/b.jpg")));
        QCOMPARE(trashed(), QStringList());
    }

    // The user's No is not a failure.
    void declinedDeleteSaysNothingMore()
    {
        QVERIFY(makeFiles(dir.filePath("pics"), {"a.jpg"}));
        Keys::ConfirmDelete.write(true);
        PromptLog::instance().answer(int(QMessageBox::No));
        QVERIFY(!moveToRecycleBin({dir.filePath("pics/a.jpg")}));
        // One box in all, and it is the question: a warning after the No would make two.
        QCOMPARE(PromptLog::instance().count(), 1);
        QCOMPARE(PromptLog::instance().last().kind, Prompts::Question);
    }

    void sameNameFromTwoFolders()
    {
        QVERIFY(makeFiles(dir.filePath("one"), {"same.jpg"}));
        QVERIFY(makeFiles(dir.filePath("two"), {"same.jpg"}));
        // makeFiles() gave both files the same contents, as they share a name. Different bytes
        // show below which of them became same.2.jpg.
        writeBytes(dir.filePath("two/same.jpg"), "the second");
        QVERIFY(moveToRecycleBin({dir.filePath("one/same.jpg"), dir.filePath("two/same.jpg")}));
        // The first file keeps its name and the second gets a number before the suffix. The list
        // is in name order, not in the order of moving: "same.2.jpg" sorts before "same.jpg"
        // because the digit 2 comes before the letter j.
        QCOMPARE(trashed(), (QStringList {"same.2.jpg", "same.jpg"}));
        const TrashInfo first = readTrashInfo(homeTrash() + "/info/same.jpg.trashinfo");
        const TrashInfo second = readTrashInfo(homeTrash() + "/info/same.2.jpg.trashinfo");
        QCOMPARE(first.path, QDir(dir.filePath("one")).canonicalPath() + "/same.jpg");
        QCOMPARE(second.path, QDir(dir.filePath("two")).canonicalPath() + "/same.jpg");
        QCOMPARE(bytesOf(homeTrash() + "/files/same.2.jpg"), QByteArray("the second"));
    }

    void linkGoesAsTheLink()
    {
        QVERIFY(makeFiles(dir.filePath("pics"), {"real.jpg"}));
        QVERIFY(QFile::link(dir.filePath("pics/real.jpg"), dir.filePath("pics/link.jpg")));
        // Resolving the whole path before the move would turn link.jpg into real.jpg and take the
        // picture itself away.
        QVERIFY(moveToRecycleBin({dir.filePath("pics/link.jpg")}));
        QVERIFY(QFileInfo(homeTrash() + "/files/link.jpg").isSymLink());
        QVERIFY(QFileInfo::exists(dir.filePath("pics/real.jpg")));
    }

    // --- the Delete command ---

    // In the Image View the next picture is shown; the listing, the store,
    // the recent files follow.
    void deleteShowsTheNextPicture()
    {
        QVERIFY(writePictures(dir.filePath("pics"), {"a.png", "b.png", "c.png"}));
        MainWindow window;
        QVERIFY(start(window));
        window.openFile(dir.filePath("pics/a.png"));
        window.openFile(dir.filePath("pics/b.png"));
        // Gives b.png an entry in the store, read below as "b.png|90", so that its removal by
        // Delete can be seen.
        action("Rotate Right")->trigger();
        window.openFile(dir.filePath("pics/c.png"));
        window.openFile(dir.filePath("pics/b.png")); // commits b's turn
        QVERIFY2(storedRotations().contains(QLatin1String("b.png|90")),
                 qPrintable(storedRotations()));
        // The path is taken as the program spells it, for the search in the recent files, and
        // before Delete, because the scene shows c.png afterwards.
        const QString b = window.imageScene()->currentFilePath();

        QVERIFY(action("Delete")->isEnabled());
        action("Delete")->trigger();
        QCOMPARE(trashed(), QStringList {"b.png"});
        QCOMPARE(shownName(window), QStringLiteral("c.png"));
        QCOMPARE(window.windowTitle(), QStringLiteral("c.png - Varnel"));
        // The listing asked for here is held until release() is called, so each listing() in these
        // tests is paired with one.
        FolderList *listing = window.imageScene()->listing();
        QVERIFY(listing);
        QVERIFY(!listing->nameIndex.contains(QStringLiteral("b.png")));
        listing->release();
        QVERIFY2(!storedRotations().contains(QLatin1String("b.png")),
                 qPrintable(storedRotations()));
        QVERIFY(!Keys::RecentFileList.read().contains(b));

        // The last pictures go: the view is left empty.
        action("Delete")->trigger();
        // The first of the two took c.png, the last in the folder, and left only a.png to show.
        // This one takes a.png, and with no picture left the view changes to the empty one.
        action("Delete")->trigger();
        QCOMPARE(trashed().size(), 3);
        QCOMPARE(window.view(), int(ViewId::Empty));
    }

    // Deleted in the browser, the Image View's picture makes the image scene
    // step to another one behind the browser: the title names the view on
    // show, the browser's folder, until the Image View is shown again.
    void titleFollowsTheViewOnShow_data()
    {
        QTest::addColumn<QStringList>("selected");
        QTest::addColumn<QString>("next");
        QTest::newRow("the Image View's picture") << QStringList {"b.png"} << "c.png";
        // The picture that would normally follow b.png goes with it, so the scene must not stop at
        // c.png. With nothing left after it, a.png is the one to show.
        QTest::newRow("it and the picture after it") << QStringList {"b.png", "c.png"} << "a.png";
    }
    void titleFollowsTheViewOnShow()
    {
        QFETCH(QStringList, selected);
        QFETCH(QString, next);
        QVERIFY(writePictures(dir.filePath("pics"), {"a.png", "b.png", "c.png"}));
        MainWindow window;
        QVERIFY(start(window));
        window.openFile(dir.filePath("pics/b.png"));
        // Called by name through the meta-object. It brings up the browser while the image scene
        // keeps b.png behind it.
        QMetaObject::invokeMethod(&window, "showSyncedThumb");
        QCOMPARE(window.view(), int(ViewId::Browser));
        QCOMPARE(window.windowTitle(), QStringLiteral("pics - Varnel"));
        // Coming from the Image View may have left a cell selected, and the row alone is to decide
        // what goes.
        window.browserScene()->clearSelection();
        for (Thumb *cell : window.browserScene()->thumbnails()) {
            if (selected.contains(cell->data(Thumb::PictureNameKey).toString()))
                cell->setSelected(true);
        }
        action("Delete")->trigger();
        QCOMPARE(trashed(), selected);
        // The image scene has already stepped on, though the browser is on show; the title must
        // not follow it yet.
        QCOMPARE(shownName(window), next);
        QCOMPARE(window.windowTitle(), QStringLiteral("pics - Varnel"));
        action("Image View")->trigger();
        QCOMPARE(window.view(), int(ViewId::Image));
        QCOMPARE(window.windowTitle(), next + QStringLiteral(" - Varnel"));
    }

    // A refused move changes nothing in the program either.
    void failedDeleteChangesNothing()
    {
        QVERIFY(writePictures(dir.filePath("pics"), {"a.png", "b.png"}));
        MainWindow window;
        QVERIFY(start(window));
        window.openFile(dir.filePath("pics/a.png"));
        const QStringList recent = Keys::RecentFileList.read();
        {
            // With confirmation off the command goes straight to the move, and the locked folder
            // refuses it. The block ends the lock before the state of the program is compared.
            Immutable locked(dir.filePath("pics"));
            QVERIFY(locked.ok);
            action("Delete")->trigger();
        }
        QCOMPARE(shownName(window), QStringLiteral("a.png"));
        FolderList *listing = window.imageScene()->listing();
        QCOMPARE(listing->entryCount(false), 2);
        listing->release();
        QCOMPARE(Keys::RecentFileList.read(), recent);
        QVERIFY(QFileInfo::exists(dir.filePath("pics/a.png")));
    }

    // ".." and a picture selected: only the picture goes, and the question
    // counts only it.
    void parentEntryNeverGoes()
    {
        QVERIFY(writePictures(dir.filePath("top/sub"), {"a.png", "b.png"}));
        Keys::ConfirmDelete.write(true);
        MainWindow window;
        QVERIFY(start(window));
        window.openFolder(dir.filePath("top/sub"));
        const QList<Thumb *> cells = window.browserScene()->thumbnails();
        // Two pictures and the entry for the parent folder, which comes first.
        QCOMPARE(cells.size(), 3);
        QCOMPARE(cells.at(0)->data(Thumb::FolderNameKey).toString(), QStringLiteral(".."));
        cells.at(0)->setSelected(true);
        cells.at(1)->setSelected(true);
        QVERIFY(action("Delete")->isEnabled());

        PromptLog::instance().answer(int(QMessageBox::Yes));
        action("Delete")->trigger();
        QCOMPARE(PromptLog::instance().count(Prompts::Question), 1);
        // The name in quotes is the wording for a single item. Had the parent entry been counted,
        // the question would speak of "these 2 items".
        QVERIFY2(PromptLog::instance().last().text.contains(QLatin1String("\"a.png\"")),
                 qPrintable(PromptLog::instance().last().text));
        QCOMPARE(trashed(), QStringList {"a.png"});
        QVERIFY(QFileInfo(dir.filePath("top/sub")).isDir());
        QCOMPARE(browserNames(window), (QStringList {"", "b.png"}));

        // Only the parent entry selected: nothing is asked, nothing goes.
        window.browserScene()->clearSelection();
        // The cells are fetched again, because the earlier list was taken before the delete and
        // still holds the pointer to the cell of a.png.
        window.browserScene()->thumbnails().at(0)->setSelected(true);
        // The slot is called directly, as trigger() does nothing on a disabled action. This way
        // the slot itself has to leave the parent entry alone.
        QMetaObject::invokeMethod(window.mainActions(), "trash");
        QCOMPARE(PromptLog::instance().count(Prompts::Question), 1);
        QCOMPARE(trashed(), QStringList {"a.png"});
    }

    // Cells picked with Ctrl and Shift clicks go together, and only they.
    void severalPickedCellsGoTogether()
    {
        QVERIFY(writePictures(dir.filePath("pics"), {"a.png", "b.png", "c.png", "d.png", "e.png"}));
        MainWindow window;
        QVERIFY(start(window));
        window.openFolder(dir.filePath("pics"));
        QCOMPARE(window.view(), int(ViewId::Browser));
        ThumbView *view = window.views()->view(ViewId::Browser)->asThumbView();
        QVERIFY(view);
        // Clicks the middle of the cell with the given picture name. The scene position is turned
        // into viewport coordinates, and the events go to the viewport, where a graphics view
        // receives its mouse input. A name no cell carries clicks nothing.
        const auto click = [&](const QString &name, Qt::KeyboardModifiers modifiers) {
            for (Thumb *cell : window.browserScene()->thumbnails()) {
                if (cell->data(Thumb::PictureNameKey).toString() == name) {
                    const QPoint pos = view->mapFromScene(cell->sceneBoundingRect().center());
                    Input::press(view->viewport(), pos, Qt::LeftButton, modifiers);
                    Input::release(view->viewport(), pos, Qt::LeftButton, modifiers);
                }
            }
        };
        // The plain click on b.png drops the selection of a.png and becomes the start of the
        // range, so the Shift click on d.png selects b, c and d. That a.png stays behind shows
        // that the first click no longer counts.
        click("a.png", Qt::NoModifier);
        click("b.png", Qt::NoModifier);
        click("d.png", Qt::ShiftModifier); // b to d
        action("Delete")->trigger();
        QCOMPARE(trashed(), (QStringList {"b.png", "c.png", "d.png"}));
        QCOMPARE(browserNames(window), (QStringList {"", "a.png", "e.png"}));
        QVERIFY(QFileInfo::exists(dir.filePath("pics/a.png")));
        QVERIFY(QFileInfo::exists(dir.filePath("pics/e.png")));
    }

    // Pictures reached through a linked folder or a relative start are found
    // by the listing, the thumbnails, the store and the recent files.
    void entriesOfLinkedAndRelativeFolders_data()
    {
        QTest::addColumn<bool>("relative");
        QTest::newRow("through a linked folder") << false;
        QTest::newRow("from a relative start") << true;
    }
    void entriesOfLinkedAndRelativeFolders()
    {
        QFETCH(bool, relative);
        QVERIFY(writePictures(dir.filePath("real"), {"a.png", "b.png", "c.png"}));
        QVERIFY(QFile::link(dir.filePath("real"), dir.filePath("link")));
        // The relative path is resolved from here, so the current folder has to stay changed for
        // as long as the window is used.
        InFolder inDir(dir.path());
        // Both spellings differ as text from the real path of the picture: one leads through a
        // link, the other is relative and has a needless "./" in it. Comparing plain strings would
        // not match them with the real path.
        const QString spelled
                = relative ? QStringLiteral("real/./b.png") : dir.filePath("link/b.png");
        MainWindow window;
        QVERIFY(start(window));
        window.openFile(spelled);
        action("Rotate Right")->trigger();
        // "b.png" is five characters long, so cutting five leaves the folder as spelled:
        // "real/./b.png" becomes "real/./c.png". The steps to c.png and back get the turn stored.
        window.openFile(spelled.left(spelled.size() - 5) + QStringLiteral("c.png"));
        window.openFile(spelled);
        QVERIFY2(storedRotations().contains(QLatin1String("b.png|90")),
                 qPrintable(storedRotations()));
        // Showing the browser first gives it a cell for b.png, so the last check proves that the
        // cell was removed and not merely never made. Then the Image View returns, so that Delete
        // acts on the picture shown.
        window.setView(ViewId::Browser);
        QCOMPARE(browserNames(window), (QStringList {"", "a.png", "b.png", "c.png"}));
        window.setView(ViewId::Image);

        action("Delete")->trigger();
        QCOMPARE(trashed(), QStringList {"b.png"});
        const TrashInfo info = readTrashInfo(homeTrash() + "/info/b.png.trashinfo");
        // Whatever spelling opened the picture, the record names the real folder, so restoring
        // does not depend on the link or on the current folder.
        QCOMPARE(info.path, QDir(dir.filePath("real")).canonicalPath() + "/b.png");
        QCOMPARE(shownName(window), QStringLiteral("c.png"));
        QVERIFY2(!storedRotations().contains(QLatin1String("b.png")),
                 qPrintable(storedRotations()));
        // Only the end of each entry is compared, so b.png would be found under any spelling of
        // its folder.
        for (const QString &entry : Keys::RecentFileList.read())
            QVERIFY2(!entry.endsWith(QLatin1String("/b.png")), qPrintable(entry));
        window.setView(ViewId::Browser);
        QCOMPARE(browserNames(window), (QStringList {"", "a.png", "c.png"}));
    }
};

VARNEL_TEST_MAIN(TestTrash)
#include "tst_trash.moc"
