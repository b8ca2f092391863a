// Times the picture store's batch write: 1,000 records of one folder written
// by one commit, first as inserts, then, after the folder is read back, as
// updates. Beside it, in turn round by round, the bare SQLite baseline: the
// same rows of the same table written, read and rewritten through SQLite's
// own interface, one prepared statement each in one transaction, into a
// database file of its own. Runs in a private temporary home; prints
// milliseconds, asserts nothing.

#include "base/prompts.h"
#include "imageview/picstate.h"
#include "store/picstore.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int recordCount = 1000;
// An odd number, so the median is a true middle value: values[3] of seven.
constexpr int rounds = 7;

double msSince(const QElapsedTimer &timer)
{
    return timer.nsecsElapsed() / 1e6;
}

// The list keeps its pointers, so its size can still be read afterwards, as main() does, but the
// records should no longer be used through it.
void releaseAll(const QList<PicState *> &records)
{
    for (PicState *record : records)
        record->release();
}

// The bare baseline: the store's table, written and read with SQLite alone.
class BareStore
{
public:
    // ok turns true only when both the open and the CREATE TABLE succeed. Otherwise write()
    // returns false and read() returns -1 without touching the database.
    explicit BareStore(const QString &path)
    {
        if (sqlite3_open(QFile::encodeName(path).constData(), &db) != SQLITE_OK)
            return;
        // The UNIQUE constraint also gives the table an index on folderId and name, through which
        // the UPDATE can find its row. Inserting an existing key would replace that row.
        ok = exec("CREATE TABLE Pics (folderId INTEGER, name TEXT, centerx REAL, centery REAL, "
                  "zoomx REAL, zoomy REAL, rotation REAL, cropx REAL, cropy REAL, cropw REAL, "
                  "croph REAL, flip INTEGER, bars INTEGER, flags INTEGER, "
                  "UNIQUE(folderId, name) ON CONFLICT REPLACE)");
    }
    // SQLite wants the handle closed even after a failed open, and closing a null one does
    // nothing. Statements must be finalized first, which write() and read() do themselves.
    ~BareStore() { sqlite3_close(db); }

    // 1,000 rows of folderId as one transaction; inserts, or updates of
    // every value but the key.
    bool write(int folderId, bool update)
    {
        // The two statements take the same 14 parameters in different orders: the insert has the
        // key first (folderId 1, name 2), the update has it last (name 13, folderId 14). The
        // binding below must follow these orders.
        const char *sql = update ? "UPDATE Pics SET centerx=?, centery=?, zoomx=?, zoomy=?, "
                                   "rotation=?, cropx=?, cropy=?, cropw=?, croph=?, flip=?, "
                                   "bars=?, flags=? WHERE name=? AND folderId=?"
                                 : "INSERT INTO Pics VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                                   "?, ?, ?)";
        sqlite3_stmt *statement = nullptr;
        // The explicit transaction makes all rows share one commit; without it SQLite would commit
        // after each row, and that cost would swamp the figures.
        if (!ok || !exec("BEGIN")
            || sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK)
            return false;
        bool written = true;
        for (int i = 0; i < recordCount && written; ++i) {
            // Padded to four digits, so i = 7 gives "picture 0007.jpg", the same names that main()
            // gives the store's records.
            const QByteArray name
                    = QStringLiteral("picture %1.jpg").arg(i, 4, 10, QLatin1Char('0')).toUtf8();
            // SQLite numbers parameters from 1. An insert binds the doubles to 3..11 and the
            // integers to 12..14; an update binds them to 1..9 and 10..12.
            int n = 1;
            if (!update) {
                sqlite3_bind_int(statement, n++, folderId);
                // SQLITE_TRANSIENT has SQLite copy the bytes, so the binding does not depend on
                // name, which ends with this pass of the loop.
                sqlite3_bind_text(statement, n++, name.constData(), name.size(), SQLITE_TRANSIENT);
            }
            // The same centre, zoom, rotation and crop rectangle that main() records for the
            // store, in column order.
            const double values[] = {100.5 + i, 200.25, 0.75, 0.5, 90, 1, 2, 300, 200};
            for (double value : values)
                sqlite3_bind_double(statement, n++, value);
            // flip goes from 1 to 3 in an update, so the row really changes although the other
            // columns get their old values.
            sqlite3_bind_int(statement, n++, update ? 3 : 1);
            sqlite3_bind_int(statement, n++, 2);
            sqlite3_bind_int(statement, n++, 0);
            if (update) {
                sqlite3_bind_text(statement, n++, name.constData(), name.size(), SQLITE_TRANSIENT);
                sqlite3_bind_int(statement, n++, folderId);
            }
            // A write yields no rows, so SQLITE_DONE is success; any other result ends the loop
            // and leads to the ROLLBACK.
            written = sqlite3_step(statement) == SQLITE_DONE;
            // Without the reset the statement could not take new bindings for the next row.
            sqlite3_reset(statement);
        }
        sqlite3_finalize(statement);
        // A rollback that succeeds still returns false, because written is false then.
        return exec(written ? "COMMIT" : "ROLLBACK") && written;
    }

    // Reads the folder's rows back, as the store reads a folder; the number of rows.
    int read(int folderId)
    {
        sqlite3_stmt *statement = nullptr;
        if (!ok
            || sqlite3_prepare_v2(db,
                                  "SELECT name, centerx, centery, zoomx, zoomy, rotation, cropx, "
                                  "cropy, cropw, croph, flip, bars FROM Pics WHERE (folderId=?)",
                                  -1,
                                  &statement,
                                  nullptr)
                       != SQLITE_OK)
            return -1;
        sqlite3_bind_int(statement, 1, folderId);
        int rows = 0;
        double sum = 0;
        // Result columns count from 0, unlike the parameters: 0 is the name and 1 is centerx.
        while (sqlite3_step(statement) == SQLITE_ROW) {
            sum += sqlite3_column_double(statement, 1);
            sqlite3_column_text(statement, 0);
            ++rows;
        }
        sqlite3_finalize(statement);
        // Using the sum gives the column reads a purpose. Each centerx written is at least 100.5,
        // so the test holds and the row count is returned; an empty folder gives 0.
        return sum >= 0 ? rows : -1;
    }

private:
    bool exec(const char *sql)
    {
        return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    }

    sqlite3 *db = nullptr;
    bool ok = false;
};

// Sorts its own copy, leaving the caller's order alone. An even count gives the upper of the two
// middle values, an empty list 0.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

} // namespace

int main(int argc, char *argv[])
{
    // The home is private before the application object reads the environment.
    QTemporaryDir home;
    if (!home.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    qputenv("HOME", QFile::encodeName(home.path()));
    // The XDG variables take precedence over HOME where they are set, so values inherited from the
    // user's session have to be replaced too.
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.path() + QStringLiteral("/.local/share")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path() + QStringLiteral("/.config")));

    QCoreApplication app(argc, argv);
    // Qt builds per-application data and settings paths from these two names, so they are set
    // before the store is opened.
    QCoreApplication::setOrganizationName(QStringLiteral("Talvane"));
    QCoreApplication::setApplicationName(QStringLiteral("Varnel"));
    // A failing store would show a box; here it is printed and answered.
    Prompts::setResponder([](const Prompts::Request &request) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(request.title), qPrintable(request.text));
        return QVariant(int(QMessageBox::Ok));
    });

    PicStore &store = PicStore::instance();
    if (!store.open())
        return 1;

    // Declared after home, so it is destroyed first: the database is closed before the temporary
    // folder is removed.
    BareStore bare(home.path() + QStringLiteral("/bare.db"));

    std::printf("PicStore::commit of %d records of one folder, against bare SQLite, ms\n",
                recordCount);
    std::printf("%-6s %10s %10s %10s   %10s %10s %10s\n",
                "round",
                "insert",
                "load",
                "update",
                "bare ins",
                "bare read",
                "bare upd");
    // Index 0 holds the inserts, 1 the loads, 2 the updates.
    std::vector<double> ratios[3];
    for (int round = 1; round <= rounds; ++round) {
        const QString folder = QStringLiteral("/bench/folder-%1").arg(round);
        QHash<QString, PicState *> loaded;
        int folderId = 0;
        // Untimed: a folder name new to this run, loaded to obtain the folderId that commit()
        // needs.
        store.loadFolder(folder, loaded, folderId);

        QList<PicState *> records;
        for (int i = 0; i < recordCount; ++i) {
            PicState *record
                    = new PicState(QStringLiteral("picture %1.jpg").arg(i, 4, 10, QLatin1Char('0')),
                                   false);
            record->recordView(QPointF(100.5 + i, 200.25), QRectF(1, 2, 300, 200));
            record->recordZoom(QPointF(0.75, 0.5), 1, 0);
            record->setRotation(90, true);
            records.append(record);
        }
        QElapsedTimer timer;
        timer.start();
        // Only the commit is timed; making the records before it and releasing them after it stay
        // outside.
        const bool inserted = store.commit(records, folderId);
        const double insertMs = msSince(timer);
        releaseAll(records);

        timer.restart();
        store.loadFolder(folder, loaded, folderId);
        const double loadMs = msSince(timer);
        // values() follows the hash's order, not the names' order. Its size is checked below
        // against recordCount.
        records = loaded.values();
        // Changes each record outside the timing, so the second commit has something to update.
        for (PicState *record : qAsConst(records))
            record->flip(true);
        timer.restart();
        const bool updated = store.commit(records, folderId);
        const double updateMs = msSince(timer);
        releaseAll(records);

        timer.restart();
        // The round number serves as folderId, so each round inserts new keys. The read and the
        // update that follow rely on the rows written here.
        const bool bareInserted = bare.write(round, false);
        const double bareInsertMs = msSince(timer);
        timer.restart();
        const int bareRows = bare.read(round);
        const double bareReadMs = msSince(timer);
        timer.restart();
        const bool bareUpdated = bare.write(round, true);
        const double bareUpdateMs = msSince(timer);

        // A failed step only marks the printed line; the loop goes on to the next round.
        const bool ok = inserted && updated && records.size() == recordCount && bareInserted
                        && bareUpdated && bareRows == recordCount;
        std::printf("%-6d %10.2f %10.2f %10.2f   %10.2f %10.2f %10.2f%s\n",
                    round,
                    insertMs,
                    loadMs,
                    updateMs,
                    bareInsertMs,
                    bareReadMs,
                    bareUpdateMs,
                    ok ? "" : "  (failed)");
        // Each ratio pairs two times from the same round, so a slow spell of the machine tends to
        // weigh on both sides: 6 ms against 4 ms gives 1.5.
        ratios[0].push_back(insertMs / bareInsertMs);
        ratios[1].push_back(loadMs / bareReadMs);
        ratios[2].push_back(updateMs / bareUpdateMs);
    }
    std::printf("%-6s %10.2f %10.2f %10.2f   (median of the rounds' ratios to bare SQLite)\n",
                "ratio",
                median(ratios[0]),
                median(ratios[1]),
                median(ratios[2]));
    // Closed while the application object and the temporary home still exist; both go when main()
    // returns.
    store.close();
    return 0;
}
