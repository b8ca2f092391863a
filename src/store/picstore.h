#pragma once

#include <QVariant>

#include <QCoreApplication>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

class PicState;
class QSqlDatabase;
struct ContentPrint;

// The picture settings store: an SQLite file that remembers the view of every
// picture (table Pics, keyed by folder id and file name) and the id of every
// folder ever listed (table Folders), so that renaming a folder touches only
// Folders. One process-wide object on the GUI thread; the folder listing reads
// and commits through it, renames and removals update it directly, and the main
// window closes it at shutdown. All statements run on the default connection.
// Beside each stored view, table Prints keeps its file's content print, by
// which a view finds its file again after another program moved it.
//
// Names, paths and view fields are bound as parameters. The folder id, an
// integer the store itself handed out and never text from outside, is
// formatted into the text of the two reads of a folder's rows (the count and
// the select). A new folder's id is looked up and added under
// one immediate write transaction, so viewers started together on the same
// file never hand out one id twice.
class PicStore
{
    Q_DECLARE_TR_FUNCTIONS(PicStore)

public:
    static PicStore &instance(); // the one process-wide store
    // Opens the database once; later calls return true at once. A file that is
    // not a database is refused with a message and left as it is; the next
    // call tries again.
    bool open();
    bool isOpen() const;
    // Sets folderId and fills records with the folder's stored records (one
    // reference each, passed to the caller). False when the store cannot open;
    // folderId is then left as it was. A folder not stored under folderPath
    // but under one of its earlier spellings takes over that row, which is
    // stored under folderPath from then on.
    bool loadFolder(const QString &folderPath,
                    QHash<QString, PicState *> &records,
                    int &folderId,
                    const QStringList &earlierSpellings = QStringList());
    // The first half of loadFolder: sets folderId, and stored to whether the
    // folder has rows to read (false for a folder new to the store). False
    // when the store cannot open or the folder cannot be added.
    bool folderIdFor(const QString &folderPath,
                     int &folderId,
                     bool &stored,
                     const QStringList &earlierSpellings = QStringList());
    // The second half, on any thread: the folder's stored records (one
    // reference each, passed to the caller) read from the store's file
    // (fileName()) through a read-only connection of the calling thread's
    // own, so that a listing thread reads them beside the GUI thread's.
    static bool readRecords(const QString &databaseFile,
                            int folderId,
                            QHash<QString, PicState *> &records);
    // The stored record of one entry of the folder (a new reference), or null
    // when the store holds none.
    PicState *readRecord(int folderId, const QString &name);
    // The file of the open store; empty while it is not open.
    QString fileName() const;
    // Writes the changed and deleted records of one listing in one transaction.
    // A batch that fails is rolled back and shown; its records stay changed, so
    // the next commit writes them.
    bool commit(const QList<PicState *> &records, int folderId);
    // The print stored beside the view of an entry; invalid when there is none.
    ContentPrint storedPrint(int folderId, const QString &name);
    // A stored view whose print matches, and where its file was.
    struct PrintMatch
    {
        int folderId = 0;
        QString folderPath;
        QString name;
    };
    // The stored views with that print, the oldest print first.
    QList<PrintMatch> matches(const ContentPrint &print);
    // The view of from becomes the view of name in folderId (whose print is
    // print), in one transaction: moved, or copied when keepSource. False,
    // with nothing changed, when from's view is no longer stored.
    bool takeOver(const PrintMatch &from,
                  int folderId,
                  const QString &name,
                  const ContentPrint &print,
                  bool keepSource);
    // Whether the store keeps prints (not in a read-only file made before them).
    bool keepsPrints() const { return opened && printsReady; }
    // folderId -1: a folder was renamed.
    void renameEntry(const QString &oldPath, const QString &newPath, int folderId);
    void removeEntries(const QStringList &filePaths, int folderId);
    // The row of a file copied or moved into another folder: toName in
    // toFolderId takes the row of fromName in fromFolderId, or none when
    // that has none (a file replaced there loses its own). The row copied
    // from stays; a move removes it with the listing's entry.
    void copyEntry(int fromFolderId,
                   const QString &fromName,
                   int toFolderId,
                   const QString &toName);
    // Closes and removes the connection; a later open starts afresh.
    void close();
    // Tests: close and forget everything, as at process start.
    static void resetInstance();
    // Loads the SQLite driver's plugin (and SQLite with it) on a pool thread,
    // so that the first open, on the GUI thread, finds the library linked in.
    // Only the library is loaded there; the driver itself is made by open().
    static void prepareDriver();

    // A file name or path as the store binds it: text, except for a name
    // holding bytes that are not UTF-8 (lone surrogates, see FileNameCodec),
    // which SQLite's text would garble; that one is bound as its bytes, a
    // BLOB, which never equals a text. stored() reads either back.
    static QVariant bindable(const QString &name);
    static QString stored(const QVariant &value);

private:
    PicStore() = default;
    PicStore(const PicStore &) = delete;
    PicStore &operator=(const PicStore &) = delete;

    // Checks that the file really is a database and creates the tables it
    // lacks. False with the driver's error text.
    bool prepareDatabase(QSqlDatabase &db, QString &error);
    // Checks the file reads whole and adds the tables it lacks, in one
    // transaction; false with the driver's error text.
    bool addMissingTables(QSqlDatabase &db, QString &error);
    // Whether the Prints table has exactly the columns this program writes.
    static bool printsTableFits(QSqlDatabase &db);
    // The prints of the records of one batch, inside its transaction.
    bool writePrints(QSqlDatabase &db, const QList<PicState *> &records, int folderId);
    enum class FolderLookup { Stored, New, Failed };
    // The folder's id, found (under its spelling or an earlier one) or newly
    // added with the next free id in one write transaction; Failed with the
    // driver's error text when it can be neither read nor added.
    FolderLookup folderIdFor(const QString &folderPath,
                             const QStringList &earlierSpellings,
                             int &id,
                             QString &error);
    // Reads the folder's rows through db into records.
    static void readRows(QSqlDatabase db, int folderId, QHash<QString, PicState *> &records);
    // Drops the default connection entirely, so a later open starts afresh.
    void dropConnection();

    bool opened = false;
    bool hasConnection = false;
    bool printsReady = false;
};
