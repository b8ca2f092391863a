#include "picstore.h"

#include "base/pathspelling.h"
#include "base/prompts.h"
#include "base/settingskeys.h"
#include "contentprint.h"
#include "imageview/picstate.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QMap>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QThreadPool>
#include <QVariant>

namespace {

const char createPics[] = "CREATE TABLE Pics (folderId INTEGER, name TEXT, centerx REAL, "
                          "centery REAL, zoomx REAL, zoomy REAL, rotation REAL, cropx REAL, "
                          "cropy REAL, cropw REAL, croph REAL, flip INTEGER, bars INTEGER, "
                          "flags INTEGER, UNIQUE(folderId, name) ON CONFLICT REPLACE)";
const char createFolders[] = "CREATE TABLE Folders (folderId INTEGER PRIMARY KEY, path TEXT, "
                             "flags INTEGER)";

const char insertPic[] = "INSERT INTO Pics VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
const char updatePic[] = "UPDATE Pics SET centerx=?, centery=?, zoomx=?, zoomy=?, rotation=?, "
                         "cropx=?, cropy=?, cropw=?, croph=?, flip=?, bars=?, flags=? "
                         "WHERE name=? AND folderId=?";
const char removePic[] = "DELETE FROM Pics WHERE name=? AND folderId=?";
const char renamePic[] = "UPDATE Pics SET name=? WHERE name=? AND folderId=?";
const char copyPic[] = "INSERT INTO Pics SELECT ?, ?, centerx, centery, zoomx, zoomy, rotation, "
                       "cropx, cropy, cropw, croph, flip, bars, flags FROM Pics "
                       "WHERE name=? AND folderId=?";

const char countPics[] = "SELECT COUNT (1) FROM Pics WHERE (folderId=%1)";
const char selectPics[] = "SELECT name, centerx, centery, zoomx, zoomy, rotation, cropx, cropy, "
                          "cropw, croph, flip, bars FROM Pics WHERE (folderId=%1)";

const char selectFolderId[] = "SELECT folderId FROM Folders WHERE path=?";
const char insertFolder[] = "INSERT INTO Folders (folderId, path, flags) VALUES (?, ?, ?)";
const char selectFolders[] = "SELECT folderId, path FROM Folders";
const char largestFolderIds[] = "SELECT MAX(id) FROM (SELECT MAX(folderId) AS id FROM Folders "
                                "UNION ALL SELECT MAX(folderId) FROM Pics)";
const char renameFolder[] = "UPDATE Folders SET path=? WHERE folderId=?";

// Content prints of the files whose views are stored, in a table of their
// own: the rows of Pics and every statement on them stay exactly as they
// were, so a database made here still works with a program that knows only
// Pics and Folders, which leaves this table alone.
const char createPrints[] = "CREATE TABLE Prints (folderId INTEGER, name TEXT, size INTEGER, "
                            "hash INTEGER, UNIQUE(folderId, name) ON CONFLICT REPLACE)";
const char createPrintsIndex[]
        = "CREATE INDEX IF NOT EXISTS PrintsByContent ON Prints (size, hash)";
const char insertPrint[] = "INSERT INTO Prints VALUES (?, ?, ?, ?)";
const char removePrint[] = "DELETE FROM Prints WHERE name=? AND folderId=?";
const char renamePrint[] = "UPDATE Prints SET name=? WHERE name=? AND folderId=?";
const char selectPrint[] = "SELECT size, hash FROM Prints WHERE folderId=? AND name=?";
// Only prints whose view is still stored under the same name count: a
// program that knows nothing of prints may have renamed or removed the view.
const char matchingPrints[]
        = "SELECT Prints.folderId, Folders.path, Prints.name FROM Prints "
          "JOIN Pics ON Pics.folderId=Prints.folderId AND Pics.name=Prints.name "
          "JOIN Folders ON Folders.folderId=Prints.folderId "
          "WHERE Prints.size=? AND Prints.hash=? ORDER BY Prints.rowid";
const char movePic[] = "UPDATE Pics SET folderId=?, name=? WHERE folderId=? AND name=?";
const char copyPicFrom[] = "INSERT INTO Pics SELECT ?, ?, centerx, centery, zoomx, zoomy, "
                           "rotation, cropx, cropy, cropw, croph, flip, bars, flags FROM Pics "
                           "WHERE folderId=? AND name=?";
const char copyPrint[] = "INSERT INTO Prints SELECT ?, ?, size, hash FROM Prints "
                         "WHERE name=? AND folderId=?";

// A table's CREATE statement made to leave a table already there alone.
// SQLite records the statement without the clause, so the schema stored is
// the statement as written above.
QString ifMissing(const char *create)
{
    QString sql = QLatin1String(create);
    const QLatin1String head("CREATE TABLE ");
    Q_ASSERT(sql.startsWith(head));
    sql.insert(head.size(), QLatin1String("IF NOT EXISTS "));
    return sql;
}

// Looks up the folderId stored for path: found tells whether there is one.
// False with the driver's error text when the query fails.
bool storedFolderId(QSqlDatabase &db, const QString &path, int &id, bool &found, QString &error)
{
    QSqlQuery select(db);
    select.setForwardOnly(true);
    select.prepare(QLatin1String(selectFolderId));
    select.addBindValue(PicStore::bindable(path));
    if (!select.exec()) {
        error = select.lastError().text();
        return false;
    }
    found = select.next();
    if (found)
        id = select.value(0).toInt();
    return true;
}

// Reads the folder ids of a table from end to end; false with the driver's
// error text when the table cannot be read.
bool readsWhole(QSqlDatabase &db, const char *table, QString &error)
{
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("SELECT MAX(folderId) FROM %1").arg(QLatin1String(table)))) {
        error = query.lastError().text();
        return false;
    }
    return true;
}

// The store's file inside the per-user data folder when "DatabasePath" is empty.
const char databaseFileName[] = "varnel.db";

QString connectionName()
{
    return QString::fromLatin1(QSqlDatabase::defaultConnection);
}

// A fresh handle on the default connection; never opens it. Handles are kept
// only for the length of a call, so that the connection can be removed.
QSqlDatabase connection()
{
    return QSqlDatabase::database(connectionName(), false);
}

} // namespace

void PicStore::prepareDriver()
{
    // The plugin folders are read here, on the GUI thread; the pool thread
    // only reads the driver list and maps the library, both of which Qt
    // guards for threads.
    QStringList candidates;
    for (const QString &folder : QCoreApplication::libraryPaths())
        candidates.append(folder + QStringLiteral("/sqldrivers/libqsqlite.so"));
    QThreadPool::globalInstance()->start([candidates] {
        if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE")))
            return;
        for (const QString &file : candidates) {
            if (!QFileInfo::exists(file))
                continue;
            // Left loaded when the object goes: the driver's loader maps
            // the same file again at no cost.
            QLibrary library(file);
            if (library.load())
                return;
        }
    });
}

PicStore &PicStore::instance()
{
    // Left alone at exit: the main window closes the store before the
    // application object goes, and Qt owns any connection still registered.
    static PicStore store;
    return store;
}

bool PicStore::isOpen() const
{
    return opened;
}

bool PicStore::open()
{
    if (opened)
        return true;

    QString path = Keys::DatabasePath.read();
    if (path.isEmpty()) {
        const QDir folder(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation));
        QDir().mkpath(folder.absolutePath());
        path = folder.absoluteFilePath(QLatin1String(databaseFileName));
        Keys::DatabasePath.write(path);
    }

    QString error;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName());
        hasConnection = true;
        db.setDatabaseName(path);
        if (!db.open())
            error = db.lastError().text();
        else
            opened = prepareDatabase(db, error);
    }
    if (opened)
        return true;

    dropConnection();
    Prompts::critical(nullptr, tr("Error"), tr("Database could not be opened - error:\n") + error);
    return false;
}

bool PicStore::prepareDatabase(QSqlDatabase &db, QString &error)
{
    // SQLite opens a file without reading it: a file of other bytes or a
    // truncated database fails only at the first statement. Reading the schema
    // finds that out before anything could be written, so such a file is left
    // exactly as it was.
    QStringList tables;
    {
        QSqlQuery probe(db);
        probe.setForwardOnly(true);
        if (!probe.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table'"))) {
            error = probe.lastError().text();
            return false;
        }
        while (probe.next())
            tables.append(probe.value(0).toString());
        if (probe.lastError().isValid()) {
            error = probe.lastError().text();
            return false;
        }
    }

    const auto hasTable = [&tables](const char *name) {
        // Table names compare without case in SQLite.
        return tables.contains(QLatin1String(name), Qt::CaseInsensitive);
    };

    // Every table there is read before anything is written: a damaged file
    // whose schema still reads (one table missing, another broken) fails
    // here, while it is still exactly as it was.
    for (const char *table : {"Folders", "Pics", "Prints"}) {
        if (hasTable(table) && !readsWhole(db, table, error))
            return false;
    }

    // A new file, and an existing empty one (zero bytes is a valid database),
    // get the tables they lack, all in one transaction or none. Only a file
    // that reads whole gets them: SQLite undoes a failed write by whole
    // pages, so a damaged file would not come back as it was. A file made
    // before prints were kept gets their table the same way; where it cannot
    // (a read-only or damaged file), the views are still read and written,
    // only without prints.
    const bool lacksViews = !hasTable("Pics") || !hasTable("Folders");
    printsReady = hasTable("Prints");
    // A Prints table of another shape (another program's) cannot take this
    // program's rows: the views go on without prints, the table as it is.
    if (printsReady && !printsTableFits(db)) {
        printsReady = false;
        if (!lacksViews)
            return true;
    }
    if (!lacksViews && printsReady)
        return true;
    QString failure;
    printsReady = addMissingTables(db, failure) && printsTableFits(db);
    if (!printsReady && lacksViews) {
        error = failure;
        return false;
    }
    return true;
}

bool PicStore::printsTableFits(QSqlDatabase &db)
{
    QSqlQuery columns(db);
    columns.setForwardOnly(true);
    if (!columns.exec(QStringLiteral("PRAGMA table_info(Prints)")))
        return false;
    QStringList names;
    while (columns.next())
        names.append(columns.value(1).toString().toLower());
    return names == QStringList {"folderid", "name", "size", "hash"};
}

bool PicStore::addMissingTables(QSqlDatabase &db, QString &error)
{
    QStringList problems;
    {
        QSqlQuery check(db);
        check.setForwardOnly(true);
        if (!check.exec(QStringLiteral("PRAGMA quick_check"))) {
            error = check.lastError().text();
            return false;
        }
        while (check.next() && problems.size() < 5)
            problems.append(check.value(0).toString());
    }
    if (problems != QStringList {QStringLiteral("ok")}) {
        error = problems.join(QLatin1Char('\n'));
        return false;
    }
    // Another process may be making the same new file at this moment
    // (a file manager starting two viewers): the tables are made under
    // the write lock, taken before anything is read, and each only if it
    // is still missing then, so whichever comes second finds them made.
    // SQLite waits for a lock another connection holds.
    const auto exec = [&](const QString &sql) {
        QSqlQuery query(db);
        if (query.exec(sql))
            return true;
        error = query.lastError().text();
        return false;
    };
    if (!exec(QStringLiteral("BEGIN IMMEDIATE")))
        return false;
    if (!exec(ifMissing(createPics)) || !exec(ifMissing(createFolders))
        || !exec(ifMissing(createPrints)) || !exec(QLatin1String(createPrintsIndex))
        || !db.commit()) {
        if (error.isEmpty())
            error = db.lastError().text();
        db.rollback();
        return false;
    }
    return true;
}

PicStore::FolderLookup PicStore::folderIdFor(const QString &folderPath,
                                             const QStringList &earlierSpellings,
                                             int &id,
                                             QString &error)
{
    QSqlDatabase db = connection();
    // Another window (another process) may add folders to the same file at
    // any time. Looking the folder up, finding the largest id in use and
    // adding the row happen under one write lock, taken before the first
    // read (a deferred transaction would only take it at the insert, after
    // another writer could have used the same id); SQLite waits for a lock
    // another connection holds.
    {
        QSqlQuery begin(db);
        if (!begin.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
            error = begin.lastError().text();
            return FolderLookup::Failed;
        }
    }
    const auto abandon = [&] {
        db.rollback();
        return FolderLookup::Failed;
    };
    const auto fail = [&](const QSqlQuery &query) {
        error = query.lastError().text();
        return abandon();
    };
    const auto finish = [&](FolderLookup found) {
        if (db.commit())
            return found;
        error = db.lastError().text();
        db.rollback();
        return FolderLookup::Failed;
    };

    bool found = false;
    if (!storedFolderId(db, folderPath, id, found, error))
        return abandon();
    if (found)
        return finish(FolderLookup::Stored);
    for (const QString &spelling : earlierSpellings) {
        int stored = 0;
        if (!storedFolderId(db, spelling, stored, found, error))
            return abandon();
        if (!found)
            continue;
        // From now on the folder is found under its own spelling.
        QSqlQuery adopt(db);
        adopt.prepare(QLatin1String(renameFolder));
        adopt.addBindValue(bindable(folderPath));
        adopt.addBindValue(stored);
        if (!adopt.exec())
            return fail(adopt);
        adopt.finish();
        id = stored;
        return finish(FolderLookup::Stored);
    }

    // Ids continue after every id the file uses, so a new folder never picks
    // up another folder's id, nor rows left under an id whose Folders row is
    // gone.
    int largest = 0;
    {
        QSqlQuery query(db);
        if (!query.exec(QLatin1String(largestFolderIds)))
            return fail(query);
        largest = query.next() ? query.value(0).toInt() : 0;
    }
    QSqlQuery insert(db);
    insert.prepare(QLatin1String(insertFolder));
    insert.addBindValue(largest + 1);
    insert.addBindValue(bindable(folderPath));
    insert.addBindValue(0);
    if (!insert.exec())
        return fail(insert);
    insert.finish();
    id = largest + 1;
    return finish(FolderLookup::New);
}

bool PicStore::loadFolder(const QString &folderPath,
                          QHash<QString, PicState *> &records,
                          int &folderId,
                          const QStringList &earlierSpellings)
{
    bool stored = false;
    if (!folderIdFor(folderPath, folderId, stored, earlierSpellings))
        return false;
    if (stored)
        readRows(connection(), folderId, records);
    return true;
}

bool PicStore::folderIdFor(const QString &folderPath,
                           int &folderId,
                           bool &stored,
                           const QStringList &earlierSpellings)
{
    if (!open())
        return false;
    QString error;
    int id = 0;
    switch (folderIdFor(folderPath, earlierSpellings, id, error)) {
    case FolderLookup::Failed:
        // Listed under an id that no Folders row holds, the folder's views
        // would be written under some other folder's id.
        Prompts::warning(nullptr,
                         tr("Error"),
                         tr("Folder could not be added to database - error:\n") + error);
        return false;
    case FolderLookup::New:
        folderId = id;
        stored = false;
        return true;
    case FolderLookup::Stored:
        folderId = id;
        stored = true;
        break;
    }
    return true;
}

void PicStore::readRows(QSqlDatabase db, int folderId, QHash<QString, PicState *> &records)
{
    {
        QSqlQuery count(db);
        if (count.exec(QString::fromLatin1(countPics).arg(folderId)) && count.next())
            records.reserve(records.size() + count.value(0).toInt());
    }

    QSqlQuery rows(db);
    rows.setForwardOnly(true);
    if (!rows.exec(QString::fromLatin1(selectPics).arg(folderId)))
        return;
    while (rows.next()) {
        PicState *record = new PicState(rows);
        // A repeated name replaces the earlier record, whose reference the map held.
        PicState *&slot = records[record->name];
        if (slot)
            slot->release();
        slot = record;
    }
}

bool PicStore::readRecords(const QString &databaseFile,
                           int folderId,
                           QHash<QString, PicState *> &records)
{
    if (databaseFile.isEmpty())
        return false;
    // One connection per call and thread: Qt's connections belong to the
    // thread that made them.
    static QAtomicInt made {0};
    const QString name = QStringLiteral("varnel-reader-%1").arg(made.fetchAndAddRelaxed(1));
    bool read = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(databaseFile);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open()) {
            readRows(db, folderId, records);
            read = true;
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return read;
}

PicState *PicStore::readRecord(int folderId, const QString &name)
{
    if (!open())
        return nullptr;
    QSqlQuery row(connection());
    row.setForwardOnly(true);
    row.prepare(QString::fromLatin1(selectPics).arg(folderId) + QLatin1String(" AND name=?"));
    row.addBindValue(bindable(name));
    if (!row.exec() || !row.next())
        return nullptr;
    return new PicState(row);
}

QString PicStore::fileName() const
{
    return opened ? connection().databaseName() : QString();
}

bool PicStore::commit(const QList<PicState *> &records, int folderId)
{
    if (!open())
        return false;

    QSqlDatabase db = connection();
    const bool began = db.transaction();
    QSqlQuery insert(db);
    QSqlQuery update(db);
    QSqlQuery remove(db);
    insert.prepare(QLatin1String(insertPic));
    update.prepare(QLatin1String(updatePic));
    remove.prepare(QLatin1String(removePic));

    // Records whose changed mark binding cleared; a batch that fails marks
    // them changed again so the next commit writes them.
    QList<PicState *> cleared;
    QSqlQuery *last = nullptr;
    if (began) {
        bool written = true;
        for (PicState *record : records) {
            const bool wasChanged = record->changed;
            QSqlQuery *statement = record->bindForCommit(insert, update, remove, folderId);
            if (!statement)
                continue;
            if (wasChanged && !record->changed)
                cleared.append(record);
            last = statement;
            if (!statement->exec()) {
                written = false;
                break;
            }
        }
        if (written && writePrints(db, records, folderId) && db.commit()) {
            for (PicState *record : records) {
                if (record->inStore || record->inserted)
                    record->printPending = false;
            }
            return true;
        }
    }

    const QSqlError statementError = last ? last->lastError() : QSqlError();
    const QString detail = statementError.isValid() ? statementError.text() : db.lastError().text();
    // Rolled back before the box is shown, so no write transaction stays open
    // while the user reads it.
    db.rollback();
    // Set directly: marking through markChanged would count the records against
    // the current listing once more and could start another commit from here.
    for (PicState *record : qAsConst(cleared))
        record->changed = true;
    Prompts::warning(nullptr,
                     tr("Error"),
                     tr("Changes could not be committed to database - error:\n") + detail);
    return false;
}

void PicStore::renameEntry(const QString &oldPath, const QString &newPath, int folderId)
{
    if (!opened || oldPath.isEmpty())
        return;
    QSqlDatabase db = connection();

    if (folderId != -1) {
        // A file: its row keeps the folder id and takes the new name.
        QSqlQuery rename(db);
        rename.prepare(QLatin1String(renamePic));
        rename.addBindValue(bindable(QFileInfo(newPath).fileName()));
        rename.addBindValue(bindable(QFileInfo(oldPath).fileName()));
        rename.addBindValue(folderId);
        rename.exec();
        if (printsReady) {
            QSqlQuery print(db);
            print.prepare(QLatin1String(renamePrint));
            print.addBindValue(bindable(QFileInfo(newPath).fileName()));
            print.addBindValue(bindable(QFileInfo(oldPath).fileName()));
            print.addBindValue(folderId);
            print.exec();
        }
        return;
    }

    // A folder: its pictures keep their rows; the folder and every folder
    // below it take the new path. Ordered by id.
    QMap<int, QString> renamed;
    {
        const QString below = oldPath + QLatin1Char('/');
        QSqlQuery folders(db);
        folders.setForwardOnly(true);
        if (folders.exec(QLatin1String(selectFolders))) {
            while (folders.next()) {
                const QString path = stored(folders.value(1));
                if (path == oldPath || path.startsWith(below))
                    renamed.insert(folders.value(0).toInt(), newPath + path.mid(oldPath.size()));
            }
        }
    }
    if (!db.transaction())
        return;
    {
        QSqlQuery update(db);
        update.prepare(QLatin1String(renameFolder));
        for (auto it = renamed.cbegin(); it != renamed.cend(); ++it) {
            update.addBindValue(bindable(it.value()));
            update.addBindValue(it.key());
            update.exec();
        }
    }
    // A commit that fails would leave the transaction open and every later
    // batch unable to begin its own.
    if (!db.commit())
        db.rollback();
}

void PicStore::removeEntries(const QStringList &filePaths, int folderId)
{
    if (!opened)
        return;
    QSqlQuery remove(connection());
    remove.prepare(QLatin1String(removePic));
    QSqlQuery print(connection());
    if (printsReady)
        print.prepare(QLatin1String(removePrint));
    for (const QString &path : filePaths) {
        remove.addBindValue(bindable(QFileInfo(path).fileName()));
        remove.addBindValue(folderId);
        remove.exec();
        if (printsReady) {
            print.addBindValue(bindable(QFileInfo(path).fileName()));
            print.addBindValue(folderId);
            print.exec();
        }
    }
}

void PicStore::copyEntry(int fromFolderId,
                         const QString &fromName,
                         int toFolderId,
                         const QString &toName)
{
    if (!opened)
        return;
    QSqlDatabase db = connection();
    if (!db.transaction())
        return;
    {
        QSqlQuery remove(db);
        remove.prepare(QLatin1String(removePic));
        remove.addBindValue(bindable(toName));
        remove.addBindValue(toFolderId);
        remove.exec();
        QSqlQuery copy(db);
        copy.prepare(QLatin1String(copyPic));
        copy.addBindValue(toFolderId);
        copy.addBindValue(bindable(toName));
        copy.addBindValue(bindable(fromName));
        copy.addBindValue(fromFolderId);
        copy.exec();
        // The copy's content is the original's, so is its print.
        if (printsReady) {
            QSqlQuery stale(db);
            stale.prepare(QLatin1String(removePrint));
            stale.addBindValue(bindable(toName));
            stale.addBindValue(toFolderId);
            stale.exec();
            QSqlQuery print(db);
            print.prepare(QLatin1String(copyPrint));
            print.addBindValue(toFolderId);
            print.addBindValue(bindable(toName));
            print.addBindValue(bindable(fromName));
            print.addBindValue(fromFolderId);
            print.exec();
        }
    }
    if (!db.commit())
        db.rollback();
}

bool PicStore::writePrints(QSqlDatabase &db, const QList<PicState *> &records, int folderId)
{
    if (!printsReady)
        return true;
    QSqlQuery insert(db);
    QSqlQuery remove(db);
    insert.prepare(QLatin1String(insertPrint));
    remove.prepare(QLatin1String(removePrint));
    for (const PicState *record : records) {
        // Only a view the store holds keeps a print beside it.
        if (!record->inStore && !record->inserted)
            continue;
        QSqlQuery *query = nullptr;
        if (record->deleted) {
            remove.addBindValue(bindable(record->name));
            remove.addBindValue(folderId);
            query = &remove;
        } else if (record->printPending && record->print.isValid()) {
            insert.addBindValue(folderId);
            insert.addBindValue(bindable(record->name));
            insert.addBindValue(record->print.size);
            insert.addBindValue(record->print.hash);
            query = &insert;
        }
        if (query && !query->exec())
            return false;
    }
    return true;
}

ContentPrint PicStore::storedPrint(int folderId, const QString &name)
{
    ContentPrint print;
    if (!open() || !printsReady)
        return print;
    QSqlQuery row(connection());
    row.setForwardOnly(true);
    row.prepare(QLatin1String(selectPrint));
    row.addBindValue(folderId);
    row.addBindValue(bindable(name));
    if (row.exec() && row.next()) {
        print.size = row.value(0).toLongLong();
        print.hash = row.value(1).toLongLong();
    }
    return print;
}

QList<PicStore::PrintMatch> PicStore::matches(const ContentPrint &print)
{
    QList<PrintMatch> found;
    if (!print.isValid() || !open() || !printsReady)
        return found;
    QSqlQuery rows(connection());
    rows.setForwardOnly(true);
    rows.prepare(QLatin1String(matchingPrints));
    rows.addBindValue(print.size);
    rows.addBindValue(print.hash);
    if (!rows.exec())
        return found;
    while (rows.next())
        found.append({rows.value(0).toInt(), stored(rows.value(1)), stored(rows.value(2))});
    return found;
}

bool PicStore::takeOver(const PrintMatch &from,
                        int folderId,
                        const QString &name,
                        const ContentPrint &print,
                        bool keepSource)
{
    if (!open() || !printsReady)
        return false;
    QSqlDatabase db = connection();
    if (!db.transaction())
        return false;
    const auto bindKeys = [&](QSqlQuery &query) {
        query.addBindValue(folderId);
        query.addBindValue(bindable(name));
        query.addBindValue(from.folderId);
        query.addBindValue(bindable(from.name));
    };
    QSqlQuery view(db);
    view.prepare(QLatin1String(keepSource ? copyPicFrom : movePic));
    bindKeys(view);
    bool done = view.exec() && view.numRowsAffected() == 1;
    if (done) {
        QSqlQuery insert(db);
        insert.prepare(QLatin1String(insertPrint));
        insert.addBindValue(folderId);
        insert.addBindValue(bindable(name));
        insert.addBindValue(print.size);
        insert.addBindValue(print.hash);
        done = insert.exec();
    }
    if (done && !keepSource) {
        QSqlQuery remove(db);
        remove.prepare(QLatin1String(removePrint));
        remove.addBindValue(bindable(from.name));
        remove.addBindValue(from.folderId);
        done = remove.exec();
    }
    if (done && db.commit())
        return true;
    db.rollback();
    return false;
}

QVariant PicStore::bindable(const QString &name)
{
    for (const QChar c : name) {
        if (c.isSurrogate())
            return PathSpelling::matchable(name) == name ? QVariant(name)
                                                         : QVariant(QFile::encodeName(name));
    }
    return name;
}

QString PicStore::stored(const QVariant &value)
{
    if (value.type() == QVariant::ByteArray)
        return QFile::decodeName(value.toByteArray());
    return value.toString();
}

void PicStore::close()
{
    if (hasConnection)
        dropConnection();
}

void PicStore::dropConnection()
{
    {
        QSqlDatabase db = connection();
        db.close();
    }
    // Removed, not only closed, so that a later open adds a fresh connection.
    QSqlDatabase::removeDatabase(connectionName());
    hasConnection = false;
    opened = false;
}

void PicStore::resetInstance()
{
    PicStore &store = instance();
    store.close();
    store.opened = false;
}
