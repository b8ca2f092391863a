#pragma once

#include <QAtomicInt>
#include <QFileInfoList>
#include <QFuture>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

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
    static bool openPicture(const QString &filePath, PicScene *scene);
    // listed, when given, is the folder's listing made by listInBackground:
    // the disk is not read again, and the listing is taken (left empty) and
    // let go as soon as the records are made.
    static FolderList *acquire(const QString &folderPath, QFileInfoList *listed);
    static bool openInBrowser(const QString &folderPath,
                              ThumbScene *scene,
                              QFileInfoList *listed = nullptr);
    // Lists the folder on a thread of its own, as load() would list it (the
    // settings and name patterns it reads are taken here, on the GUI
    // thread), so that a huge folder does not hold the window.
    static QFuture<QFileInfoList> listInBackground(const QString &folderPath);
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

    // Keys the listing by the canonical spelling of folderPath; listed, when
    // given, is its listing already made.
    bool load(const QString &folderPath, QFileInfoList *listed = nullptr);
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
    int firstPicture = 0;          // entries before it are folders
    int lastIndex = -1;
    int folderId = 0;
    int pendingChanges = 0;
    bool thumbsComplete = false;

private:
    ~FolderList();

    static void setPathKey(FolderList *listing, const QString &newPath);
    // The entries of the folder at path, sorted; any thread.
    static QFileInfoList listEntries(const QString &path,
                                     const QStringList &nameFilters,
                                     int sortFlags,
                                     bool withFolders);

    QAtomicInt refs{1};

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
