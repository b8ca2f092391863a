/*
 * Exercises copying and moving of files on three levels: FileTransfer called directly, the two
 * dialogs on their own, and the commands triggered in a real MainWindow. Helpers in the unnamed
 * namespace build files with known bytes, find a second file system, simulate a full disk and
 * queue answers for the dialogs, so that no test waits for a person. Window tests queue their
 * answers before triggering a command, then compare folder listings, database rows and the names
 * on show. The prompt log and the hooks of FileTransfer and BackgroundWrite are shared by the
 * whole process, so init and cleanup set them back around every test row.
 */
#include "testmain.h"

#include "../app/commandharness.h"
#include "app/viewstack.h"
#include "base/pathspelling.h"
#include "base/settingskeys.h"
#include "browser/folderlist.h"
#include "browser/thumbview.h"
#include "fileops/backgroundwrite.h"
#include "fileops/filetransfer.h"
#include "fileops/nameclashdialog.h"
#include "fileops/transferdialog.h"
#include "fileopsharness.h"
#include "input.h"
#include "promptlog.h"
#include "testfolder.h"
#include "unwritable.h"

#include <QApplication>
#include <QComboBox>
#include <QMenu>
#include <QMenuBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace CommandHarness;
using namespace FileOpsHarness;

namespace {

// Bytes that differ from file to file, so a wrong copy shows.
QByteArray contentsFor(const QString &name, int size = 3000)
{
    // Byte i is letter i of the name, taken round and round, plus 7 * i, cut to eight bits. For
    // "a.png" the first two bytes are 97 ('a') and 46 + 7 = 53. The name must not be empty, since
    // its length is the divisor.
    QByteArray bytes;
    bytes.reserve(size);
    const QByteArray seed = name.toUtf8();
    for (int i = 0; i < size; ++i)
        bytes.append(char(seed.at(i % seed.size()) + i * 7));
    return bytes;
}

bool makeFile(const QString &path, int size = 3000)
{
    // Makes the parent folders first, so callers can name a file in a folder that does not exist
    // yet. The contents depend on the file name and size, not on the folder, so a test can work
    // out with contentsFor what a moved file must hold.
    QDir().mkpath(QFileInfo(path).absolutePath());
    return writeBytes(path, contentsFor(QFileInfo(path).fileName(), size));
}

// Every name in a folder, hidden ones too, sorted.
QStringList namesIn(const QString &folder)
{
    // Hidden files are listed so that a temporary file left behind by a transfer shows up in the
    // comparisons. Subfolders are left out, and a folder that does not exist gives an empty list.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// A folder on another file system than the test folder's, or "" where
// there is none.
QString otherFileSystem(const TestFolder &dir)
{
    // Two paths are on different file systems when their device numbers differ. When /dev/shm is
    // missing, or is the file system the test folder is on already, the result is empty and the
    // callers skip.
    struct stat here;
    struct stat shm;
    if (::stat(QFile::encodeName(dir.path()).constData(), &here) != 0
        || ::stat("/dev/shm", &shm) != 0 || here.st_dev == shm.st_dev)
        return QString();
    // The process id keeps test programs running side by side apart. Each call empties the folder
    // before making it again, so call this once in a test and hold on to the path. The folder lies
    // outside the test folder, which is why the tests remove it themselves.
    const QString path = QStringLiteral("/dev/shm/varnel-transfer-%1").arg(::getpid());
    QDir(path).removeRecursively();
    return QDir().mkpath(path) ? path : QString();
}

// Limits the size of files this process may write while alive (the
// destination is "full"); writes past it fail with EFBIG instead of a signal.
class FileSizeLimit
{
public:
    // The limit holds for the whole process, not for one file or thread, so keep the object alive
    // just around the transfer under test.
    explicit FileSizeLimit(rlim_t bytes)
    {
        // Must come before the limit is set: the default action of SIGXFSZ ends the process at the
        // first write that goes too far.
        oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &old);
        // Lowers the soft limit and keeps the hard one, because a process without privileges may
        // raise its soft limit again but not its hard limit.
        struct rlimit limit = old;
        limit.rlim_cur = bytes;
        ok = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &old);
        // Goes last, after the old limit is back, so that no write can meet the small limit with
        // the default signal action in force.
        std::signal(SIGXFSZ, oldHandler);
    }
    // False when the limit could not be set. Check it before relying on the disk being "full", or
    // the transfer would just succeed.
    bool ok = false;

private:
    struct rlimit old;
    void (*oldHandler)(int) = nullptr;
};

// Answers the folder dialog with folder.
void answerFolder(const QString &folder)
{
    // Queues one answer, so call this before the command that opens the dialog. When several
    // dialogs are expected, the answers are queued in the order in which the dialogs come up.
    PromptLog::instance().answerWith([folder](const Prompts::Request &request) {
        TransferDialog *dialog = qobject_cast<TransferDialog *>(request.dialog);
        // A dialog of another type is turned down, so an unexpected question ends as a cancel and
        // the test's later checks show it.
        if (!dialog)
            return QVariant(int(QDialog::Rejected));
        dialog->setFolder(folder);
        // Goes through the dialog's own accept, with its check that the folder is there. The
        // answer is therefore the dialog's result and not a fixed Accepted.
        dialog->accept();
        return QVariant(dialog->result());
    });
}

// Answers a name clash with choice, for the rest too when all.
void answerClash(int choice, bool all)
{
    // Answers one clash dialog. A test that expects two questions has to call this twice.
    PromptLog::instance().answerWith([choice, all](const Prompts::Request &request) {
        NameClashDialog *dialog = qobject_cast<NameClashDialog *>(request.dialog);
        if (!dialog)
            return QVariant(int(QDialog::Rejected));
        // Must be set before the answer is returned, as the choice itself does not say whether it
        // holds for the remaining clashes.
        dialog->setApplyToAll(all);
        return QVariant(choice);
    });
}

// The stored rotation of one file as "name|rotation", "" without a row.
QString storedRow(const QString &folder, const QString &name)
{
    // Reads the database directly instead of asking the application, so a test sees what was
    // really stored. Joining on the folder's path tells files of one name in two folders apart.
    // The values are pasted into the SQL text, so neither may contain a single quote.
    SqlPeek peek(databasePath());
    return peek.rows(QStringLiteral("SELECT p.name, p.rotation FROM Pics p JOIN Folders f "
                                    "ON p.folderId = f.folderId WHERE f.path = '%1' "
                                    "AND p.name = '%2'")
                             .arg(folder, name));
}

// The content print kept beside a stored view, "size|hash", or empty.
QString storedPrint(const QString &folder, const QString &name)
{
    // Uses the same lookup as storedRow, on the Prints table. Comparing the result before and
    // after a transfer shows whether the print travelled unchanged.
    SqlPeek peek(databasePath());
    return peek.rows(QStringLiteral("SELECT p.size, p.hash FROM Prints p JOIN Folders f "
                                    "ON p.folderId = f.folderId WHERE f.path = '%1' "
                                    "AND p.name = '%2'")
                             .arg(folder, name));
}

// Clicks the browser's cell of name with modifiers.
void click(MainWindow &window, const QString &name, Qt::KeyboardModifiers modifiers = {})
{
    // An empty name picks the first cell, which is ".." in the folders the tests open. The cell's
    // centre is turned from scene into viewport coordinates, because the mouse events are sent to
    // the viewport.
    ThumbView *view = window.views()->view(ViewId::Browser)->asThumbView();
    for (Thumb *cell : window.browserScene()->thumbnails()) {
        if (cell->data(Thumb::PictureNameKey).toString() == name
            || (name.isEmpty() && cell == window.browserScene()->thumbnails().first())) {
            const QPoint pos = view->mapFromScene(cell->sceneBoundingRect().center());
            Input::press(view->viewport(), pos, Qt::LeftButton, modifiers);
            Input::release(view->viewport(), pos, Qt::LeftButton, modifiers);
            return;
        }
    }
    // Records the failure and leaves this helper alone; the test that called it runs on to its
    // next check.
    QFAIL(qPrintable(QStringLiteral("no cell %1").arg(name)));
}

// The title is compared as written in the menu bar, mnemonic "&" included. Null when no menu has
// it, so check the result before use.
QMenu *menuTitled(MainWindow &window, const QString &title)
{
    for (QAction *entry : window.menuBar()->actions()) {
        if (entry->menu() && entry->text() == title)
            return entry->menu();
    }
    return nullptr;
}

} // namespace

// Copy to Folder and Move to Folder: the file operations on their own (the
// checked copy, moves on one and across two file systems, every failure
// leaving both folders as they were) and the commands from the window.
class TestTransfer : public QObject
{
    Q_OBJECT

    TestFolder dir;

private slots:
    // Qt Test calls this before every data row, not just once for each test function, so rows
    // cannot see each other's files, settings or prompts.
    void init()
    {
        TestHome::reset();
        PromptLog::install();
        PromptLog::instance().clear();
        QVERIFY(dir.renew());
        FileTransfer::setVerifyHook({});
    }
    void cleanup()
    {
        // Runs after a failed check too. A hook left in place would go on damaging or holding up
        // the transfers of the tests that follow.
        FileTransfer::setVerifyHook({});
        BackgroundWrite::setHook({});
    }

    // A copy or a move gives the target the original's bytes and date, and
    // leaves no temporary file; a move takes the original away.
    void transfersTheBytes_data()
    {
        // Mode and file system are varied separately because a move can be a plain rename on one
        // file system but needs a copy and a removal between two.
        QTest::addColumn<bool>("move");
        QTest::addColumn<bool>("across");
        QTest::addColumn<QString>("name");
        const QString a = QStringLiteral("a.jpg");
        QTest::newRow("copy") << false << false << a;
        QTest::newRow("move on one file system") << true << false << a;
        QTest::newRow("copy across file systems") << false << true << a;
        QTest::newRow("move across file systems") << true << true << a;
        // 255 bytes, the most a name may have; the copy's temporary name
        // must fit too.
        const QString longest = QString(120, QChar(0xe4)) + QString(11, QLatin1Char('b'))
                                + QStringLiteral(".jpg");
        // The name comes to 120 letters of two bytes each in UTF-8, 11 of one byte and 4 for
        // ".jpg": 240 + 11 + 4 = 255.
        QTest::newRow("copy of the longest name") << false << false << longest;
        QTest::newRow("move across of the longest name") << true << true << longest;
    }
    void transfersTheBytes()
    {
        QFETCH(bool, move);
        QFETCH(bool, across);
        QFETCH(QString, name);
        const QString source = dir.filePath("from/" + name);
        QVERIFY(makeFile(source, 3 << 20)); // more than one chunk
        // A date long past, so a target that merely carries the time of its writing fails the
        // comparison below.
        const QDateTime taken(QDate(2020, 5, 6), QTime(7, 8, 9));
        {
            // ReadWrite opens the file without cutting it to nothing, and setFileTime needs it
            // open. The block closes the file before the transfer reads it.
            QFile file(source);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(taken, QFileDevice::FileModificationTime));
        }
        QString folder = dir.filePath("to");
        if (across) {
            folder = otherFileSystem(dir);
            if (folder.isEmpty())
                QSKIP("no second file system here");
        }
        QDir().mkpath(folder);
        const QString target = QDir(folder).filePath(name);
        QString error;
        // Replace is false here: the target folder is fresh, so a question of overwriting would
        // itself be an error.
        QVERIFY2(FileTransfer::transfer(source,
                                        target,
                                        move ? FileTransfer::Mode::Move : FileTransfer::Mode::Copy,
                                        false,
                                        &error),
                 qPrintable(error));
        QVERIFY(bytesOf(target) == contentsFor(name, 3 << 20));
        QCOMPARE(QFileInfo(target).lastModified(), taken);
        // One name and nothing else proves that the temporary file is gone, since namesIn lists
        // hidden files as well.
        QCOMPARE(namesIn(folder), QStringList {name});
        QCOMPARE(QFileInfo::exists(source), !move);
        if (across)
            QDir(folder).removeRecursively();
    }

    // A copy whose bytes are not the original's is never given the name,
    // and a move across file systems keeps the original then.
    void aCopyThatDiffersIsRefused_data()
    {
        QTest::addColumn<bool>("move");
        QTest::newRow("copy") << false;
        QTest::newRow("move across file systems") << true;
    }
    void aCopyThatDiffersIsRefused()
    {
        QFETCH(bool, move);
        const QString source = dir.filePath("from/a.png");
        QVERIFY(makeFile(source));
        // The move has to cross file systems so that there is a copy to check. The plain copy can
        // stay within the test folder.
        const QString folder = move ? otherFileSystem(dir) : dir.filePath("to");
        if (folder.isEmpty())
            QSKIP("no second file system here");
        QDir().mkpath(folder);
        // The hook gets the temporary file's path after the bytes are written and before they are
        // checked. Byte 1000 of "a.png" is (97 + 7000) mod 256 = 185 and becomes 'X', which is 88.
        // The size stays 3000, so comparing sizes alone would not notice.
        FileTransfer::setVerifyHook([](const QString &temporary) {
            QFile file(temporary);
            if (file.open(QIODevice::ReadWrite) && file.seek(1000))
                file.write("X");
        });
        QString error;
        QVERIFY(!FileTransfer::transfer(source,
                                        QDir(folder).filePath("a.png"),
                                        move ? FileTransfer::Mode::Move : FileTransfer::Mode::Copy,
                                        false,
                                        &error));
        QVERIFY2(error.contains(QLatin1String("differs")), qPrintable(error));
        // Neither the final name nor a temporary one may remain in the destination.
        QCOMPARE(namesIn(folder), QStringList());
        QVERIFY(bytesOf(source) == contentsFor("a.png"));
        if (move)
            QDir(folder).removeRecursively();
    }

    // What fails leaves both folders exactly as they were and says why.
    void failuresLeaveBothPlaces_data()
    {
        // The words in "failure" steer the setup in the test: "across" anywhere in it picks the
        // second file system, "full" and "source locked" are matched at its start and "replacing"
        // at its end. Keep to these words when adding a row. "says" is a piece of the expected
        // error message.
        QTest::addColumn<QString>("failure");
        QTest::addColumn<bool>("move");
        QTest::addColumn<QString>("says");
        QTest::newRow("copy into an unwritable folder") << "unwritable" << false << "written";
        // The message tells which step failed: a move on one file system fails as "moved", while a
        // move across fails as "written" when its copy cannot be finished.
        QTest::newRow("move into an unwritable folder") << "unwritable" << true << "moved";
        QTest::newRow("copy onto a full disk") << "full" << false << "written";
        QTest::newRow("move onto a full disk") << "full across" << true << "written";
        QTest::newRow("move out of an unwritable folder")
                << "source unwritable" << true << "removed";
        QTest::newRow("move of a locked file") << "source locked" << true << "cannot be moved";
        // Here the copy succeeds and removing the original fails, so the copy has to be taken back
        // for both folders to be as before.
        QTest::newRow("move of a locked file across file systems")
                << "source locked across" << true << "removed after copying";
        // The hardest case to undo: the target's old file must be back with its old bytes although
        // the new copy had been made.
        QTest::newRow("move of a locked file across, replacing")
                << "source locked across replacing" << true << "removed after copying";
        QTest::newRow("copy onto the same file") << "same file" << false << "same file";
        QTest::newRow("move onto the same file") << "same file" << true << "same file";
        QTest::newRow("copy onto a name taken") << "name taken" << false << "there already";
        QTest::newRow("move onto a name taken") << "name taken" << true << "there already";
        QTest::newRow("copy into a folder gone") << "folder gone" << false << "not there";
        QTest::newRow("source gone") << "source gone" << true << "no longer there";
    }
    void failuresLeaveBothPlaces()
    {
        QFETCH(QString, failure);
        QFETCH(bool, move);
        QFETCH(QString, says);
        const QString from = dir.filePath("from");
        QString to = dir.filePath("to");
        // "source unwritable" goes across as well, without having the word in its name, so that
        // the copy can be made and it is the removal of the original that fails.
        if (failure.contains(QLatin1String("across"))
            || failure == QLatin1String("source unwritable")) {
            to = otherFileSystem(dir);
            if (to.isEmpty())
                QSKIP("no second file system here");
        }
        const QString source = QDir(from).filePath("a.png");
        // 200000 bytes are twice the limit used for the full disk, so that copy breaks off partway
        // instead of failing at its start.
        QVERIFY(makeFile(source, 200000));
        // A bystander: it shows that a failed transfer leaves other files in the source folder
        // alone.
        QVERIFY(makeFile(QDir(from).filePath("b.png")));
        QDir().mkpath(to);
        QString target = QDir(to).filePath("a.png");
        // Held by pointers so that either obstacle can be lifted right after the transfer, and is
        // lifted as well when a check returns early.
        std::unique_ptr<Unwritable> locked;
        std::unique_ptr<FileSizeLimit> full;
        bool replace = false;
        if (failure == QLatin1String("unwritable")) {
            locked = std::make_unique<Unwritable>(to);
        } else if (failure == QLatin1String("source unwritable")) {
            locked = std::make_unique<Unwritable>(from);
        } else if (failure.startsWith(QLatin1String("full"))) {
            full = std::make_unique<FileSizeLimit>(100000);
            QVERIFY(full->ok);
        } else if (failure.startsWith(QLatin1String("source locked"))) {
            locked = std::make_unique<Unwritable>(source);
            if (failure.endsWith(QLatin1String("replacing"))) {
                QVERIFY(writeBytes(target, "already there"));
                replace = true;
            }
        } else if (failure == QLatin1String("same file")) {
            // A hard link gives one file two names. The paths differ, so only a look at the file
            // itself can tell that source and target are the same; replacing it could destroy the
            // only contents.
            QVERIFY(::link(QFile::encodeName(source).constData(),
                           QFile::encodeName(target).constData())
                    == 0);
            // Set so that the refusal cannot come from the name being taken, which would give
            // another message.
            replace = true;
        } else if (failure == QLatin1String("name taken")) {
            QVERIFY(writeBytes(target, "already there"));
        } else if (failure == QLatin1String("folder gone")) {
            // The folder "gone" is not created, so the target has no parent folder.
            target = QDir(to).filePath("gone/a.png");
        } else if (failure == QLatin1String("source gone")) {
            // The target gets a name of its own, and the source is removed before the listings
            // below are taken, so "from" is expected to hold just b.png.
            target = QDir(to).filePath("c.png");
            QFile::remove(source);
        }
        // Checked after the setup, since some systems or users cannot be locked out. No lock at
        // all is fine: the other failures do not use one.
        if (locked && !locked->isActive())
            QSKIP("cannot make a folder unwritable here");
        // Taken after the obstacle is in place, so what the setup itself created or removed does
        // not count as a change.
        const QStringList fromBefore = namesIn(from);
        const QStringList toBefore = namesIn(to);
        const QByteArray targetBefore = bytesOf(target);

        QString error;
        const bool done
                = FileTransfer::transfer(source,
                                         target,
                                         move ? FileTransfer::Mode::Move : FileTransfer::Mode::Copy,
                                         replace,
                                         &error);
        // Both obstacles go before the first check, because a check that fails returns at once.
        // The limit would otherwise also hold for other files the process writes, and a locked
        // folder would stand in the way of removing it.
        full.reset();
        locked.reset();
        QVERIFY(!done);
        QVERIFY2(error.contains(says), qPrintable(error));
        QCOMPARE(namesIn(from), fromBefore);
        QCOMPARE(namesIn(to), toBefore);
        QVERIFY(bytesOf(target) == targetBefore);
        // In every other row the original must still be there, byte for byte.
        if (failure != QLatin1String("source gone"))
            QVERIFY(bytesOf(source) == contentsFor("a.png", 200000));
        // The test folder is known not to be on /dev/shm when the second folder is used, so this
        // prefix marks just the folder that needs removing here.
        if (to.startsWith(QLatin1String("/dev/shm/")))
            QDir(to).removeRecursively();
    }

    // Replacing across file systems: the old file goes only when the new one
    // is in place; a copy that fails its check puts nothing in its way.
    void replaceAcrossKeepsTheOldOnFailure()
    {
        const QString to = otherFileSystem(dir);
        if (to.isEmpty())
            QSKIP("no second file system here");
        const QString source = dir.filePath("from/a.png");
        QVERIFY(makeFile(source));
        const QString target = QDir(to).filePath("a.png");
        QVERIFY(writeBytes(target, "the old one"));
        // Overwrites the first byte, 'a', with 'X', so the check fails at a moment when the
        // target's name is still held by the old file.
        FileTransfer::setVerifyHook([](const QString &temporary) {
            QFile file(temporary);
            if (file.open(QIODevice::ReadWrite))
                file.write("X");
        });
        QString error;
        QVERIFY(!FileTransfer::transfer(source, target, FileTransfer::Mode::Move, true, &error));
        QCOMPARE(bytesOf(target), QByteArray("the old one"));
        // The old file alone: no temporary copy, and no old file set aside under another name.
        QCOMPARE(namesIn(to), QStringList {"a.png"});
        QVERIFY(QFileInfo::exists(source));

        // The same call with the same arguments now succeeds, which shows that the failed check
        // was the one thing that stopped it and that the failure left nothing in the way.
        FileTransfer::setVerifyHook({});
        QVERIFY2(FileTransfer::transfer(source, target, FileTransfer::Mode::Move, true, &error),
                 qPrintable(error));
        QVERIFY(bytesOf(target) == contentsFor("a.png"));
        QCOMPARE(namesIn(to), QStringList {"a.png"});
        QVERIFY(!QFileInfo::exists(source));
        QDir(to).removeRecursively();
    }

    void freeNames_data()
    {
        // "there" are names on disk; "taken" are names already promised to other files of the same
        // batch but not written yet. The numbers start at 2 and go before the first dot, except
        // that a leading dot does not begin a suffix: "p.tar.gz" gives "p (2).tar.gz", but ".x"
        // gives ".x (2)".
        QTest::addColumn<QStringList>("there");
        QTest::addColumn<QStringList>("taken");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("free");
        QTest::newRow("first free") << QStringList {"a.png"} << QStringList() << "a.png"
                                    << "a (2).png";
        QTest::newRow("past those there")
                << QStringList {"a.png", "a (2).png", "a (3).png"} << QStringList() << "a.png"
                << "a (4).png";
        QTest::newRow("past those planned")
                << QStringList {"a.png"} << QStringList {"a (2).png"} << "a.png"
                << "a (3).png";
        QTest::newRow("double suffix kept")
                << QStringList {"p.tar.gz"} << QStringList() << "p.tar.gz"
                << "p (2).tar.gz";
        QTest::newRow("hidden file") << QStringList {".x"} << QStringList() << ".x"
                                     << ".x (2)";
        QTest::newRow("no suffix") << QStringList {"raw"} << QStringList() << "raw"
                                   << "raw (2)";
        // 251 + 4 = 255 bytes, so there is no room for " (2)". Four letters have to go: 247 + 4 +
        // 4 = 255.
        const QString longest = QString(251, QLatin1Char('a')) + QStringLiteral(".jpg");
        QTest::newRow("the longest name") << QStringList {longest} << QStringList() << longest
                                          << QString(247, QLatin1Char('a')) + " (2).jpg";
        // Adding the 4 bytes of " (2)" to 254 gives 258. Dropping one letter of two bytes leaves
        // 256, still too long; dropping two leaves 254, hence 123 letters. Counting characters
        // instead of bytes would miss this.
        const QString longestWide = QString(125, QChar(0xe4)) + QStringLiteral(".jpg"); // 254 bytes
        QTest::newRow("the longest name, two bytes a letter")
                << QStringList {longestWide} << QStringList() << longestWide
                << QString(123, QChar(0xe4)) + " (2).jpg";
    }
    void freeNames()
    {
        QFETCH(QStringList, there);
        QFETCH(QStringList, taken);
        QFETCH(QString, name);
        QFETCH(QString, free);
        // Just the names in "there" become files. Those in "taken" are handed to freeName and can
        // be known to it in no other way.
        for (const QString &file : there)
            QVERIFY(writeBytes(dir.filePath(file), "x"));
        QCOMPARE(FileTransfer::freeName(dir.path(), name, taken), free);
    }

    // The two commands: keys no other command has, their menus, and on
    // only for pictures.
    void commandsInTheCatalogue()
    {
        QVERIFY(writePictures(dir.filePath("pics"), {"a.png", "b.png"}));
        QDir().mkpath(dir.filePath("pics/sub"));
        MainWindow window;
        QVERIFY(start(window));
        QAction *copy = action("Copy to Folder...");
        QAction *move = action("Move to Folder...");
        QVERIFY(copy && move);
        QCOMPARE(copy->shortcut(), QKeySequence(Qt::Key_F8));
        QCOMPARE(move->shortcut(), QKeySequence(Qt::Key_F7));
        QMenu *edit = menuTitled(window, QStringLiteral("&Edit"));
        QVERIFY(edit && edit->actions().contains(copy) && edit->actions().contains(move));
        for (int kind : {ActionFactory::imageMenuKind, ActionFactory::browserMenuKind}) {
            QMenu *context = ActionFactory::contextMenu(kind);
            QVERIFY(context && context->actions().contains(copy)
                    && context->actions().contains(move));
        }
        window.openFile(dir.filePath("pics/a.png"));
        QVERIFY(copy->isEnabled() && move->isEnabled());
        {
            // The keys reach the commands, which ask for the folder first.
            Fired fired(window);
            pressKey(&window, QKeySequence(Qt::Key_F8));
            pressKey(&window, QKeySequence(Qt::Key_F7));
            // No answer is queued, so both folder dialogs end without a destination and the
            // pictures must still be in place.
            QCOMPARE(fired.seen, (QStringList {"Copy to Folder...", "Move to Folder..."}));
            QCOMPARE(PromptLog::instance().count(Prompts::Dialog), 2);
            QCOMPARE(namesIn(dir.filePath("pics")), (QStringList {"a.png", "b.png"}));
        }
        window.openFolder(dir.filePath("pics"));
        // From here on the selection decides: ".." is not a picture, so with it alone both
        // commands are off.
        click(window, QString()); // ".."
        QVERIFY(!copy->isEnabled() && !move->isEnabled());
        click(window, QStringLiteral("b.png"));
        QVERIFY(copy->isEnabled() && move->isEnabled());
        click(window, QStringLiteral("a.png"), Qt::ControlModifier);
        QVERIFY(copy->isEnabled() && move->isEnabled());
        // A single entry that is no picture switches the command off, even with two pictures
        // selected beside it.
        click(window, QString(), Qt::ControlModifier); // ".." as well
        QVERIFY(!copy->isEnabled());
    }

    // From the Image View: a copy takes the picture's view with it; a move
    // takes the file, its row and its place in the recent files, and the
    // view steps on as after Delete. The destination is offered again.
    void fromTheImageView_data()
    {
        QTest::addColumn<bool>("move");
        QTest::newRow("copy") << false;
        QTest::newRow("move") << true;
    }
    void fromTheImageView()
    {
        QFETCH(bool, move);
        const QString from = dir.filePath("pics");
        const QString to = dir.filePath("dest");
        QVERIFY(writePictures(from, {"a.png", "b.png", "c.png"}));
        QDir().mkpath(to);
        MainWindow window;
        QVERIFY(start(window));
        window.openFile(QDir(from).filePath("b.png"));
        // Gives the picture a view that differs from the default. The commit writes it to the
        // database, where the stored rows are read from.
        action("Rotate Right")->trigger();
        FolderList::commitCurrent();
        // Has to be read before the command runs, since a move takes the source's row away.
        const QString print = storedPrint(from, "b.png");
        // Queued before the trigger, because the command asks for its folder while trigger() is
        // still running.
        answerFolder(to);
        QAction *command = action(move ? "Move to Folder..." : "Copy to Folder...");
        command->trigger();

        QCOMPARE(PromptLog::instance().count(Prompts::Dialog), 1);
        QVERIFY(QFileInfo::exists(QDir(to).filePath("b.png")));
        QCOMPARE(QFileInfo::exists(QDir(from).filePath("b.png")), !move);
        // The new row carries the rotation of 90 degrees whether the file was copied or moved;
        // just the move clears the old row.
        QCOMPARE(storedRow(to, "b.png"), QStringLiteral("b.png|90"));
        QCOMPARE(storedRow(from, "b.png"), move ? QString() : QStringLiteral("b.png|90"));
        // The content print goes with the view, so the file keeps it when
        // another program moves it on.
        QVERIFY(!storedPrint(to, "b.png").isEmpty());
        QCOMPARE(storedPrint(to, "b.png"), print);
        QCOMPARE(storedPrint(from, "b.png"), move ? QString() : print);
        // After the move the view goes on to the next picture, c.png. After a copy it stays on
        // b.png.
        QCOMPARE(shownName(window), move ? QStringLiteral("c.png") : QStringLiteral("b.png"));
        FolderList *listing = window.imageScene()->listing();
        QVERIFY(listing);
        QCOMPARE(listing->nameIndex.contains(QStringLiteral("b.png")), !move);
        listing->release();
        QCOMPARE(TransferDialog::rememberedFolders(), QStringList {to});
        if (move)
            QVERIFY(Keys::RecentFileList.read().contains(QDir(to).filePath("b.png")));

        // The moved or copied picture opened from its new place shows its view.
        window.openFile(QDir(to).filePath("b.png"));
        // Opened by its new path, the picture must turn up rotated, so the row is not just stored
        // but found and used.
        QCOMPARE(shownState(window)->rotation, 90.0);
    }

    // A name the destination has is asked about, once for all when asked
    // so, and never overwritten without a Replace.
    void nameClashes_data()
    {
        // "destination" and "left" are the names expected in the two folders afterwards, and
        // "asked" is the number of clash dialogs. The test selects a.png to c.png, of which a.png
        // and b.png clash; d.png is not selected and has to stay in every row.
        QTest::addColumn<int>("choice");
        QTest::addColumn<bool>("all");
        QTest::addColumn<QStringList>("destination");
        QTest::addColumn<QStringList>("left");
        QTest::addColumn<int>("asked");
        const QStringList none;
        QTest::newRow("replace all")
                << int(NameClashDialog::Replace) << true << QStringList {"a.png", "b.png", "c.png"}
                << QStringList {"d.png"} << 1;
        // c.png does not clash, so it keeps its name; just a.png and b.png arrive under numbered
        // names. A space sorts before a dot, which puts "a (2).png" ahead of "a.png".
        QTest::newRow("keep both for all")
                << int(NameClashDialog::KeepBoth) << true
                << QStringList {"a (2).png", "a.png", "b (2).png", "b.png", "c.png"}
                << QStringList {"d.png"} << 1;
        // Without "for all" the question comes once for each of the two clashes, and c.png is
        // still moved.
        QTest::newRow("skip each")
                << int(NameClashDialog::Skip) << false << QStringList {"a.png", "b.png", "c.png"}
                << QStringList {"a.png", "b.png", "d.png"} << 2;
        // Cancel at the first clash, a.png, ends the whole command: c.png stays too, although its
        // name is free.
        QTest::newRow("cancel") << int(NameClashDialog::Cancel) << false
                                << QStringList {"a.png", "b.png"}
                                << QStringList {"a.png", "b.png", "c.png", "d.png"} << 1;
    }
    void nameClashes()
    {
        QFETCH(int, choice);
        QFETCH(bool, all);
        QFETCH(QStringList, destination);
        QFETCH(QStringList, left);
        QFETCH(int, asked);
        const QString from = dir.filePath("pics");
        const QString to = dir.filePath("dest");
        QVERIFY(writePictures(from, {"a.png", "b.png", "c.png", "d.png"}));
        // These hold the pattern of contentsFor and not a picture, so the bytes tell later which
        // of two files called a.png is there.
        QVERIFY(makeFile(QDir(to).filePath("a.png")));
        QVERIFY(makeFile(QDir(to).filePath("b.png")));
        MainWindow window;
        QVERIFY(start(window));
        window.openFolder(from);
        click(window, QStringLiteral("a.png"));
        // Shift extends the selection from a.png over b.png to c.png.
        click(window, QStringLiteral("c.png"), Qt::ShiftModifier);
        // The folder answer is queued first, then one answer for each clash expected, in the order
        // the dialogs appear.
        answerFolder(to);
        for (int i = 0; i < asked; ++i)
            answerClash(choice, all);
        action("Move to Folder...")->trigger();

        // One folder dialog plus the clash dialogs; a question too many or too few shows here even
        // when the files end up right.
        QCOMPARE(PromptLog::instance().count(Prompts::Dialog), 1 + asked);
        QCOMPARE(namesIn(to), destination);
        QCOMPARE(namesIn(from), left);
        // A file kept is the one that was there; one replaced is the picture.
        const bool replaced = choice == NameClashDialog::Replace;
        QCOMPARE(bytesOf(QDir(to).filePath("a.png")) == contentsFor("a.png"), !replaced);
        // The first entry, "..", is cut off. The rest shows that the browser dropped the moved
        // files without being opened again.
        QCOMPARE(browserNames(window).mid(1), left);
    }

    // Return in the clash dialog keeps both, never replaces; Escape stops.
    void returnKeepsBoth_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("choice");
        QTest::newRow("Return") << int(Qt::Key_Return) << int(NameClashDialog::KeepBoth);
        QTest::newRow("Escape") << int(Qt::Key_Escape) << int(NameClashDialog::Cancel);
    }
    void returnKeepsBoth()
    {
        QFETCH(int, key);
        QFETCH(int, choice);
        // Shown without a nested event loop, so the test itself can look at the focus and send the
        // key.
        NameClashDialog dialog(QStringLiteral("a.png"), dir.path(), true, nullptr);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // Keep Both has the focus from the start, whatever the window system
        // gives the first button.
        auto *focused = qobject_cast<QPushButton *>(dialog.focusWidget());
        QVERIFY(focused);
        QCOMPARE(focused->text(), QStringLiteral("&Keep Both"));
        dialog.activateWindow();
        // The window system may not make the dialog active, and then the application has no focus
        // widget. The key goes to the dialog itself in that case.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget()
                                                    : static_cast<QWidget *>(&dialog),
                        Qt::Key(key));
        QTRY_VERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), choice);
    }

    // Into the folder it is in: refused with a message, nothing changes.
    void ownFolderIsRefused()
    {
        const QString from = dir.filePath("pics");
        QVERIFY(writePictures(from, {"a.png", "b.png"}));
        MainWindow window;
        QVERIFY(start(window));
        window.openFile(QDir(from).filePath("a.png"));
        // Spelled differently from the folder's own path, so comparing the two as plain text would
        // not find them equal.
        answerFolder(from + QStringLiteral("/./"));
        action("Move to Folder...")->trigger();
        QCOMPARE(PromptLog::instance().count(Prompts::Warning), 1);
        QVERIFY2(PromptLog::instance().last().text.contains(QLatin1String("a.png")),
                 qPrintable(PromptLog::instance().last().text));
        QCOMPARE(namesIn(from), (QStringList {"a.png", "b.png"}));
        QCOMPARE(shownName(window), QStringLiteral("a.png"));
    }

    // A copy into a folder already listed is in that listing at once.
    void copyJoinsAListedFolder()
    {
        const QString from = dir.filePath("pics");
        const QString to = dir.filePath("dest");
        QVERIFY(writePictures(from, {"a.png"}));
        QVERIFY(writePictures(to, {"z.png"}));
        MainWindow window;
        QVERIFY(start(window));
        // Opening the destination first creates its listing. Opening a file elsewhere afterwards
        // makes the copy go into a folder that is listed but not on show.
        window.openFolder(to);
        window.openFile(QDir(from).filePath("a.png"));
        answerFolder(to);
        action("Copy to Folder...")->trigger();
        // Looked up by the canonical spelling and checked before the folder is opened again, so
        // the name must have been added by the copy and not by a fresh read.
        FolderList *listing = FolderList::listingOf(PathSpelling::canonical(to));
        QVERIFY(listing);
        QVERIFY(listing->nameIndex.contains(QStringLiteral("a.png")));
        action("Browser View")->trigger();
        window.openFolder(to);
        QCOMPARE(browserNames(window).mid(1), (QStringList {"a.png", "z.png"}));
    }

    // A failure in the window is one message naming what failed; the
    // picture stays where it was and on show.
    void failureIsShown()
    {
        const QString from = dir.filePath("pics");
        const QString to = dir.filePath("dest");
        QVERIFY(writePictures(from, {"a.png", "b.png"}));
        QDir().mkpath(to);
        // Locked before the command and released before the listing is checked, so the failure
        // comes from the transfer alone.
        Unwritable locked(to);
        if (!locked.isActive())
            QSKIP("cannot make a folder unwritable here");
        MainWindow window;
        QVERIFY(start(window));
        window.openFile(QDir(from).filePath("a.png"));
        answerFolder(to);
        action("Copy to Folder...")->trigger();
        QCOMPARE(PromptLog::instance().count(Prompts::Warning), 1);
        QVERIFY2(PromptLog::instance().last().text.contains(QLatin1String("a.png")),
                 qPrintable(PromptLog::instance().last().text));
        locked.release();
        QCOMPARE(namesIn(to), QStringList());
        QCOMPARE(shownName(window), QStringLiteral("a.png"));
    }

    // The files go on the writing thread: while they do, the window runs, a
    // progress dialog counts them, and its Cancel stops before the next file.
    void progressAndCancel()
    {
        const QString from = dir.filePath("pics");
        const QString to = dir.filePath("dest");
        QVERIFY(writePictures(from, {"a.png", "b.png", "c.png", "d.png", "e.png"}));
        QDir().mkpath(to);
        MainWindow window;
        QVERIFY(start(window));
        window.openFolder(from);
        click(window, QStringLiteral("a.png"));
        click(window, QStringLiteral("e.png"), Qt::ShiftModifier);

        std::mutex lock;
        std::condition_variable wake;
        bool released = false;
        // Holds the writing thread until the poll below has seen the progress dialog; otherwise
        // five small files could be done before it appears. The condition is tested under the
        // lock, so a release that comes first is not missed, and once released, later calls pass
        // straight through. After ten seconds the wait gives up, so a missing dialog fails the
        // test instead of hanging it.
        BackgroundWrite::setHook([&](const QString &) {
            std::unique_lock<std::mutex> hold(lock);
            wake.wait_for(hold, std::chrono::seconds(10), [&] { return released; });
        });
        QString label;
        int maximum = 0;
        QTimer poll;
        poll.setInterval(20);
        // Runs in the window's thread while the command is still busy, which in itself shows that
        // events are handled during the move.
        connect(&poll, &QTimer::timeout, this, [&] {
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                auto *progress = qobject_cast<QProgressDialog *>(widget);
                if (!progress || !progress->isVisible())
                    continue;
                label = progress->labelText();
                maximum = progress->maximum();
                QPushButton *cancel = progress->findChild<QPushButton *>();
                // Cancel comes before the release, so the writing thread finds the request as soon
                // as it goes on and no file is moved.
                if (cancel)
                    cancel->click();
                {
                    // Changed under the same mutex the waiting thread tests it with, so the
                    // wake-up cannot fall between its test and its wait.
                    std::lock_guard<std::mutex> hold(lock);
                    released = true;
                }
                wake.notify_all();
                poll.stop();
            }
        });
        // Must be running before the trigger, which comes back when the move has ended.
        poll.start();
        answerFolder(to);
        action("Move to Folder...")->trigger();
        // The hook refers to local variables of this test, so it has to go before they do.
        BackgroundWrite::setHook({});

        QCOMPARE(label, QStringLiteral("Moving files (5)..."));
        QCOMPARE(maximum, 5);
        // Cancelled before the first file: none arrived, all five are still in the source, and
        // stopping on request is not reported as a failure.
        QCOMPARE(namesIn(to), QStringList());
        QCOMPARE(namesIn(from).size(), 5);
        QCOMPARE(PromptLog::instance().count(Prompts::Warning), 0);
        // Five pictures and the ".." entry.
        QCOMPARE(browserNames(window).size(), 6);
    }

    // The dialog offers the last destinations, most recent first, and
    // drops those gone; a folder that is not there is not accepted.
    void rememberedDestinations()
    {
        const QStringList folders {dir.filePath("one"), dir.filePath("two"), dir.filePath("three")};
        for (const QString &folder : folders)
            QDir().mkpath(folder);
        for (const QString &folder : folders)
            TransferDialog::remember(folder);
        // Remembered as one, two, three, so they are offered as three, two, one.
        QCOMPARE(TransferDialog::rememberedFolders(),
                 (QStringList {folders.at(2), folders.at(1), folders.at(0)}));
        // Remembering a folder again moves it to the front instead of listing it twice. With "two"
        // deleted, what is left is one, three.
        TransferDialog::remember(folders.at(0));
        QDir(folders.at(1)).removeRecursively();
        QCOMPARE(TransferDialog::rememberedFolders(), (QStringList {folders.at(0), folders.at(2)}));

        TransferDialog dialog(QStringLiteral("Copy to Folder"), 1);
        QComboBox *choice = dialog.findChild<QComboBox *>(QStringLiteral("destination"));
        QVERIFY(choice);
        QCOMPARE(choice->count(), 2);
        // The most recent destination is already chosen when the dialog opens.
        QCOMPARE(dialog.folder(), folders.at(0));
        dialog.setFolder(dir.filePath("missing"));
        dialog.accept();
        // Rejected is also the result a dialog starts with, so the refused accept() has left it
        // unchanged. The one warning shows that the user is told why.
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(PromptLog::instance().count(Prompts::Warning), 1);
        // Gives twenty different paths, such as "one0", "two1" and "three2". None of them exists,
        // so the list is read from the setting itself: rememberedFolders() would drop them all and
        // hide whether the limit holds.
        for (int i = 0; i < 20; ++i)
            TransferDialog::remember(folders.at(i % 3) + QString::number(i));
        QCOMPARE(Keys::TransferFolders.read().size(), TransferDialog::rememberedLimit);
    }

    // A folder whose name ends with a space is the folder chosen,
    // not the one without the spaces beside it; stray spaces typed around a
    // folder's name are dropped.
    void folderNamesWithSpaces_data()
    {
        // Both "x" and "x " exist. Text that names a folder exactly is taken as it stands; "x  ",
        // with two spaces, names none, so its spaces are dropped and "x" is meant, not "x ".
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("chosen");
        QTest::newRow("ends with a space") << "x "
                                           << "x ";
        QTest::newRow("stray spaces") << "x  "
                                      << "x";
    }
    void folderNamesWithSpaces()
    {
        QFETCH(QString, typed);
        QFETCH(QString, chosen);
        for (const char *name : {"x", "x "})
            QVERIFY(QDir().mkpath(dir.filePath(name)));
        TransferDialog dialog(QStringLiteral("Copy to Folder"), 1);
        dialog.setFolder(dir.path() + QLatin1Char('/') + typed);
        dialog.accept();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.folder(), dir.filePath(chosen));
        // What is remembered is the folder chosen, not the text typed, so the next offer leads to
        // the same place.
        QCOMPARE(TransferDialog::rememberedFolders().value(0), dir.filePath(chosen));
    }
};

// The moc output has to be included in this source file, because the class with Q_OBJECT is
// declared here and not in a header.
VARNEL_TEST_MAIN(TestTransfer)
#include "tst_transfer.moc"
