#pragma once

#include <QAtomicInt>
#include <QFileInfo>
#include <QFileInfoList>
#include <QFuture>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>

class PicScene;
class PicState;
class Thumb;
class ThumbScene;

// One folder as the viewer shows it: its entries in display order, each a
// PicState. Reference counted and kept in a process-wide cache of at most
// five folders keyed by the folder's one spelling (PathSpelling::canonical),
// so both views and a folder visited again however it is named share the
// same records and thumbnails. The listing of the
// picture on show is the current listing: it counts records that became
// changed and writes them to the picture settings store in batches.
class FolderList
{
public:
    // Most listings the cache keeps.
    static constexpr int cacheLimit = 5;
    // A batch is written once more than this many records became changed.
    static constexpr int batchLimit = 20;

    FolderList() = default;
    FolderList(const FolderList &) = delete;
    FolderList &operator=(const FolderList &) = delete;

    // A listing of folderPath (any spelling) with one reference for the
    // caller, or null when its records cannot be read from the store.
    static FolderList *acquire(const QString &folderPath);
    // Shows the picture in the image scene; false, with nothing changed, when
    // its folder cannot be listed or the file is not one of its entries.
    // listLater: a folder not listed yet gets a listing of the picture
    // alone at once, which waits (pending) for its whole listing: prepared
    // in the background by the caller, it arrives through acquire(). The
    // picture must be one the listing would hold.
    static bool openPicture(const QString &filePath, PicScene *scene, bool listLater = false);
    // A folder's entries in display order with their records (one reference
    // each), made on a listing thread for a listing to take over on the GUI
    // thread; what is not taken is released with it.
    struct Prepared
    {
        Prepared() = default;
        Prepared(const Prepared &) = delete;
        Prepared &operator=(const Prepared &) = delete;
        ~Prepared();
        QString path; // canonical
        int folderId = 0;
        QList<PicState *> entries;
        QHash<QString, int> nameIndex;
        int firstPicture = 0;
        int sortFlags = 0;  // the order the entries are in
        bool quick = false; // from prepareQuickly
        // Names and kinds in place of entries and records: the exact listing
        // a quick one takes in, which has the records already.
        bool namesOnly = false;
        QStringList names;
        QVector<bool> folders;
    };
    using PreparedPtr = std::shared_ptr<Prepared>;
    // Lists the folder and makes its records on a thread of its own: the
    // folder's id is found in the store here, its stored rows are read on
    // that thread through a connection of its own. Null at once (after the
    // store's message) when the store cannot give the folder an id.
    // namesOnly: the names alone, for a quick listing to take in.
    static QFuture<PreparedPtr> prepareInBackground(const QString &folderPath,
                                                    bool namesOnly = false);
    // As prepareInBackground, but the entries from a plain read of the
    // folder (QuickListing), for a first screen while the exact listing is
    // made; null when the order needs more than names.
    static QFuture<PreparedPtr> prepareQuickly(const QString &folderPath);
    // The listing of a folder prepared in the background, taken over; a
    // pending listing of the folder takes it in, keeping its records, and so
    // does a quick one (reconcile).
    static FolderList *acquire(const QString &folderPath, const PreparedPtr &prepared);
    // Shows the folder's listing in the scene: the one prepared, when given,
    // else one listed here.
    static bool openInBrowser(const QString &folderPath,
                              ThumbScene *scene,
                              const PreparedPtr &prepared = PreparedPtr());
    // Waits at most msecs (none when negative) for the listings started in
    // the background; true when none is going.
    static bool waitForListings(int msecs);
    // How long a folder's opening waits for its listing before the window
    // goes on without it, ms; negative: never.
    static inline int listingPatience = 50;
    static void renameCached(const QString &oldPath, const QString &newPath);
    static void noteChange();
    static void commitCurrent();
    static void releaseAll();

    static FolderList *currentFolderList() { return currentListing; }
    static void setCurrentFolderList(FolderList *listing) { currentListing = listing; }
    // The cached paths in the order they entered the cache.
    static QStringList cachedPaths() { return cacheOrder; }
    // The cached listing of a folder spelled canonically, or null.
    static FolderList *cached(const QString &path) { return listingCache.value(path); }
    // The listing alive for a folder spelled canonically (cached, or held by
    // a scene), or null; no reference for the caller.
    static FolderList *listingOf(const QString &path) { return liveListings.value(path); }

    void addRef();
    void release();
    int refCount() const { return refs.loadRelaxed(); }

    // Keys the listing by the canonical spelling of folderPath.
    bool load(const QString &folderPath);
    // Takes over the entries and records prepared in the background.
    void adopt(Prepared &prepared);
    bool reload();
    void clear();

    // Each returned record carries a new reference and becomes the current entry.
    PicState *step(PicState *from, int delta, bool includeFolders);
    PicState *first(bool includeFolders);
    PicState *last();
    PicState *find(const QString &fileName);
    int entryCount(bool includeFolders) const;

    // thumbs, when given, is kept parallel to the entries.
    bool resort(int sortFlags, QList<Thumb *> *thumbs);
    bool resortAll(int sortFlags, QList<Thumb *> *thumbs);
    void renameEntry(const QString &oldPath, const QString &newPath, QList<Thumb *> *thumbs);
    void removeFiles(const QStringList &filePaths);
    // The path of the entry called name, in the spelling both scenes use.
    QString entryPath(const QString &name) const;
    // The path of the picture step(current, delta, false) would give,
    // without moving; empty when that is the current entry or none.
    QString neighbourPath(int delta) const;
    void commit();

    // The folder's entries as listed on disk, in the order sortFlags gives.
    QFileInfoList listDirectory(int sortFlags) const;

    QString path;                  // canonical spelling; the cache key
    QHash<QString, int> nameIndex; // file name -> position in entries
    QList<PicState *> entries;     // one reference each
    int current = 0;
    int firstPicture = 0; // entries before it are folders
    int lastIndex = -1;
    int folderId = 0;
    int pendingChanges = 0;
    bool thumbsComplete = false;
    // Holds only the pictures opened while the whole listing is on its way.
    // Steps taken meanwhile stay where they are and are counted; once the
    // listing arrives, takeMove() gives the entry they lead to.
    bool pending = false;
    // Listed quickly: until the exact listing is in, it may hold entries
    // that listing drops, or lack some, or have them out of order.
    bool quick = false;
    // The entry the steps taken while pending lead to, now that the listing
    // is in; -1 when none was taken or it is the current one. Forgets them.
    int takeMove();

    // Takes in the folder as listed again by another program's changes, in
    // this listing's order: entries come and go by name, those still there
    // keep their records and thumbnails (thumbs, when given, is kept
    // parallel; a new entry's place holds null), and a new entry takes its
    // record from stored (what is taken leaves it). The entry named keep
    // stays though it is not listed; the entries named in redraw (files
    // rewritten) keep their records but lose their thumbnails, whose places
    // hold null. The store's rows stay as they are. True when the entries
    // or thumbnails changed.
    bool follow(const QFileInfoList &listed,
                QHash<QString, PicState *> &stored,
                const QString &keep,
                const QSet<QString> &redraw,
                QList<Thumb *> *thumbs);

private:
    ~FolderList();

    static void setPathKey(FolderList *listing, const QString &newPath);
    // The cached or live listing for key with a reference for the caller,
    // or null; a live one evicted earlier goes back into the cache.
    static FolderList *reuse(const QString &key);
    // Puts a new listing into the cache (and the live listings) with one
    // more reference, evicting the oldest past cacheLimit.
    static void cacheListing(const QString &key, FolderList *listing);
    // Spellings of folderPath other than its canonical one under which
    // earlier runs stored its rows.
    static QStringList earlierSpellings(const QString &folderPath, const QString &canonical);
    // The entries of the folder at path, sorted; any thread.
    static QFileInfoList listEntries(const QString &path,
                                     const QStringList &nameFilters,
                                     int sortFlags,
                                     bool withFolders);

    // Whether the folder's listing would hold the file.
    static bool wouldBeListed(const QFileInfo &info);
    // A pending listing of the picture's folder, with a reference for the
    // caller; null when the picture would not be listed.
    static FolderList *pendingFor(const QFileInfo &info);
    // Adds a pending listing's record for the picture and makes it the
    // current entry (a new reference); null when it would not be listed.
    PicState *addPending(const QFileInfo &info);
    // Takes the whole listing in: each pending record takes the place of
    // the entry of its name (one the listing missed goes last).
    void merge(Prepared &prepared);
    // The names (and kinds) of the folder's exact listing; any thread.
    static void listNames(Prepared &prepared, const QStringList &filters, bool withFolders);
    // Records for a listing of names alone, from the store.
    static void makeRecords(Prepared &prepared);
    // Takes the exact listing in after a quick one: its entries in its
    // order, the records of names both hold kept (with their cells and
    // edits), those it dropped released with prepared.
    void reconcile(Prepared &exact);

    friend class FolderWatch; // lists folders on its own thread

    QAtomicInt refs {1};
    int stepsWaiting = 0;
    // 1: First was asked for while pending, -1: Last, 0: neither.
    int endWaiting = 0;

    // The cache holds one reference on each listing it keeps.
    static inline QHash<QString, FolderList *> listingCache;
    static inline QStringList cacheOrder;
    // Every listing alive, cached or not, by path; holds no references. A path
    // asked for again while a scene still holds its evicted listing gets that
    // same listing back, so one path never has two listings at once.
    static inline QHash<QString, FolderList *> liveListings;
    // Holds no reference.
    static inline FolderList *currentListing = nullptr;
};
