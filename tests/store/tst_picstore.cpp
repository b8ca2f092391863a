/*
 * Runs a picture-view store through its public calls and checks the outcome from two sides: in the
 * PicState records it hands back, and in the SQLite file itself, read through a second connection
 * (Peek). The usual path is that loadFolder turns a folder path into an id and a map of records,
 * commit writes changed records under that id, and a new listing or a restart shows what was kept.
 * The store instance, the prompt log and the DatabasePath setting are shared by the whole process,
 * so the tests depend on init() to start afresh. The executable also runs as its own child
 * process, so that several stores can race for one new file.
 */
#include "testmain.h"

#include "base/settingskeys.h"
#include "imageview/picstate.h"
#include "promptlog.h"
#include "sqlpeek.h"
#include "store/picstore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QThreadPool>

#include <cstdio>
#include <memory>

// Folder paths given to the store ("/x/a") are only keys of table Folders;
// the store never looks at them on disk.

namespace {

// Tests look for this text at the start of the message and also ask for something after it, so a
// message without the underlying error fails.
const QString openPrefix = QStringLiteral("Database could not be opened - error:\n");
const QString commitPrefix
        = QStringLiteral("Changes could not be committed to database - error:\n");

// The exact texts of the two tables, as SQLite keeps them in sqlite_master.
const char schemaPics[]
        = "CREATE TABLE Pics (folderId INTEGER, name TEXT, centerx REAL, centery REAL, "
          "zoomx REAL, zoomy REAL, rotation REAL, cropx REAL, cropy REAL, cropw REAL, "
          "croph REAL, flip INTEGER, bars INTEGER, flags INTEGER, "
          "UNIQUE(folderId, name) ON CONFLICT REPLACE)";
// An INTEGER PRIMARY KEY is SQLite's rowid, so two folders cannot share an id and a second insert
// of the same id fails. In Pics, folderId is a plain column without a foreign key, so picture rows
// can outlive their folder's row; the folderIds rows make use of that.
const char schemaFolders[]
        = "CREATE TABLE Folders (folderId INTEGER PRIMARY KEY, path TEXT, flags INTEGER)";
// The content prints beside the views, in a table of their own.
const char schemaPrints[] = "CREATE TABLE Prints (folderId INTEGER, name TEXT, size INTEGER, "
                            "hash INTEGER, UNIQUE(folderId, name) ON CONFLICT REPLACE)";

using Peek = SqlPeek;

// Records made by a test, each holding the one reference it was created with.
struct Records
{
    QList<PicState *> list;

    // Drops the creation reference instead of deleting, because records are reference counted.
    ~Records()
    {
        // qAsConst keeps the range-for from detaching the implicitly shared list; the other loops
        // of this kind use it for the same reason.
        for (PicState *record : qAsConst(list))
            record->release();
    }
    // The pointer returned is borrowed and stays usable only as long as this holder lives. Callers
    // change the record through it and then pass the whole list to commit.
    PicState *add(const QString &name)
    {
        list.append(new PicState(name, false));
        return list.last();
    }
};

// The map loadFolder fills; it holds one reference on each record.
struct Loaded
{
    QHash<QString, PicState *> map;

    ~Loaded() { clear(); }
    // The references are released first, since clearing the hash drops only the pointers. The map
    // is empty afterwards, so a test may call this early and the destructor then releases nothing
    // twice.
    void clear()
    {
        for (PicState *record : qAsConst(map))
            record->release();
        map.clear();
    }
    // Copies the pointers without taking references, so the list must not be used after clear() or
    // after the holder is gone.
    QList<PicState *> values() const { return map.values(); }
};

// Shorthand for queries written as plain literals. The result is one string with '|' between
// columns and "; " between rows, for example "1|/y/theirs; 2|/y/more".
QString peek(Peek &peek, const char *sql)
{
    return peek.rows(QString::fromLatin1(sql));
}

// Gives an empty string when nothing was shown. The race test depends on that, because text after
// the folder id makes a child's line fail its pattern.
QString promptTexts()
{
    QStringList texts;
    // Title and text go in through one arg() call, so a sequence such as %3 inside a title is not
    // taken for a place marker when the text is filled in.
    for (const PromptLog::Entry &entry : PromptLog::instance().entries())
        texts.append(QStringLiteral("[%1] %2: %3").arg(entry.kind).arg(entry.title, entry.text));
    return texts.join(QLatin1String("; "));
}

// A file that cannot be opened gives the same empty result as an empty file, so a caller comparing
// contents must first make sure that the file can be read.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// WriteOnly truncates, so the file ends up holding exactly these bytes and nothing of a longer
// earlier version. A short write counts as failure.
bool saveBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A record whose every field differs from a new entry's.
void setView(PicState *record, double rotation)
{
    // renamePicture reads this crop back under the new name, to show that the whole row moved and
    // not just its rotation.
    record->recordView(QPointF(10.5, -4.25), QRectF(1, 2, 30, 40));
    record->recordZoom(QPointF(0.5, 0.75), 3, 0);
    // With true the angle is absolute, so the tests find exactly this rotation in the row whatever
    // the record held before.
    record->setRotation(rotation, true);
}

// The parent passes this as the first argument and the folder as the second, which is why
// raceChild reads the folder from argv[2].
const char raceChildOption[] = "--race-child";

// Child process: says it is ready, waits for a line on its input, then lists
// the folder argv[2] as a viewer starting on it does (opening the store of
// "DatabasePath" on the way) and prints the folder's id and every message
// shown.
int raceChild(int argc, char *argv[])
{
    if (argc < 3)
        return 2;
    std::printf("ready\n");
    // Output to a pipe is normally held back until a buffer fills. Without the flush, "ready"
    // would stay in this process while it waits for input, and the parent would run into its time
    // limit.
    std::fflush(stdout);
    char line[16];
    // fgets gives null when the parent closes the pipe or dies, so the child then ends instead of
    // waiting for ever. The line's text does not matter, only its arrival.
    if (!std::fgets(line, sizeof line, stdin))
        return 3;
    QHash<QString, PicState *> records;
    int folderId = 0;
    const bool listed
            = PicStore::instance().loadFolder(QString::fromLocal8Bit(argv[2]), records, folderId);
    for (PicState *record : qAsConst(records))
        record->release();
    // Without messages the line is "listed 3" plus a blank, which the parent trims. A message
    // comes after that blank and so spoils the parent's pattern, which allows nothing behind the
    // number.
    std::printf("%s %d%s\n",
                listed ? "listed" : "failed",
                folderId,
                qPrintable(promptTexts().prepend(QLatin1Char(' '))));
    PicStore::instance().close();
    return 0;
}
} // namespace

// The tests take for granted that they begin with a closed store, an empty prompt log and no
// database path. A test that needs a certain file writes DatabasePath before its first call to the
// store, because the file is opened on first use.
class TestPicStore : public QObject
{
    Q_OBJECT

    QString databasePath() const { return Keys::DatabasePath.read(); }

    // Lists folderPath as the folder listing does, opening the store on first use.
    bool listFolder(const QString &folderPath, Loaded &loaded, int &folderId)
    {
        // Listing also writes: a path the store does not know yet gets its row in Folders here,
        // even if no picture is ever stored under it. folderIds finds "1|/x/a|0" right after such
        // a listing.
        return PicStore::instance().loadFolder(folderPath, loaded.map, folderId);
    }

    // Stores one record per name under folderPath, each turned by rotation.
    bool storeNames(const QString &folderPath,
                    const QStringList &names,
                    double rotation,
                    int &folderId)
    {
        // The listing comes first because it yields the folder's id; commit is given only that id
        // and not the path.
        Loaded loaded;
        if (!PicStore::instance().loadFolder(folderPath, loaded.map, folderId))
            return false;
        // These are new records and not the loaded ones, so they are written by inserts. The ON
        // CONFLICT REPLACE of Pics lets an insert succeed even where the name already has a row.
        Records records;
        for (const QString &name : names)
            setView(records.add(name), rotation);
        return PicStore::instance().commit(records.list, folderId);
    }

    // A store file at path, written by the store and then closed, whose
    // folder holds 400 pictures (several pages of rows).
    bool storeManyPictures(const QString &path)
    {
        // Must come before the first call to the store, which opens whatever file this setting
        // names at that moment.
        Keys::DatabasePath.write(path);
        QStringList names;
        for (int i = 0; i < 400; ++i)
            names.append(QStringLiteral("picture %1.jpg").arg(i));
        int folderId = 0;
        const bool stored = storeNames(QStringLiteral("/x/a"), names, 90, folderId);
        // An open store answers a further open() at once, so it has to be closed here. Otherwise
        // the caller's next open() would not look at the file as it has been altered in the
        // meantime.
        PicStore::resetInstance();
        return stored;
    }

    // Closes the store and opens it again on the same file, as a new run would.
    bool restart()
    {
        // DatabasePath is left as it is, so the new instance opens the same file but has to learn
        // everything, including the next free folder id, from what is stored there.
        PicStore::resetInstance();
        return PicStore::instance().open();
    }

private slots:
    // Qt Test runs this before every test function and again for each data row, so folder ids
    // start at 1 and prompt counts at 0 in each of them.
    void init() { TestHome::reset(); }
    // init() runs only before a test, so the state left by the last one is cleared here.
    void cleanupTestCase() { TestHome::reset(); }

    // Viewers started together on a new store (a file manager opening two
    // pictures on a new account) all make its tables at the same moment:
    // each lists its folder without a message, every folder gets its own id
    // and the tables are those of one store.
    void viewersStartedTogetherShareANewStore_data()
    {
        QTest::addColumn<int>("viewers");
        QTest::addColumn<int>("trials");
        // A race shows only by chance, so each row repeats it on a new file per trial: 12 trials
        // of 2 viewers start 24 processes, 8 trials of 4 start 32.
        QTest::newRow("two viewers") << 2 << 12;
        QTest::newRow("four viewers") << 4 << 8;
    }
    void viewersStartedTogetherShareANewStore()
    {
        QFETCH(int, viewers);
        QFETCH(int, trials);
        QTemporaryDir files;
        for (int trial = 0; trial < trials; ++trial) {
            const QString path = files.filePath(QStringLiteral("race%1.db").arg(trial));
            // The children are separate processes and learn the path only from the stored setting,
            // so it has to be written before they start.
            Keys::DatabasePath.write(path);
            // QProcess cannot be copied, hence the pointers. When a check below returns early,
            // their destructors end the children that are still running.
            std::vector<std::unique_ptr<QProcess>> children;
            for (int i = 0; i < viewers; ++i) {
                children.emplace_back(new QProcess);
                // Each child lists a folder of its own, so a correct store has to hand out as many
                // different ids as there are viewers.
                children.back()->start(QCoreApplication::applicationFilePath(),
                                       {QString::fromLatin1(raceChildOption),
                                        QStringLiteral("/race/folder%1").arg(i)});
            }
            // All of them ready, then all let go at once.
            for (const auto &child : children) {
                QVERIFY(child->waitForStarted(10000));
                // Output can arrive in pieces, so this waits until a whole line is there and not
                // just for the first bytes.
                while (!child->canReadLine())
                    QVERIFY(child->waitForReadyRead(10000));
                // Reading the line also takes it out of the buffer, which leaves only the result
                // line for readAllStandardOutput() later.
                QCOMPARE(child->readLine(), QByteArray("ready\n"));
            }
            for (const auto &child : children)
                child->write("go\n");
            // A loop of its own, because waiting after each write would let the first child run
            // ahead and lose the overlap that the test is after.
            for (const auto &child : children)
                QVERIFY(child->waitForBytesWritten(10000));
            QStringList seen;
            for (const auto &child : children) {
                QVERIFY(child->waitForFinished(30000));
                seen << QString::fromLocal8Bit(child->readAllStandardOutput()).trimmed();
            }
            QStringList ids;
            for (const QString &line : qAsConst(seen)) {
                // On failure the output of all viewers is shown, since the cause may lie in what
                // another one did at the same time.
                QVERIFY2(QRegularExpression(QStringLiteral("^listed \\d+$")).match(line).hasMatch(),
                         qPrintable(
                                 QStringLiteral("trial %1: %2").arg(trial).arg(seen.join(" | "))));
                ids << line.section(QLatin1Char(' '), 1);
            }
            ids.sort();
            // Two viewers with the same id leave fewer entries than viewers: ids 1, 2, 2, 3 of
            // four viewers shrink to three.
            ids.removeDuplicates();
            QCOMPARE(ids.size(), viewers);
            Peek peek(path);
            // Sorting by name makes the expected order independent of which process created which
            // table. The type filter leaves out the indexes SQLite makes for the UNIQUE
            // constraints.
            QCOMPARE(peek.rows(QStringLiteral("SELECT name, sql FROM sqlite_master "
                                              "WHERE type='table' ORDER BY name")),
                     QStringList({QStringLiteral("Folders|") + QLatin1String(schemaFolders),
                                  QStringLiteral("Pics|") + QLatin1String(schemaPics),
                                  QStringLiteral("Prints|") + QLatin1String(schemaPrints)})
                             .join(QLatin1String("; ")));
            // Shows that no viewer's folder was lost and none was added twice, which distinct ids
            // alone would not prove.
            QCOMPARE(peek.rows(QStringLiteral("SELECT COUNT(*) FROM Folders")),
                     QString::number(viewers));
        }
    }

    void firstRunCreatesDatabaseInDataFolder()
    {
        // With no path set, open() has to choose the default place and write it back to the
        // setting; both are checked below.
        QVERIFY(databasePath().isEmpty());
        QVERIFY2(PicStore::instance().open(), qPrintable(promptTexts()));
        QVERIFY(PicStore::instance().isOpen());

        const QString expected
                = TestHome::instance()->dataHome() + QStringLiteral("/Talvane/Varnel/varnel.db");
        QCOMPARE(databasePath(), expected);
        QVERIFY2(QFileInfo(expected).isFile(), qPrintable(expected));
        QCOMPARE(PromptLog::instance().count(), 0);

        Peek peek(expected);
        // The rowid order is the order of creation, so this fixes Pics, Folders, Prints as the
        // sequence, unlike the race test, which sorts by name.
        QCOMPARE(peek.rows(QStringLiteral("SELECT name, sql FROM sqlite_master "
                                          "WHERE type='table' ORDER BY rowid")),
                 QStringList({QStringLiteral("Pics|") + QLatin1String(schemaPics),
                              QStringLiteral("Folders|") + QLatin1String(schemaFolders),
                              QStringLiteral("Prints|") + QLatin1String(schemaPrints)})
                         .join(QLatin1String("; ")));

        // A second open is answered at once.
        QVERIFY(PicStore::instance().open());
        QCOMPARE(PromptLog::instance().count(), 0);
    }

    // The driver's library is loaded on a pool thread while the window is
    // built; an open that comes at the same moment still opens the store.
    void opensWhileTheDriverIsPrepared()
    {
        PicStore::prepareDriver();
        QVERIFY2(PicStore::instance().open(), qPrintable(promptTexts()));
        // The pool task must be finished before the store is closed and the driver prepared again,
        // so that the second half does not overlap the first.
        QVERIFY(QThreadPool::globalInstance()->waitForDone(10000));
        int folderId = 0;
        QVERIFY(storeNames(QStringLiteral("/x/p"), {QStringLiteral("p.jpg")}, 180, folderId));
        PicStore::instance().close();
        // Preparing once more, with the driver already in use before and the store closed, must
        // not upset the next listing, which opens the store by itself.
        PicStore::prepareDriver();
        QVERIFY(QThreadPool::globalInstance()->waitForDone(10000));
        Loaded loaded;
        int again = 0;
        QVERIFY2(PicStore::instance().loadFolder(QStringLiteral("/x/p"), loaded.map, again),
                 qPrintable(promptTexts()));
        QCOMPARE(again, folderId);
        QCOMPARE(loaded.map.value(QStringLiteral("p.jpg"))->rotation, 180.0);
        QCOMPARE(PromptLog::instance().count(), 0);
    }

    void closeThenOpenAgain()
    {
        int folderId = 0;
        QVERIFY(storeNames(QStringLiteral("/x/a"), {QStringLiteral("a.jpg")}, 90, folderId));

        PicStore::instance().close();
        QVERIFY(!PicStore::instance().isOpen());
        // Qt keeps connections in a process-wide register by name, whether they are open or not.
        // isOpen() being false therefore does not show that the entry is gone.
        QVERIFY2(!QSqlDatabase::contains(QLatin1String(QSqlDatabase::defaultConnection)),
                 "close leaves the connection registered");

        Loaded loaded;
        int again = 0;
        // No open() comes first: loadFolder has to reopen the file on its own and find the old id,
        // not hand out a new one.
        QVERIFY2(PicStore::instance().loadFolder(QStringLiteral("/x/a"), loaded.map, again),
                 qPrintable(promptTexts()));
        QCOMPARE(again, folderId);
        QCOMPARE(loaded.map.keys(), QStringList {QStringLiteral("a.jpg")});
        QCOMPARE(loaded.map.value(QStringLiteral("a.jpg"))->rotation, 90.0);

        loaded.clear();
        PicStore::resetInstance();
        QVERIFY(!PicStore::instance().isOpen());
        // Wider than the check after close(): no connection under any name may be left once the
        // instance is reset.
        QVERIFY2(QSqlDatabase::connectionNames().isEmpty(),
                 qPrintable(QSqlDatabase::connectionNames().join(QLatin1Char(','))));
        QCOMPARE(PromptLog::instance().count(), 0);
    }

    void missingFolderFailsOpen()
    {
        // SQLite creates a missing file but not a missing directory, so opening a database here
        // has to fail.
        const QString folder = TestHome::instance()->path() + QStringLiteral("/no/such/folder");
        Keys::DatabasePath.write(folder + QStringLiteral("/varnel.db"));

        QVERIFY(!PicStore::instance().open());
        QVERIFY(!PicStore::instance().isOpen());
        QCOMPARE(PromptLog::instance().count(), 1);
        const PromptLog::Entry shown = PromptLog::instance().last();
        QCOMPARE(shown.kind, Prompts::Critical);
        QCOMPARE(shown.title, QStringLiteral("Error"));
        QVERIFY2(shown.text.startsWith(openPrefix) && shown.text.size() > openPrefix.size(),
                 qPrintable(shown.text));
        QVERIFY(!shown.hadParent);

        // Every later use tries again and says so again.
        Loaded loaded;
        int folderId = -7;
        QVERIFY(!PicStore::instance().loadFolder(QStringLiteral("/x/a"), loaded.map, folderId));
        QVERIFY(loaded.map.isEmpty());
        QCOMPARE(PromptLog::instance().count(Prompts::Critical), 2);
        Records records;
        // The flip marks the record as changed, so commit has something to write and cannot
        // succeed by finding nothing to do.
        records.add(QStringLiteral("a.jpg"))->flip(true);
        QVERIFY(!PicStore::instance().commit(records.list, 1));
        QCOMPARE(PromptLog::instance().count(Prompts::Critical), 3);
        // Together with the count of 3 critical prompts this shows that each failed call gave
        // exactly one message: commit adds no warning of its own when the store cannot be opened.
        QCOMPARE(PromptLog::instance().count(), 3);
        // The mark is what makes a later commit write the record, so clearing it on failure would
        // lose the user's change.
        QVERIFY2(records.list.first()->changed, "a record that could not be written stays changed");
        // A failed open must not create the missing directories either.
        QVERIFY(!QFileInfo::exists(folder));
    }

    void folderIds_data()
    {
        QTest::addColumn<QString>("beforeRestart");
        QTest::addColumn<int>("nextId");
        // The next id is one above the highest id found in either table. The test has handed out 1
        // and 2 by then, so an unchanged file gives 3, and a Folders row with id 7 gives 8.
        QTest::newRow("plain restart") << QString() << 3;
        QTest::newRow("a Folders row with a higher id")
                << QStringLiteral("INSERT INTO Folders VALUES (7, '/x/h', 0)") << 8;
        // Pics must count as well: if the next folder got an id from Folders alone, a later folder
        // would in time reach 12 and inherit the row of lost.jpg.
        QTest::newRow("rows left under an id without a Folders row")
                << QStringLiteral("INSERT INTO Pics (folderId, name) VALUES (12, 'lost.jpg')")
                << 13;
        // Folders now ends at 1, but b.jpg is still stored under id 2. Giving out 2 again would
        // show its view in a new folder, so 3 is expected.
        QTest::newRow("the highest Folders row removed")
                << QStringLiteral("DELETE FROM Folders WHERE folderId=2") << 3;
    }
    void folderIds()
    {
        QFETCH(QString, beforeRestart);
        QFETCH(int, nextId);

        Loaded loaded;
        int a = 0;
        QVERIFY(listFolder(QStringLiteral("/x/a"), loaded, a));
        QCOMPARE(a, 1);
        QVERIFY(loaded.map.isEmpty());
        Peek peek(databasePath());
        QCOMPARE(peek.rows(QStringLiteral("SELECT * FROM Folders")), QStringLiteral("1|/x/a|0"));

        int b = 0;
        // Stores a picture and does not just list the folder, because the row that removes folder
        // 2 needs something left under that id in Pics.
        QVERIFY(storeNames(QStringLiteral("/x/b"), {QStringLiteral("b.jpg")}, 90, b));
        QCOMPARE(b, 2);
        int again = 0;
        QVERIFY(listFolder(QStringLiteral("/x/a"), loaded, again));
        QCOMPARE(again, 1);
        QCOMPARE(peek.rows(QStringLiteral("SELECT folderId, path FROM Folders ORDER BY folderId")),
                 QStringLiteral("1|/x/a; 2|/x/b"));

        // exec() returns the error text, empty on success. The change is made through the second
        // connection before the restart, so the new store instance can only learn of it from the
        // file.
        const QString error = beforeRestart.isEmpty() ? QString() : peek.exec(beforeRestart);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QVERIFY(restart());

        int c = 0;
        QVERIFY(listFolder(QStringLiteral("/x/c"), loaded, c));
        QCOMPARE(c, nextId);
        QCOMPARE(peek.rows(QStringLiteral("SELECT * FROM Folders WHERE path='/x/c'")),
                 QStringLiteral("%1|/x/c|0").arg(nextId));
        // A new folder must start without records; one showing up here would mean that the id had
        // belonged to another folder.
        QVERIFY(loaded.map.isEmpty());
        QCOMPARE(PromptLog::instance().count(), 0);
    }

    // Two windows, two connections on one file: the other one adds a folder
    // after this store was opened. The next folder listed here still gets an
    // id of its own, and its views go under that id, never under the other
    // folder's (whose never-edited picture would then open turned).
    void folderIdsAcrossConnections()
    {
        QVERIFY(PicStore::instance().open());
        Peek other(databasePath());
        QVERIFY(other.isOpen());
        // The store opened while Folders was empty, so an id worked out at that time would be 1,
        // which this row now holds. Right behaviour is to look again and use 3.
        QCOMPARE(other.exec("INSERT INTO Folders VALUES (1, '/y/theirs', 0)"), QString());
        QCOMPARE(other.exec("INSERT INTO Folders VALUES (2, '/y/more', 0)"), QString());

        int mine = 0;
        QVERIFY2(storeNames(QStringLiteral("/x/mine"), {QStringLiteral("p.jpg")}, 180, mine),
                 qPrintable(promptTexts()));
        QCOMPARE(peek(other, "SELECT folderId, path FROM Folders ORDER BY folderId"),
                 QStringLiteral("1|/y/theirs; 2|/y/more; 3|/x/mine"));
        QCOMPARE(mine, 3);
        // Checks the id in Pics as well as in Folders, since a view written under 1 or 2 would
        // belong to the other connection's folder.
        QCOMPARE(peek(other, "SELECT folderId, name, rotation FROM Pics"),
                 QStringLiteral("3|p.jpg|180"));

        // The other connection adds one more; this store goes on after it.
        QCOMPARE(other.exec("INSERT INTO Folders VALUES (4, '/y/last', 0)"), QString());
        int next = 0;
        Loaded loaded;
        QVERIFY(listFolder(QStringLiteral("/x/next"), loaded, next));
        // Id 3 was this store's own last one and 4 has been taken by the other connection, so
        // simply counting on from 3 would collide.
        QCOMPARE(next, 5);
        QCOMPARE(PromptLog::instance().count(), 0);
    }

    // A folder that cannot be added to Folders is not listed under an id
    // nobody holds: the failure is shown and nothing is written.
    void failedFolderInsertIsNotIgnored()
    {
        QVERIFY(PicStore::instance().open());
        Peek other(databasePath());
        // The trigger makes SQLite itself refuse the insert, with a text that can be looked for in
        // the message shown.
        QCOMPARE(other.exec("CREATE TRIGGER refuse BEFORE INSERT ON Folders "
                            "BEGIN SELECT RAISE(ABORT, 'refused'); END"),
                 QString());
        Loaded loaded;
        // A value that no folder gets, so the check below can tell an untouched output from one
        // that was set in spite of the failure.
        int folderId = -7;
        QVERIFY(!listFolder(QStringLiteral("/x/refused"), loaded, folderId));
        QCOMPARE(folderId, -7);
        // A warning and not a critical message, since the store did open and only the insert
        // failed.
        QCOMPARE(PromptLog::instance().count(Prompts::Warning), 1);
        QVERIFY2(PromptLog::instance().last().text.contains(QLatin1String("refused")),
                 qPrintable(promptTexts()));
        QCOMPARE(peek(other, "SELECT COUNT(*) FROM Folders"), QStringLiteral("0"));

        // Once the folder can be added, it is listed as usual.
        QCOMPARE(other.exec("DROP TRIGGER refuse"), QString());
        QVERIFY(listFolder(QStringLiteral("/x/refused"), loaded, folderId));
        // The refused attempt must not use up an id, so the first successful one still gets 1.
        QCOMPARE(folderId, 1);
    }

    void listingReadsStoredRows()
    {
        int folderId = 0;
        QVERIFY(storeNames(QStringLiteral("/x/a"),
                           {QStringLiteral("1.jpg"),
                            QStringLiteral("2.jpg"),
                            QStringLiteral("3.jpg")},
                           180,
                           folderId));
        // The same file name in another folder with another angle: a listing that did not filter
        // by folder id would bring back 90 instead of 180 or mix the two rows.
        int other = 0;
        QVERIFY(storeNames(QStringLiteral("/x/other"), {QStringLiteral("1.jpg")}, 90, other));

        Loaded loaded;
        int again = 0;
        QVERIFY(listFolder(QStringLiteral("/x/a"), loaded, again));
        QCOMPARE(again, folderId);
        QStringList names = loaded.map.keys();
        names.sort();
        QCOMPARE(names,
                 QStringList({QStringLiteral("1.jpg"),
                              QStringLiteral("2.jpg"),
                              QStringLiteral("3.jpg")}));
        for (const PicState *record : loaded.values()) {
            QCOMPARE(record->rotation, 180.0);
            // The only reference is the one held by the map, so the release in Loaded is the last
            // one and the store keeps no hold on the record.
            QCOMPARE(record->refCount(), 1);
            // inStore makes a later commit update the row instead of inserting it, and with
            // changed unset an untouched record is not written at all; batchWritesWhatChanged
            // shows both.
            QVERIFY(record->inStore);
            QVERIFY(!record->changed);
        }
    }

    void roundTrip_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QPointF>("center");
        QTest::addColumn<QPointF>("zoom");
        QTest::addColumn<double>("rotation");
        QTest::addColumn<QRectF>("crop");
        QTest::addColumn<int>("hflip");
        QTest::addColumn<int>("vflip");
        QTest::addColumn<int>("hbar");
        QTest::addColumn<int>("vbar");
        // The columns ending in Back hold the values expected after reading, for the fields that
        // do not come back exactly as they were set.
        QTest::addColumn<QRectF>("cropBack");
        QTest::addColumn<int>("hbarBack");
        QTest::addColumn<int>("vbarBack");

        // Of each bar only its presence is kept: 250 comes back as 1 and 17 as 2, so any hbar
        // other than 0 reads as 1 and any vbar other than 0 as 2. The apostrophe in the name
        // checks that names reach SQL intact.
        QTest::newRow("every field set")
                << QStringLiteral("it's a picture.jpg") << QPointF(1234.5, -17.125)
                << QPointF(1.004, 0.3) << 275.5 << QRectF(10.25, 20, 300.5, 200) << -1 << -1 << 250
                << 17 << QRectF(10.25, 20, 300.5, 200) << 1 << 2;
        QTest::newRow("horizontal flip, vertical bar, no crop")
                << QStringLiteral("plain.png") << QPointF(0.1, 0.2) << QPointF(2, 2) << 90.0
                << QRectF() << -1 << 1 << 0 << 5 << QRectF() << 0 << 2;
        // A rectangle without height counts as no crop, so all four numbers come back as zero and
        // not as 5, 6, 7, 0.
        QTest::newRow("crop of zero height reads back as none")
                << QStringLiteral("flat.tif") << QPointF(3, 4) << QPointF(0.5, 0.5) << 0.0
                << QRectF(5, 6, 7, 0) << 1 << -1 << 1 << 0 << QRectF() << 1 << 0;
        // The crop's negative corner must survive, since only its size decides whether there is a
        // crop. The % and _ in the name are wildcards in SQL patterns but have to be kept as plain
        // letters here.
        QTest::newRow("name outside Latin-1")
                << QStringLiteral("f\u00f6r \u732b %_.gif") << QPointF(-1, -1) << QPointF(0.25, 4)
                << 359.75 << QRectF(-5, -6, 7, 8) << 1 << 1 << 0 << 0 << QRectF(-5, -6, 7, 8) << 0
                << 0;
    }
    void roundTrip()
    {
        QFETCH(QString, name);
        QFETCH(QPointF, center);
        QFETCH(QPointF, zoom);
        QFETCH(double, rotation);
        QFETCH(QRectF, crop);
        QFETCH(int, hflip);
        QFETCH(int, vflip);
        QFETCH(int, hbar);
        QFETCH(int, vbar);

        Loaded loaded;
        int folderId = 0;
        QVERIFY(listFolder(QStringLiteral("/x/round"), loaded, folderId));
        Records records;
        PicState *record = records.add(name);
        record->recordView(center, crop);
        record->recordZoom(zoom, hbar, vbar);
        record->setRotation(rotation, true);
        // -1 stands for flipped and 1 for not flipped, so a zero read back would match neither.
        record->hflip = hflip;
        record->vflip = vflip;
        // A neighbour in the same batch must not disturb the record.
        setView(records.add(QStringLiteral("neighbour.jpg")), 45);
        QVERIFY2(PicStore::instance().commit(records.list, folderId), qPrintable(promptTexts()));
        QVERIFY(!record->changed);

        // Reopening the file makes sure that the values compared below come from the stored rows
        // and not from the records committed above.
        QVERIFY(restart());
        int again = 0;
        QVERIFY(listFolder(QStringLiteral("/x/round"), loaded, again));
        QCOMPARE(again, folderId);
        QCOMPARE(loaded.map.size(), 2);
        const PicState *back = loaded.map.value(name);
        QVERIFY2(back, qPrintable(QStringList(loaded.map.keys()).join(QLatin1Char(','))));
        QCOMPARE(back->name, name);
        QCOMPARE(back->centerx, center.x());
        QCOMPARE(back->centery, center.y());
        // A REAL column holds an eight-byte float, the same as a double, so values such as 1.004
        // come back without rounding.
        QCOMPARE(back->zoomx, zoom.x());
        QCOMPARE(back->zoomy, zoom.y());
        QCOMPARE(back->rotation, rotation);
        // QTEST compares with the named column of the current data row, here the expected value
        // and not the one that was set.
        QTEST(back->crop, "cropBack");
        QCOMPARE(back->hflip, hflip);
        QCOMPARE(back->vflip, vflip);
        QTEST(back->hbar, "hbarBack");
        QTEST(back->vbar, "vbarBack");
        QVERIFY(back->inStore);
        QVERIFY(!back->changed);
        QVERIFY(!back->deleted);
        QVERIFY(!back->isFolder);
        QCOMPARE(loaded.map.value(QStringLiteral("neighbour.jpg"))->rotation, 45.0);
    }

    void batchWritesWhatChanged()
    {
        int folderId = 0;
        QVERIFY(storeNames(QStringLiteral("/x/a"),
                           {QStringLiteral("stored.jpg"),
                            QStringLiteral("gone.jpg"),
                            QStringLiteral("still.jpg")},
                           90,
                           folderId));
        Loaded loaded;
        int again = 0;
        // The records to be updated and deleted have to come from a listing, because those are
        // marked as being in the store; records newly made by a test would be inserted.
        QVERIFY(listFolder(QStringLiteral("/x/a"), loaded, again));
        QCOMPARE(loaded.map.size(), 3);

        // Every statement that reaches Pics leaves a line in Log.
        Peek peek(databasePath());
        for (const char *sql : {"CREATE TABLE Log (n INTEGER PRIMARY KEY, op TEXT, name TEXT)",
                                "CREATE TRIGGER logInsert AFTER INSERT ON Pics BEGIN "
                                "INSERT INTO Log (op, name) VALUES ('insert', NEW.name); END",
                                "CREATE TRIGGER logUpdate AFTER UPDATE ON Pics BEGIN "
                                "INSERT INTO Log (op, name) VALUES ('update', NEW.name); END",
                                "CREATE TRIGGER logDelete AFTER DELETE ON Pics BEGIN "
                                "INSERT INTO Log (op, name) VALUES ('delete', OLD.name); END"}) {
            // Triggers belong to the database and not to a connection, so those made here also
            // fire for the statements the store sends.
            const QString error = peek.exec(QLatin1String(sql));
            QVERIFY2(error.isEmpty(), qPrintable(error));
        }
        const QString log = QStringLiteral("SELECT op, name FROM Log ORDER BY n");

        Records fresh;
        PicState *twice = fresh.add(QStringLiteral("twice.jpg"));
        twice->flip(true);
        // The turn is relative, and the picture has just been mirrored, so it counts the other
        // way: 90 taken from 0 is stored as 270, which the row below confirms.
        twice->setRotation(90, false);
        PicState *neverStored = fresh.add(QStringLiteral("never.jpg"));
        neverStored->flip(true);
        // Created and deleted between two commits, so there is no row to remove and no statement
        // should be sent for it.
        neverStored->markDeleted();
        PicState *stored = loaded.map.value(QStringLiteral("stored.jpg"));
        stored->flip(false);
        PicState *gone = loaded.map.value(QStringLiteral("gone.jpg"));
        gone->markDeleted();
        // The order of this list is the order expected in Log. still.jpg has not been changed and
        // must leave no line there.
        const QList<PicState *> batch
                = {twice, neverStored, stored, gone, loaded.map.value(QStringLiteral("still.jpg"))};
        QVERIFY2(PicStore::instance().commit(batch, folderId), qPrintable(promptTexts()));
        QCOMPARE(peek.rows(log),
                 QStringLiteral("insert|twice.jpg; update|stored.jpg; delete|gone.jpg"));
        // In the single flip column 1 stands for the flip made with true and 2 for the one made
        // with false; stored.jpg keeps its 90 because only its flip changed.
        QCOMPARE(peek.rows(QStringLiteral("SELECT name, rotation, flip FROM Pics ORDER BY name")),
                 QStringLiteral("still.jpg|90|0; stored.jpg|90|2; twice.jpg|270|1"));

        // Written as an insert, so inserted again on its next change: the row is replaced.
        QVERIFY(peek.exec(QStringLiteral("DELETE FROM Log")).isEmpty());
        twice->setRotation(0, true);
        // The same batch again: gone.jpg must not be deleted a second time, and stored.jpg no
        // longer counts as changed.
        QVERIFY(PicStore::instance().commit(batch, folderId));
        // The insert replaces the old row through the UNIQUE constraint. SQLite fires delete
        // triggers for rows removed that way only when recursive triggers are switched on, so Log
        // shows no delete.
        QCOMPARE(peek.rows(log), QStringLiteral("insert|twice.jpg"));
        QCOMPARE(peek.rows(
                         QStringLiteral("SELECT rotation, flip FROM Pics WHERE name='twice.jpg'")),
                 QStringLiteral("0|1"));
        QCOMPARE(PromptLog::instance().count(), 0);
    }

    void failedCommitKeepsChanges_data()
    {
        QTest::addColumn<QString>("breakSql");
        QTest::addColumn<QString>("mendSql");
        QTest::addColumn<QString>("errorPart");
        QTest::addColumn<bool>("tableKept");
        QTest::newRow("Pics table dropped by another connection")
                << QStringLiteral("DROP TABLE Pics") << QString::fromLatin1(schemaPics)
                << QStringLiteral("no such table") << false;
        // a.jpg comes before b.jpg in the batch, so one insert has already succeeded when this one
        // is refused. That is what makes the rollback visible.
        QTest::newRow("second statement of the batch refused") << QStringLiteral(
                "CREATE TRIGGER refuse BEFORE INSERT ON Pics "
                "WHEN NEW.name = 'b.jpg' BEGIN SELECT RAISE(ABORT, 'refused by test'); END")
                                                               << QStringLiteral(
                                                                          "DROP TRIGGER refuse")
                                                               << QStringLiteral("refused by test")
                                                               << true;
    }
    void failedCommitKeepsChanges()
    {
        QFETCH(QString, breakSql);
        QFETCH(QString, mendSql);
        QFETCH(QString, errorPart);
        QFETCH(bool, tableKept);

        int folderId = 0;
        QVERIFY(storeNames(QStringLiteral("/x/a"), {QStringLiteral("d.jpg")}, 90, folderId));
        Loaded loaded;
        QVERIFY(listFolder(QStringLiteral("/x/a"), loaded, folderId));
        PicState *doomed = loaded.map.value(QStringLiteral("d.jpg"));
        QVERIFY(doomed);
        doomed->markDeleted();
        Records records;
        const QStringList names
                = {QStringLiteral("a.jpg"), QStringLiteral("b.jpg"), QStringLiteral("c.jpg")};
        // Gives the angles 90, 180 and 270, so a record stored under the wrong name would show in
        // the final comparison.
        for (int i = 0; i < names.size(); ++i)
            records.add(names.at(i))->setRotation(90 * (i + 1), true);
        QList<PicState *> batch = records.list;
        // The deletion comes last, after the statement that fails, so d.jpg must still have its
        // row afterwards.
        batch.append(doomed);

        Peek peek(databasePath());
        const QString broken = peek.exec(breakSql);
        QVERIFY2(broken.isEmpty(), qPrintable(broken));

        QVERIFY(!PicStore::instance().commit(batch, folderId));
        QCOMPARE(PromptLog::instance().count(), 1);
        const PromptLog::Entry shown = PromptLog::instance().last();
        QCOMPARE(shown.kind, Prompts::Warning);
        QCOMPARE(shown.title, QStringLiteral("Error"));
        QVERIFY(!shown.hadParent);
        QVERIFY2(shown.text.startsWith(commitPrefix) && shown.text.contains(errorPart),
                 qPrintable(shown.text));
        // This includes a.jpg, whose own insert worked before the rollback undid it. Clearing the
        // mark after each statement would lose that change for good.
        for (const PicState *record : qAsConst(records.list))
            QVERIFY2(record->changed, qPrintable(record->name + " lost its changed mark"));
        QVERIFY(doomed->deleted);
        if (tableKept) {
            // Only the old row is there: the insert of a.jpg was undone and the delete of d.jpg
            // did not take effect.
            QCOMPARE(peek.rows(QStringLiteral("SELECT name FROM Pics ORDER BY name")),
                     QStringLiteral("d.jpg"));
        }

        // The store is out of its transaction: another writer gets through at once.
        const QString mended = peek.exec(mendSql);
        QVERIFY2(mended.isEmpty(), qPrintable(mended));
        // When the table was dropped and made again, d.jpg has no row left, so its delete touches
        // nothing; that must not count as a failure.
        QVERIFY2(PicStore::instance().commit(batch, folderId), qPrintable(promptTexts()));
        QCOMPARE(PromptLog::instance().count(), 1);
        QCOMPARE(peek.rows(QStringLiteral("SELECT name, rotation FROM Pics ORDER BY name")),
                 QStringLiteral("a.jpg|90; b.jpg|180; c.jpg|270"));
        for (const PicState *record : qAsConst(records.list))
            QVERIFY2(!record->changed, qPrintable(record->name));
    }

    void unusableFileLeftAlone_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("errorPart");
        QTest::newRow("random bytes")
                << QStringLiteral("random") << QStringLiteral("not a database");
        QTest::newRow("real database cut in half")
                << QStringLiteral("half") << QStringLiteral("malformed");
        QTest::newRow("real database, header only")
                << QStringLiteral("header") << QStringLiteral("malformed");
        QTest::newRow("table Folders missing, table Pics damaged")
                << QStringLiteral("damaged") << QStringLiteral("malformed");
        QTest::newRow("table Folders missing, table Pics damaged, file cut mid-page")
                << QStringLiteral("damaged-cut") << QStringLiteral("malformed");
        QTest::newRow("one page's header, its free list claiming that page")
                << QStringLiteral("freelist") << QStringLiteral("freelist");
        QTest::newRow("folder at the path") << QStringLiteral("folder") << QString();
        QTest::newRow("unreadable file") << QStringLiteral("unreadable") << QString();
    }
    void unusableFileLeftAlone()
    {
        QFETCH(QString, kind);
        QFETCH(QString, errorPart);

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("varnel.db"));
        if (kind == QLatin1String("random")) {
            QByteArray bytes(6000, '\0');
            // The fixed seed gives the same bytes on every run, so a failure can be repeated.
            QRandomGenerator generator(20240611);
            for (char &byte : bytes)
                byte = char(generator.bounded(256));
            QVERIFY(saveBytes(path, bytes));
        } else if (kind == QLatin1String("half") || kind == QLatin1String("header")) {
            QVERIFY(storeManyPictures(path));
            const QByteArray whole = contents(path);
            // Makes sure that there are several pages: half of more than 8192 bytes still holds a
            // full 4096-byte page, while the rest of what the header counts is missing.
            QVERIFY2(whole.size() > 8192, qPrintable(QString::number(whole.size())));
            QVERIFY(saveBytes(path,
                              whole.left(kind == QLatin1String("half") ? whole.size() / 2 : 100)));
        } else if (kind.startsWith(QLatin1String("damaged"))) {
            // The schema still reads, so the store would create Folders
            // before reading Pics finds the damage.
            QVERIFY(storeManyPictures(path));
            QStringList roots;
            int pageSize = 0;
            {
                // The inner block closes this connection before the file is read and rewritten as
                // plain bytes.
                Peek peek(path);
                QCOMPARE(peek.exec(QStringLiteral("DROP TABLE Folders")), QString());
                // No free pages: a table made now would take a new last page.
                QCOMPARE(peek.exec(QStringLiteral("VACUUM")), QString());
                // The table and its index (which MAX(folderId) reads).
                roots = peek.rows(QStringLiteral("SELECT rootpage FROM sqlite_master "
                                                 "WHERE tbl_name='Pics'"))
                                .split(QLatin1String("; "));
                pageSize = peek.rows(QStringLiteral("PRAGMA page_size")).toInt();
            }
            QByteArray bytes = contents(path);
            for (const QString &page : qAsConst(roots)) {
                // SQLite numbers its pages from 1, so page 3 of a file with 4096-byte pages starts
                // at byte 8192.
                const int root = page.toInt();
                // Page 1 starts with the file header, so the type byte written below would land in
                // the wrong place there. The test also stops a failed number conversion, which
                // gives 0.
                QVERIFY2(root > 1 && pageSize > 0 && bytes.size() >= root * pageSize,
                         qPrintable(QStringLiteral("root page %1 of %2 bytes in %3 bytes")
                                            .arg(page)
                                            .arg(pageSize)
                                            .arg(bytes.size())));
                // Page type 0xFF: no b-tree page at the root.
                bytes[(root - 1) * pageSize] = char(0xFF);
            }
            // The header still counts the last page whole: a rolled-back
            // write would restore it whole, not as it was.
            if (kind == QLatin1String("damaged-cut"))
                bytes.chop(pageSize / 2 + 3);
            // For the cut variant with 4096-byte pages, 2048 + 3 = 2051 bytes have gone from the
            // end, which leaves 2045 bytes of the last page.
            QVERIFY(saveBytes(path, bytes));
        } else if (kind == QLatin1String("freelist")) {
            // 107 bytes a fuzzer found: no tables, a free list running into
            // page 1; creating the tables failed half-way and SQLite's undo
            // left a whole page of 4096 bytes.
            QVERIFY(saveBytes(
                    path,
                    QByteArray::fromHex(
                            "53514c69746520666f726d61742033001000010100402020ffff000300000004"
                            "00000001000000000000000200000004000000010000000000000001ffffffff"
                            "ffffffff00000000000000000000000000000000000000000000000000000003"
                            "002e63010d0ff8000000ff")));
        } else if (kind == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(path));
        } else {
            QVERIFY(saveBytes(path, QByteArray("private bytes, not a database")));
            QVERIFY(QFile::setPermissions(path, QFileDevice::Permissions()));
            // A privileged user can open the file despite its permissions, and then there is
            // nothing to test. The probe finds this out by trying, not by asking who the user is.
            QFile probe(path);
            if (probe.open(QIODevice::ReadOnly)) {
                QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
                QSKIP("this user reads files whatever their permissions say");
            }
        }
        Keys::DatabasePath.write(path);
        // Some of the cases above have used the store to build their file, and the counts below
        // have to start at zero.
        PromptLog::instance().clear();

        // The state is taken before the store touches the path. QFileInfo caches what it reads, so
        // the values are copied out here and a new object is made for the comparison afterwards.
        const QFileInfo before(path);
        const QFileDevice::Permissions permissions = before.permissions();
        const qint64 size = before.size();
        if (kind == QLatin1String("unreadable"))
            QFile::setPermissions(path, QFileDevice::ReadOwner);
        // The unreadable file is opened up for this one read, as contents() would otherwise return
        // nothing and the later comparison would prove nothing. Its permissions are put back
        // before the store tries it.
        const QByteArray bytes = kind == QLatin1String("folder") ? QByteArray() : contents(path);
        if (kind == QLatin1String("unreadable"))
            QFile::setPermissions(path, permissions);

        // The second attempt shows that a failed open leaves nothing half open behind, and that it
        // has not turned the file into something the store would accept.
        for (int attempt = 1; attempt <= 2; ++attempt) {
            QVERIFY(!PicStore::instance().open());
            QVERIFY(!PicStore::instance().isOpen());
            QCOMPARE(PromptLog::instance().count(), attempt);
            const PromptLog::Entry shown = PromptLog::instance().last();
            QCOMPARE(shown.kind, Prompts::Critical);
            QCOMPARE(shown.title, QStringLiteral("Error"));
            QVERIFY2(shown.text.startsWith(openPrefix) && shown.text.size() > openPrefix.size()
                             && shown.text.contains(errorPart),
                     qPrintable(shown.text));
        }
        Loaded loaded;
        int folderId = 0;
        QVERIFY(!PicStore::instance().loadFolder(QStringLiteral("/x/a"), loaded.map, folderId));
        Records records;
        records.add(QStringLiteral("a.jpg"))->flip(true);
        QVERIFY(!PicStore::instance().commit(records.list, 1));
        // Two open() calls, one loadFolder and one commit make four messages, each of them
        // critical.
        QCOMPARE(PromptLog::instance().count(Prompts::Critical), 4);
        QCOMPARE(PromptLog::instance().count(), 4);
        // A failed open must take its connection out of Qt's register again, even after four
        // attempts.
        QVERIFY2(QSqlDatabase::connectionNames().isEmpty(),
                 qPrintable(QSqlDatabase::connectionNames().join(QLatin1Char(','))));

        const QFileInfo after(path);
        QVERIFY(after.exists());
        QCOMPARE(after.isDir(), kind == QLatin1String("folder"));
        QCOMPARE(after.size(), size);
        QCOMPARE(after.permissions(), permissions);
        // Reading is allowed again only after the permissions have been compared, so that the
        // bytes can be checked too.
        if (kind == QLatin1String("unreadable"))
            QFile::setPermissions(path, QFileDevice::ReadOwner);
        if (kind != QLatin1String("folder"))
            QVERIFY2(contents(path) == bytes, "the file's bytes changed");
        if (kind == QLatin1String("folder"))
            QCOMPARE(QDir(path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
        // The file must be alone in its directory: no journal, copy or temporary file may stay
        // behind.
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList {QStringLiteral("varnel.db")});
    }

    // SQLite takes a file of zero bytes for a new, empty database, so this one is filled with
    // tables where other files without a valid database are refused.
    void zeroByteFileBecomesStore()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("empty.db"));
        QVERIFY(saveBytes(path, QByteArray()));
        Keys::DatabasePath.write(path);

        int folderId = 0;
        QVERIFY2(storeNames(QStringLiteral("/x/a"), {QStringLiteral("a.jpg")}, 270, folderId),
                 qPrintable(promptTexts()));
        QCOMPARE(folderId, 1);
        QCOMPARE(PromptLog::instance().count(), 0);
        Peek peek(path);
        QCOMPARE(peek.rows(QStringLiteral("SELECT sql FROM sqlite_master "
                                          "WHERE type='table' ORDER BY rowid")),
                 QStringList({QLatin1String(schemaPics),
                              QLatin1String(schemaFolders),
                              QLatin1String(schemaPrints)})
                         .join(QLatin1String("; ")));
        QCOMPARE(peek.rows(QStringLiteral("SELECT folderId, name, rotation FROM Pics")),
                 QStringLiteral("1|a.jpg|270"));
    }

    void renameFolder_data()
    {
        QTest::addColumn<QString>("oldPath");
        QTest::addColumn<QString>("newPath");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("expected");
        const QString a = QStringLiteral("/x/a");
        const QString b = QStringLiteral("/x/b");
        // Here both paths name the same folder, so storedId equals renamedId and the two checks on
        // Folders read the same row.
        QTest::newRow("the folder itself") << a << b << a << b;
        QTest::newRow("a sub-folder")
                << a << b << QStringLiteral("/x/a/sub") << QStringLiteral("/x/b/sub");
        QTest::newRow("two levels down")
                << a << b << QStringLiteral("/x/a/sub/deeper") << QStringLiteral("/x/b/sub/deeper");
        // The match has to end at a slash or at the end of the path; comparing only the first
        // letters would turn /x/ab into /x/bb.
        QTest::newRow("a sibling whose name begins alike")
                << a << b << QStringLiteral("/x/ab") << QStringLiteral("/x/ab");
        // SQLite's LIKE ignores the case of ASCII letters by default, so a plain pattern match
        // would move this folder by mistake.
        QTest::newRow("the same letters in other case")
                << a << b << QStringLiteral("/x/A/sub") << QStringLiteral("/x/A/sub");
        // The old path must be matched and replaced at the start only, not wherever it occurs.
        QTest::newRow("the old path further in")
                << a << b << QStringLiteral("/y/x/a") << QStringLiteral("/y/x/a");
        QTest::newRow("a folder with an apostrophe")
                << QStringLiteral("/x/it's") << QStringLiteral("/x/its")
                << QStringLiteral("/x/it's/sub") << QStringLiteral("/x/its/sub");
        // Taken as a pattern, "/x/a_%" would match /x/aZZ, with the first Z for _ and the second
        // for %. It has to be compared letter by letter.
        QTest::newRow("wildcard characters are plain")
                << QStringLiteral("/x/a_%") << b << QStringLiteral("/x/aZZ/sub")
                << QStringLiteral("/x/aZZ/sub");
    }
    void renameFolder()
    {
        QFETCH(QString, oldPath);
        QFETCH(QString, newPath);
        QFETCH(QString, stored);
        QFETCH(QString, expected);

        int renamedId = 0;
        int storedId = 0;
        QVERIFY(storeNames(oldPath, {QStringLiteral("top.jpg")}, 90, renamedId));
        QVERIFY(storeNames(stored, {QStringLiteral("inner.jpg")}, 180, storedId));
        Peek peek(databasePath());
        const QString pics = QStringLiteral("SELECT folderId, name, rotation FROM Pics "
                                            "ORDER BY folderId, name");
        // Picture rows refer to the folder by id, so renaming a folder may change Folders only and
        // has to leave this snapshot equal.
        const QString picsBefore = peek.rows(pics);

        // The id of -1 goes with the renaming of a folder; renamePicture passes the id of the
        // folder that holds the file.
        PicStore::instance().renameEntry(oldPath, newPath, -1);

        QCOMPARE(peek.rows(QStringLiteral("SELECT path FROM Folders WHERE folderId=%1")
                                   .arg(storedId)),
                 expected);
        QCOMPARE(peek.rows(QStringLiteral("SELECT path FROM Folders WHERE folderId=%1")
                                   .arg(renamedId)),
                 newPath);
        QCOMPARE(peek.rows(pics), picsBefore);

        Loaded loaded;
        int found = 0;
        // Listing the new path has to find the existing row. A fresh id would mean that the
        // renamed folder had lost its views.
        QVERIFY(listFolder(expected, loaded, found));
        QCOMPARE(found, storedId);
        QVERIFY(loaded.map.contains(QStringLiteral("inner.jpg")));
        QCOMPARE(PromptLog::instance().count(), 0);
    }

    void renamePicture_data()
    {
        QTest::addColumn<QString>("oldName");
        QTest::addColumn<QString>("newName");
        QTest::addColumn<bool>("staleRow");
        QTest::newRow("plain names") << QStringLiteral("a.jpg") << QStringLiteral("b.jpg") << false;
        QTest::newRow("apostrophe in the old name")
                << QStringLiteral("it's.jpg") << QStringLiteral("its.jpg") << false;
        QTest::newRow("apostrophe in the new name")
                << QStringLiteral("a.jpg") << QStringLiteral("o'neil's.jpg") << false;
        // Both names have a row in the same folder, and the UNIQUE constraint allows only one of
        // them to stay. The renamed picture's 90 must win over the stale 180.
        QTest::newRow("over a stale row of the new name")
                << QStringLiteral("a.jpg") << QStringLiteral("b.jpg") << true;
    }
    void renamePicture()
    {
        QFETCH(QString, oldName);
        QFETCH(QString, newName);
        QFETCH(bool, staleRow);

        const QString folder = QStringLiteral("/x/a");
        int folderId = 0;
        QVERIFY(storeNames(folder, {oldName, QStringLiteral("other.jpg")}, 90, folderId));
        if (staleRow)
            QVERIFY(storeNames(folder, {newName}, 180, folderId));
        // The same file name under another folder id, which the rename must leave alone.
        int elsewhere = 0;
        QVERIFY(storeNames(QStringLiteral("/x/elsewhere"), {oldName}, 270, elsewhere));

        PicStore::instance().renameEntry(folder + QLatin1Char('/') + oldName,
                                         folder + QLatin1Char('/') + newName,
                                         folderId);

        Peek peek(databasePath());
        QStringList expected = {newName + QStringLiteral("|90"), QStringLiteral("other.jpg|90")};
        expected.sort(); // the names are ASCII, so the order is SQLite's too
        const QString inFolder = QStringLiteral("SELECT name, rotation FROM Pics WHERE folderId=%1 "
                                                "ORDER BY name");
        // The full list is compared, so an old row left beside the new one would show as well.
        QCOMPARE(peek.rows(inFolder.arg(folderId)), expected.join(QLatin1String("; ")));
        QCOMPARE(peek.rows(inFolder.arg(elsewhere)), oldName + QStringLiteral("|270"));

        Loaded loaded;
        int again = 0;
        QVERIFY(listFolder(folder, loaded, again));
        const PicState *renamed = loaded.map.value(newName);
        QVERIFY2(renamed, qPrintable(QStringList(loaded.map.keys()).join(QLatin1Char(','))));
        QCOMPARE(renamed->rotation, 90.0);
        QCOMPARE(renamed->crop, QRectF(1, 2, 30, 40));
        QVERIFY(!loaded.map.contains(oldName));
    }

    void removeEntriesDeletesOnlyThoseFiles()
    {
        const QString folder = QStringLiteral("/x/a");
        int folderId = 0;
        // A.JPG and xzy.jpg are here to catch loose matching: the first equals a.jpg when case is
        // ignored, the second fits x_y.jpg when _ is a wildcard.
        QVERIFY(storeNames(folder,
                           {QStringLiteral("a.jpg"),
                            QStringLiteral("A.JPG"),
                            QStringLiteral("b.jpg"),
                            QStringLiteral("it's.jpg"),
                            QStringLiteral("x_y.jpg"),
                            QStringLiteral("xzy.jpg")},
                           90,
                           folderId));
        int other = 0;
        QVERIFY(storeNames(QStringLiteral("/x/other"), {QStringLiteral("a.jpg")}, 90, other));

        // The last name has no row, and that must not keep the other three from being removed.
        PicStore::instance().removeEntries({folder + QStringLiteral("/a.jpg"),
                                            folder + QStringLiteral("/it's.jpg"),
                                            folder + QStringLiteral("/x_y.jpg"),
                                            folder + QStringLiteral("/never stored.jpg")},
                                           folderId);

        // Names match exactly: no case folding, no wildcards.
        Peek peek(databasePath());
        // SQLite compares text byte by byte by default, so A.JPG sorts before b.jpg.
        QCOMPARE(peek.rows(
                         QStringLiteral("SELECT folderId, name FROM Pics ORDER BY folderId, name")),
                 QStringLiteral("%1|A.JPG; %1|b.jpg; %1|xzy.jpg; %2|a.jpg")
                         .arg(folderId)
                         .arg(other));
    }

    void renameAndRemoveNeedAnOpenStore()
    {
        // Nothing to touch: no connection is made and nothing is shown.
        PicStore::instance().renameEntry(QStringLiteral("/x/a"), QStringLiteral("/x/b"), -1);
        PicStore::instance().renameEntry(QStringLiteral("/x/a/1.jpg"),
                                         QStringLiteral("/x/a/2.jpg"),
                                         1);
        PicStore::instance().removeEntries({QStringLiteral("/x/a/1.jpg")}, 1);
        QVERIFY(!PicStore::instance().isOpen());
        QVERIFY(QSqlDatabase::connectionNames().isEmpty());
        QCOMPARE(PromptLog::instance().count(), 0);
        // open() would have written the default path to the setting, so an empty value shows that
        // it was never reached.
        QVERIFY(databasePath().isEmpty());
    }
};

// The option and the function are passed along with the test class so that the same executable can
// serve as the race test's child. The .moc include is needed because a class with Q_OBJECT is
// defined in a .cpp file.
VARNEL_TEST_MAIN_WITH_CHILD(TestPicStore, raceChildOption, raceChild)
#include "tst_picstore.moc"
