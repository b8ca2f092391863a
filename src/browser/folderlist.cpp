/*
 * Keeps a folder's entries as one ordered list of counted records, reads them on the calling
 * thread or a pool thread, and walks, re-sorts, renames, removes and commits them. acquire and
 * reuse look for a known listing first. A pool task works on copies of the settings and fills a
 * Prepared, whose records adopt, merge or reconcile then move into a listing. entries, nameIndex,
 * firstPicture and lastIndex describe the same order and must change together. A listing dropped
 * from the cache lives on while a reference is held, and liveListings finds it again.
 */
#include "folderlist.h"

#include "base/appglobals.h"
#include "base/pathspelling.h"
#include "base/ref.h"
#include "base/settingskeys.h"
#include "decode/guardedreader.h"
#include "entrysorter.h"
#include "imageview/picscene.h"
#include "imageview/picstate.h"
#include "listingorder.h"
#include "quicklisting.h"
#include "store/picstore.h"
#include "thumb.h"
#include "thumbscene.h"

#include <QDir>
#include <QFileInfo>
#include <QGraphicsScene>
#include <QScopeGuard>
#include <QThreadPool>
#include <QtConcurrent>

#include <chrono>
#include <condition_variable>
#include <mutex>

FolderList::~FolderList()
{
    clear();
    // liveListings holds no reference, so a listing takes itself out here. The comparison leaves
    // the entry alone when another listing has since been stored under the same path.
    if (liveListings.value(path) == this)
        liveListings.remove(path);
    if (currentListing == this)
        currentListing = nullptr;
}

void FolderList::addRef()
{
    refs.ref();
}

void FolderList::release()
{
    if (!refs.deref())
        delete this;
}

QFileInfoList FolderList::listDirectory(int sortFlags) const
{
    if (!AppGlobals::nameFilters)
        return QFileInfoList();
    return listEntries(path, *AppGlobals::nameFilters, sortFlags, Keys::FolderDisplay.read() == 1);
}

// Takes everything it needs as arguments and touches no listing, because the pool tasks call it as
// well as listDirectory.
QFileInfoList FolderList::listEntries(const QString &path,
                                      const QStringList &nameFilters,
                                      int sortFlags,
                                      bool withFolders)
{
    // The orders beyond name and date take the entries unsorted and sort
    // them on their own keys.
    const bool ownOrder = ListingOrder::kindOf(sortFlags) != ListingOrder::Specified;
    // Oldest first is QDir's reversed time order; every other bit of a time
    // order, ignore-case included, is dropped.
    int sort = ownOrder ? int(QDir::Unsorted) : sortFlags;
    // QDir's time order is newest first. A sortFlags with Time alone therefore becomes Time with
    // Reversed, oldest first, and Time with Reversed becomes plain Time, newest first.
    if (!ownOrder && (sortFlags & QDir::Time))
        sort = (sortFlags & QDir::Reversed) ? int(QDir::Time) : int(QDir::Time | QDir::Reversed);
    if (withFolders)
        sort |= QDir::DirsFirst;
    // AllDirs lets folders through whatever the name patterns say; NoDot drops "." but leaves
    // "..", which is placed below.
    const QDir::Filters filters
            = withFolders ? QDir::Files | QDir::Readable | QDir::AllDirs | QDir::NoDot
                          : QDir::Files | QDir::Readable;

    QFileInfoList list = EntrySorter::list(path, nameFilters, filters, QDir::SortFlags(sort));
    if (ownOrder)
        ListingOrder::sort(list, sortFlags, withFolders);
    // The sort may have put ".." behind other folders. The first name beginning with two dots goes
    // to the top, and the search ends there.
    for (int i = 0; i < list.size(); ++i) {
        if (list.at(i).fileName().startsWith(QLatin1String(".."))) {
            if (i != 0)
                list.move(i, 0);
            break;
        }
    }
    return list;
}

namespace {
// Listings read in the background; never the global pool, which Qt's own
// image conversions on the GUI thread use.
QThreadPool &listingPool()
{
    static QThreadPool threads;
    return threads;
}

// Quick listings under way: an exact listing of names waits for them, so
// that the two reads of a huge folder neither share the machine's time nor
// hold their memory at once.
struct QuickGate
{
    // Guards running, which the thread that starts a quick listing raises and the pool thread that
    // finishes it lowers.
    std::mutex lock;
    std::condition_variable done;
    int running = 0;

    void enter()
    {
        const std::lock_guard<std::mutex> hold(lock);
        ++running;
    }
    void leave()
    {
        {
            const std::lock_guard<std::mutex> hold(lock);
            --running;
        }
        // Notified after the lock is let go, so a woken waiter can take it at once.
        done.notify_all();
    }
    void waitFor()
    {
        std::unique_lock<std::mutex> hold(lock);
        // Returns at once when no quick listing runs. After ten seconds the exact listing goes
        // ahead anyway: the gate saves time and memory, and the results do not depend on it.
        done.wait_for(hold, std::chrono::seconds(10), [this] { return running == 0; });
    }
};

QuickGate &quickGate()
{
    static QuickGate gate;
    return gate;
}
} // namespace

bool FolderList::waitForListings(int msecs)
{
    // A negative time is refused here because QThreadPool would take -1 as a wait without limit.
    return msecs >= 0 && listingPool().waitForDone(msecs);
}

QStringList FolderList::earlierSpellings(const QString &folderPath, const QString &canonical)
{
    // Earlier runs keyed a folder by the path they were given: its absolute
    // spellings still find the rows stored under them.
    QStringList earlier;
    // With canonical /b/pics and a folder given as /a/link, the result holds /a/link once even if
    // both spellings agree. A relative spelling is left out.
    for (const QString &spelling : {PathSpelling::absolute(folderPath), folderPath}) {
        if (spelling != canonical && QDir::isAbsolutePath(spelling) && !earlier.contains(spelling))
            earlier.append(spelling);
    }
    return earlier;
}

// Fills an empty listing: entries are appended, so reload clears first. Each listed name takes its
// stored record, or a new one, and the reference passes to entries. When the store fails, the
// result is false and path is already set, but there are no entries.
bool FolderList::load(const QString &folderPath)
{
    pending = false;
    quick = false;
    path = PathSpelling::canonical(folderPath);
    const QStringList earlier = earlierSpellings(folderPath, path);
    QHash<QString, PicState *> stored;
    if (!PicStore::instance().loadFolder(path, stored, folderId, earlier))
        return false;

    const QFileInfoList list = listDirectory(ListingOrder::current());
    // The list's size stands for "no picture yet", and the first entry that is not a folder
    // replaces it. For "..", "sub", "a.jpg" it becomes 2; with folders alone it stays at the size,
    // one past lastIndex.
    firstPicture = list.size();
    entries.reserve(list.size());
    nameIndex.reserve(list.size());
    for (int i = 0; i < list.size(); ++i) {
        const QString name = list.at(i).fileName();
        const bool isFolder = list.at(i).isDir();
        if (!isFolder && firstPicture == list.size())
            firstPicture = i;
        PicState *record = stored.take(name);
        if (record)
            record->isFolder = isFolder;
        else
            record = new PicState(name, isFolder);
        entries.append(record);
        nameIndex.insert(name, i);
    }
    lastIndex = entries.size() - 1;
    // Rows of files no longer listed stay in the store; their records go.
    for (PicState *left : qAsConst(stored))
        left->release();
    return true;
}

// clear leaves path in place, which is what makes this second load possible. If the load fails,
// the listing stays empty.
bool FolderList::reload()
{
    clear();
    return load(path);
}

// Gives back the reference held on each record and sets the positions of an empty listing, where
// lastIndex is -1 and entryCount gives 0. path and folderId are kept.
void FolderList::clear()
{
    for (int i = entries.size() - 1; i >= 0; --i)
        entries.at(i)->release();
    entries.clear();
    nameIndex.clear();
    current = 0;
    firstPicture = 0;
    lastIndex = -1;
    thumbsComplete = false;
}

// Finds a listing without reading the folder and returns it with a reference for the caller, or
// null. A cache hit leaves cacheOrder as it is, so age there counts from insertion, not from last
// use.
FolderList *FolderList::reuse(const QString &key)
{
    if (FolderList *hit = listingCache.value(key)) {
        hit->addRef();
        return hit;
    }
    FolderList *live = liveListings.value(key);
    if (!live)
        return nullptr;
    // Evicted, but a scene still shows it: the cache takes it back.
    live->addRef();
    cacheListing(key, live);
    return live;
}

// Adds a reference for the cache beside the one the caller holds. The key must not be in the cache
// yet, or cacheOrder would hold it twice; the callers look it up through reuse first or add a new
// folder's listing after that failed.
void FolderList::cacheListing(const QString &key, FolderList *listing)
{
    liveListings.insert(key, listing);
    listing->addRef();
    listingCache.insert(key, listing);
    cacheOrder.append(key);

    if (listingCache.size() > cacheLimit) {
        // The oldest key goes, unless it belongs to the listing of the picture on show. With A, B,
        // C over the limit and A current, B is evicted and A stays in front. An evicted listing
        // that a scene still holds survives its release.
        const bool firstIsCurrent = currentListing && cacheOrder.at(0) == currentListing->path;
        const QString victim = cacheOrder.takeAt(firstIsCurrent ? 1 : 0);
        if (FolderList *evicted = listingCache.take(victim))
            evicted->release();
    }
}

FolderList *FolderList::acquire(const QString &folderPath)
{
    const QString key = PathSpelling::canonical(folderPath);
    if (FolderList *known = reuse(key))
        return known;
    // A new listing starts with one reference, which becomes the caller's. On failure that same
    // reference is given back, and the listing is deleted with it.
    auto *listing = new FolderList;
    if (!listing->load(folderPath)) {
        listing->release();
        return nullptr;
    }
    cacheListing(key, listing);
    return listing;
}

// Releases the records left in entries. adopt, merge and reconcile swap out those a listing takes
// over and leave here those it has no use for.
FolderList::Prepared::~Prepared()
{
    for (PicState *record : qAsConst(entries))
        record->release();
}

// Splits a load in two: this part, on the calling thread, finds the folder's id and copies the
// settings, and the pool task reads the folder and the stored rows. A failure still gives a
// future, whose result is a null pointer, so callers wait for both outcomes in the same way.
QFuture<FolderList::PreparedPtr> FolderList::prepareInBackground(const QString &folderPath,
                                                                 bool namesOnly)
{
    const QString canonical = PathSpelling::canonical(folderPath);
    auto prepared = std::make_shared<Prepared>();
    prepared->path = canonical;
    bool stored = false;
    // The store is written (a new folder's id) on the GUI thread only.
    if (!AppGlobals::nameFilters
        || !PicStore::instance().folderIdFor(canonical,
                                             prepared->folderId,
                                             stored,
                                             earlierSpellings(folderPath, canonical)))
        return QtConcurrent::run(&listingPool(), [] { return PreparedPtr(); });
    // An empty storeFile tells the task that there are no rows to read, and each entry then gets a
    // new record.
    const QString storeFile = stored ? PicStore::instance().fileName() : QString();
    const QStringList filters = *AppGlobals::nameFilters;
    const int sortFlags = ListingOrder::current();
    prepared->sortFlags = sortFlags;
    const bool withFolders = Keys::FolderDisplay.read() == 1;
    prepared->namesOnly = namesOnly;
    return QtConcurrent::run(&listingPool(),
                             [prepared, storeFile, filters, sortFlags, withFolders]()
                                     -> PreparedPtr {
                                 if (prepared->namesOnly) {
                                     // The wait takes place on the pool thread, so the thread that
                                     // asked for the listing is not held up.
                                     quickGate().waitFor();
                                     listNames(*prepared, filters, withFolders);
                                     // The listing's own entries are gone: what
                                     // they took goes back to the system before
                                     // the grid grows.
                                     GuardedReader::releaseFreeMemory();
                                     return prepared;
                                 }
                                 QHash<QString, PicState *> records;
                                 if (!storeFile.isEmpty())
                                     PicStore::readRecords(storeFile, prepared->folderId, records);
                                 const QFileInfoList list = listEntries(prepared->path,
                                                                        filters,
                                                                        sortFlags,
                                                                        withFolders);
                                 // The same pairing of names and records as in load, but into
                                 // prepared, which no other thread reads until the future is
                                 // finished.
                                 prepared->firstPicture = list.size();
                                 prepared->entries.reserve(list.size());
                                 prepared->nameIndex.reserve(list.size());
                                 for (int i = 0; i < list.size(); ++i) {
                                     const QString name = list.at(i).fileName();
                                     const bool isFolder = list.at(i).isDir();
                                     if (!isFolder && prepared->firstPicture == list.size())
                                         prepared->firstPicture = i;
                                     PicState *record = records.take(name);
                                     if (record)
                                         record->isFolder = isFolder;
                                     else
                                         record = new PicState(name, isFolder);
                                     prepared->entries.append(record);
                                     prepared->nameIndex.insert(name, i);
                                 }
                                 // Rows of files no longer listed stay in the store; their records
                                 // go.
                                 for (PicState *left : qAsConst(records))
                                     left->release();
                                 return prepared;
                             });
}

// Lists without making records, for a listing whose quick read has made them already. names,
// folders and nameIndex share positions: names.at(i) is a folder when folders.at(i) is true, and
// nameIndex gives i for it.
void FolderList::listNames(Prepared &prepared, const QStringList &filters, bool withFolders)
{
    const QFileInfoList list = listEntries(prepared.path, filters, prepared.sortFlags, withFolders);
    prepared.firstPicture = list.size();
    prepared.names.reserve(list.size());
    prepared.folders.reserve(list.size());
    prepared.nameIndex.reserve(list.size());
    for (int i = 0; i < list.size(); ++i) {
        const bool isFolder = list.at(i).isDir();
        if (!isFolder && prepared.firstPicture == list.size())
            prepared.firstPicture = i;
        prepared.names.append(list.at(i).fileName());
        prepared.folders.append(isFolder);
        prepared.nameIndex.insert(prepared.names.last(), i);
    }
}

void FolderList::makeRecords(Prepared &prepared)
{
    // Names alone, with no quick listing to take them in (it failed, or
    // came after them): the records are read here.
    QHash<QString, PicState *> stored;
    PicStore::instance().loadFolder(prepared.path, stored, prepared.folderId, QStringList());
    // Records are appended in the order of names, so the nameIndex and firstPicture that listNames
    // worked out stay right.
    prepared.entries.reserve(prepared.names.size());
    for (int i = 0; i < prepared.names.size(); ++i) {
        PicState *record = stored.take(prepared.names.at(i));
        if (!record)
            record = new PicState(prepared.names.at(i), prepared.folders.at(i));
        // Set for stored records too: what the folder read found overrides what the record
        // carried.
        record->isFolder = prepared.folders.at(i);
        prepared.entries.append(record);
    }
    for (PicState *left : qAsConst(stored))
        left->release();
    prepared.namesOnly = false;
}

void FolderList::adopt(Prepared &prepared)
{
    // Emptied first, so the swaps below leave prepared with an empty list and its destructor has
    // nothing to release.
    clear();
    if (prepared.namesOnly)
        makeRecords(prepared);
    path = prepared.path;
    folderId = prepared.folderId;
    entries.swap(prepared.entries);
    nameIndex.swap(prepared.nameIndex);
    firstPicture = prepared.firstPicture;
    lastIndex = entries.size() - 1;
    quick = prepared.quick;
}

// Prepares a first listing for orders by name, to be replaced later by an exact one through
// reconcile. For any other order, or when the folder's id cannot be had, the future's result is
// null.
QFuture<FolderList::PreparedPtr> FolderList::prepareQuickly(const QString &folderPath)
{
    const QString canonical = PathSpelling::canonical(folderPath);
    const int sortFlags = ListingOrder::current();
    auto prepared = std::make_shared<Prepared>();
    prepared->path = canonical;
    prepared->sortFlags = sortFlags;
    prepared->quick = true;
    bool stored = false;
    // As prepareInBackground: the folder's id found here, its rows read there.
    if (!AppGlobals::nameFilters || !QuickListing::ordersByName(sortFlags)
        || !PicStore::instance().folderIdFor(canonical,
                                             prepared->folderId,
                                             stored,
                                             earlierSpellings(folderPath, canonical)))
        return QtConcurrent::run(&listingPool(), [] { return PreparedPtr(); });
    const QString storeFile = stored ? PicStore::instance().fileName() : QString();
    const QStringList filters = *AppGlobals::nameFilters;
    const bool withFolders = Keys::FolderDisplay.read() == 1;
    // Counted before the task is queued, not when it starts. An exact listing of names requested
    // right after this call then waits, even if its task gets a thread first.
    quickGate().enter();
    return QtConcurrent::run(&listingPool(), [prepared, storeFile, filters, withFolders] {
        // Its records made and what the read took given back, the exact
        // listing waiting for it may begin.
        const auto leave = qScopeGuard([] {
            // The guard is declared before names, folders and records, so it runs after they are
            // destroyed and their memory can go back. It also covers the early return; without
            // leave there, an exact listing would wait its full ten seconds.
            GuardedReader::releaseFreeMemory();
            quickGate().leave();
        });
        QStringList names;
        QVector<bool> folders;
        const bool listed = QuickListing::list(prepared->path,
                                               filters,
                                               prepared->sortFlags,
                                               withFolders,
                                               names,
                                               folders);
        if (!listed)
            return PreparedPtr();
        QHash<QString, PicState *> records;
        if (!storeFile.isEmpty())
            PicStore::readRecords(storeFile, prepared->folderId, records);
        // names.size() again means "no picture yet", as in load.
        prepared->firstPicture = names.size();
        prepared->entries.reserve(names.size());
        prepared->nameIndex.reserve(names.size());
        for (int i = 0; i < names.size(); ++i) {
            const QString &name = names.at(i);
            if (!folders.at(i) && prepared->firstPicture == names.size())
                prepared->firstPicture = i;
            PicState *record = records.take(name);
            if (record)
                record->isFolder = folders.at(i);
            else
                record = new PicState(name, folders.at(i));
            prepared->entries.append(record);
            prepared->nameIndex.insert(name, i);
        }
        for (PicState *left : qAsConst(records))
            left->release();
        return prepared;
    });
}

// Brings a finished background listing into the cache and returns the listing with a reference for
// the caller, or null for a null result. When a listing is already known and neither quick nor
// pending, prepared is left unused and its records go with it.
FolderList *FolderList::acquire(const QString &folderPath, const PreparedPtr &prepared)
{
    if (!prepared)
        return nullptr;
    const QString key = PathSpelling::canonical(folderPath);
    // What the listing thread took for its listing goes back to the
    // system, there, once it has been let go.
    QtConcurrent::run(&listingPool(), [] { GuardedReader::releaseFreeMemory(); });
    // Listed meanwhile (the picture on show opened it): that listing stays;
    // one still waiting for its listing takes this one in.
    if (FolderList *known = reuse(key)) {
        // An exact result replaces the order of a quick one, while the records already handed out
        // stay in use.
        if (known->quick && !prepared->quick) {
            known->reconcile(*prepared);
        } else if (known->pending) {
            // merge swaps whole records in, so a result of bare names needs them made first.
            // reconcile above does without, as it makes the few that are missing.
            if (prepared->namesOnly)
                makeRecords(*prepared);
            known->merge(*prepared);
        }
        return known;
    }
    auto *listing = new FolderList;
    listing->adopt(*prepared);
    cacheListing(key, listing);
    return listing;
}

bool FolderList::openInBrowser(const QString &folderPath,
                               ThumbScene *scene,
                               const PreparedPtr &prepared)
{
    FolderList *listing = prepared ? acquire(folderPath, prepared) : acquire(folderPath);
    if (!listing)
        return false;
    // setFolder gets the listing together with the reference acquired above. Without a scene that
    // reference is given back, and the cache's own keeps the listing ready for later.
    if (scene)
        scene->setFolder(listing);
    else
        listing->release();
    return true;
}

bool FolderList::wouldBeListed(const QFileInfo &info)
{
    // As the listing filters: readable entries, not hidden; files that
    // match the patterns, and folders when sub-folders are shown.
    if (!AppGlobals::nameFilters || !info.isReadable() || info.isHidden())
        return false;
    // ".." passes and "." does not, which matches the NoDot filter of listEntries.
    if (info.isDir())
        return Keys::FolderDisplay.read() == 1 && info.fileName() != QLatin1String(".");
    return info.isFile()
           && QDir::match(*AppGlobals::nameFilters, PathSpelling::matchable(info.fileName()));
}

// Makes a listing that knows its folder but has no entries yet, so a picture can be shown before
// its folder is read. The test comes first, so that a file no listing would hold neither adds a
// folder id to the store nor pushes another listing out of the cache.
FolderList *FolderList::pendingFor(const QFileInfo &info)
{
    if (!wouldBeListed(info))
        return nullptr;
    const QString key = PathSpelling::canonical(info.path());
    auto *listing = new FolderList;
    listing->path = key;
    bool stored = false;
    if (!PicStore::instance().folderIdFor(key,
                                          listing->folderId,
                                          stored,
                                          earlierSpellings(info.path(), key))) {
        listing->release();
        return nullptr;
    }
    listing->pending = true;
    // path has to be set by now: eviction compares it with the keys, and the destructor looks
    // itself up by it.
    cacheListing(key, listing);
    return listing;
}

// Puts one entry into a pending listing, at the end. Call it after find has failed for the name,
// as openPicture does, or the name would get two entries. entries keeps the record's first
// reference.
PicState *FolderList::addPending(const QFileInfo &info)
{
    if (!wouldBeListed(info))
        return nullptr;
    const QString name = info.fileName();
    PicState *record = PicStore::instance().readRecord(folderId, name);
    if (!record)
        record = new PicState(name, info.isDir());
    record->isFolder = info.isDir();
    entries.append(record);
    nameIndex.insert(name, entries.size() - 1);
    lastIndex = entries.size() - 1;
    // find makes the new entry the current one and adds the caller's reference.
    return find(name);
}

// Puts the full listing into a pending one and keeps the records it already had, since a scene may
// be showing them. With b waiting and a, b, c listed, the result is a, b, c with the waiting
// record in the middle; the listed record of b goes back to prepared. The moves asked for
// meanwhile are fetched through takeMove afterwards.
void FolderList::merge(Prepared &prepared)
{
    const QList<PicState *> waiting = entries;
    // Kept by name, because positions change with the swap.
    const QString currentName
            = current >= 0 && current < entries.size() ? entries.at(current)->name : QString();
    entries.swap(prepared.entries);
    nameIndex.swap(prepared.nameIndex);
    firstPicture = prepared.firstPicture;
    // What the listing thread made for them goes with prepared.
    prepared.entries.clear();
    for (PicState *record : waiting) {
        const int at = nameIndex.value(record->name, -1);
        if (at >= 0) {
            prepared.entries.append(entries.at(at));
            entries[at] = record;
            continue;
        }
        // Gone from the folder, or come since it was listed: the picture on
        // show stays an entry.
        entries.append(record);
        nameIndex.insert(record->name, entries.size() - 1);
    }
    lastIndex = entries.size() - 1;
    // The inner qMax keeps the upper bound at 0 for an empty listing, so current becomes 0 and not
    // -1.
    current = qBound(0, nameIndex.value(currentName, 0), qMax(0, lastIndex));
    pending = false;
    // The order was changed while it was listed.
    if (prepared.sortFlags != ListingOrder::current())
        resort(ListingOrder::current(), nullptr);
}

// Replaces a quick listing by the exact one, keeping records by name. If a, b, c were listed and
// exact names a, c, d, then a and c keep their records, d gets one from the store or a new one,
// and b is handed to exact, whose end releases it.
void FolderList::reconcile(Prepared &exact)
{
    const QString currentName
            = current >= 0 && current < entries.size() ? entries.at(current)->name : QString();
    const bool named = exact.namesOnly;
    // The pointers are copied before exact.entries is emptied; each reference then goes either to
    // the new list or back to exact.
    const QList<PicState *> given = exact.entries;
    const int count = named ? exact.names.size() : given.size();
    QList<PicState *> listed = entries;
    const QHash<QString, int> listedIndex = nameIndex;
    // What goes with exact: its records of names listed before, and the
    // records of entries it dropped.
    exact.entries.clear();
    QList<PicState *> next;
    next.reserve(count);
    for (int i = 0; i < count; ++i) {
        const QString name = named ? exact.names.at(i) : given.at(i)->name;
        const bool isFolder = named ? exact.folders.at(i) : given.at(i)->isFolder;
        const int was = listedIndex.value(name, -1);
        PicState *record = nullptr;
        if (was >= 0 && listed.at(was)) {
            record = listed.at(was);
            // Marks the record as used. What is not null after the loop was listed before and is
            // no longer in the folder.
            listed[was] = nullptr;
            if (!named)
                exact.entries.append(given.at(i));
        } else if (!named) {
            record = given.at(i);
        } else {
            // Come since the quick read.
            record = PicStore::instance().readRecord(folderId, name);
            if (!record)
                record = new PicState(name, isFolder);
        }
        record->isFolder = isFolder;
        next.append(record);
    }
    for (PicState *dropped : qAsConst(listed)) {
        if (dropped)
            exact.entries.append(dropped);
    }
    // No release is needed for the old list: each of its records is now either in entries or in
    // exact.entries.
    entries.swap(next);
    nameIndex.swap(exact.nameIndex);
    firstPicture = exact.firstPicture;
    lastIndex = entries.size() - 1;
    current = qBound(0, nameIndex.value(currentName, 0), qMax(0, lastIndex));
    quick = false;
    if (exact.sortFlags != ListingOrder::current())
        resort(ListingOrder::current(), nullptr);
}

// Works out where the moves kept by step, first and last lead once the listing is in, and forgets
// them. Returns the target position, or -1 when there is nothing to do; current is not changed, so
// the caller makes the move.
int FolderList::takeMove()
{
    if (pending || (stepsWaiting == 0 && endWaiting == 0))
        return -1;
    int target = current;
    if (endWaiting != 0)
        target = endWaiting > 0 ? firstPicture : lastIndex;
    const int count = lastIndex - firstPicture + 1;
    // The remainder can be negative in C++, hence the added count. With firstPicture 2, lastIndex
    // 6, current 3 and three steps back, (1 - 3) % 5 is -2, plus 5 is 3, and the target is 5: the
    // way is 2, 6, 5.
    if (count > 0 && target >= firstPicture)
        target = firstPicture + ((target - firstPicture + stepsWaiting) % count + count) % count;
    stepsWaiting = 0;
    endWaiting = 0;
    // A target equal to current counts as no move, for instance five steps among five pictures.
    return target == current || target < 0 || target > lastIndex ? -1 : target;
}

// Makes filePath the picture on show and its folder's listing the current one. With listLater the
// folder is not read here: a known listing is used or a pending one made. On false the current
// listing has not changed.
bool FolderList::openPicture(const QString &filePath, PicScene *scene, bool listLater)
{
    const QFileInfo info(filePath);
    // The folder as given: acquire keys it canonically and still looks up
    // the spelling it was given under, as earlier runs stored it.
    Ref<FolderList> listing;
    if (listLater) {
        listing.reset(reuse(PathSpelling::canonical(info.path())));
        if (!listing)
            listing.reset(pendingFor(info));
    } else {
        listing.reset(acquire(info.path()));
    }
    if (!listing)
        return false;
    // find also moves the listing's current position to this picture, where later steps start.
    Ref<PicState> state(listing->find(info.fileName()));
    if (!state && listing->pending)
        state.reset(listing->addPending(info));
    // Not an entry (a hidden file, a name the patterns do not match): the
    // picture on show keeps its listing, and its edits go on being counted
    // against it.
    if (!state)
        return false;
    // Changes are counted against the current listing, so they are written with its entries and
    // folder id before another takes its place.
    if (currentListing)
        currentListing->commit();
    // A plain pointer without a reference; the destructor clears it if this listing goes.
    currentListing = listing.get();
    // take passes both references to the scene. Without one, the two Refs release them on return.
    if (scene)
        scene->setPicture(listing.take(), state.take());
    return true;
}

// Moves current by delta and returns the record there with a reference for the caller. The
// reference on from is used up, either released here or returned with from itself.
PicState *FolderList::step(PicState *from, int delta, bool includeFolders)
{
    if (pending && from) {
        // Until the listing is in, the picture stays and the step is kept.
        stepsWaiting += delta;
        return from;
    }
    if (!includeFolders && firstPicture > lastIndex) {
        if (from)
            from->release();
        return nullptr;
    }
    const int low = includeFolders ? 0 : firstPicture;
    // Past either end the walk lands on the opposite end, without carrying the excess over. With
    // pictures at 2 to 5, a step of 1 from 5 gives 2, and a step of -1 from 2 gives 5.
    current += delta;
    if (current < low)
        current = lastIndex;
    else if (current > lastIndex)
        current = low;
    // from may be the record about to be returned, as in a folder with one picture; the reference
    // held by entries keeps it alive until addRef.
    if (from)
        from->release();
    // Reached for an empty listing with includeFolders, where current becomes 0 and lastIndex is
    // -1.
    if (current < 0 || current > lastIndex)
        return nullptr;
    PicState *state = entries.at(current);
    state->addRef();
    return state;
}

PicState *FolderList::first(bool includeFolders)
{
    if (pending && !entries.isEmpty()) {
        // A jump to an end overrides the steps asked for before it, so they are dropped. Steps
        // that follow are counted from that end by takeMove.
        endWaiting = 1;
        stepsWaiting = 0;
        PicState *state = entries.at(qBound(0, current, lastIndex));
        state->addRef();
        return state;
    }
    const int i = includeFolders ? 0 : firstPicture;
    // In a folder without pictures firstPicture is one past lastIndex, which ends here.
    if (i < 0 || i > lastIndex)
        return nullptr;
    current = i;
    PicState *state = entries.at(i);
    state->addRef();
    return state;
}

PicState *FolderList::last()
{
    if (pending && !entries.isEmpty()) {
        // As in first, with -1 standing for the last entry; the picture on show is returned until
        // the listing is in.
        endWaiting = -1;
        stepsWaiting = 0;
        PicState *state = entries.at(qBound(0, current, lastIndex));
        state->addRef();
        return state;
    }
    if (lastIndex < 0)
        return nullptr;
    current = lastIndex;
    PicState *state = entries.at(lastIndex);
    state->addRef();
    return state;
}

// Looks a name up and, when it is found, makes it the current entry: a lookup moves the position
// that step and neighbourPath start from. The result carries a reference for the caller.
PicState *FolderList::find(const QString &fileName)
{
    const auto found = nameIndex.constFind(fileName);
    if (found == nameIndex.constEnd() || found.value() < 0 || found.value() > lastIndex)
        return nullptr;
    current = found.value();
    PicState *state = entries.at(current);
    state->addRef();
    return state;
}

int FolderList::entryCount(bool includeFolders) const
{
    if (includeFolders)
        return lastIndex + 1;
    // With ten entries and firstPicture 3 this is 9 - 3 + 1 = 7. With folders alone firstPicture
    // is lastIndex + 1, which gives 0.
    return qMax(0, lastIndex - firstPicture + 1);
}

// Reads the folder again in the order asked for and arranges the existing records to match,
// together with their cells if thumbs is given. Files that are new are skipped, and entries whose
// files are gone are dropped.
bool FolderList::resort(int sortFlags, QList<Thumb *> *thumbs)
{
    const QFileInfoList list = listDirectory(sortFlags);
    QList<PicState *> sorted;
    QHash<QString, int> index;
    QList<Thumb *> sortedThumbs;
    // Indexed by old position; what is still false after the loop has lost its file.
    QVector<bool> kept(entries.size(), false);
    int newCurrent = current;
    sorted.reserve(entries.size());
    index.reserve(entries.size());

    for (const QFileInfo &info : list) {
        const QString name = info.fileName();
        const int p = nameIndex.value(name, -1);
        if (p < 0)
            continue; // created since the listing was loaded: reload picks it up
        kept[p] = true;
        // current follows its record: if a, b, c turns into c, b, a with a current, newCurrent
        // goes from 0 to 2.
        if (p == current)
            newCurrent = sorted.size();
        index.insert(name, sorted.size());
        sorted.append(entries.at(p));
        if (thumbs && p < thumbs->size())
            sortedThumbs.append(thumbs->at(p));
    }

    // Entries whose files are gone give back their references; their cells
    // leave the scene that showed them.
    for (int p = 0; p < entries.size(); ++p) {
        if (kept.at(p))
            continue;
        if (thumbs && p < thumbs->size()) {
            Thumb *thumb = thumbs->at(p);
            if (thumb->scene())
                thumb->scene()->removeItem(thumb);
            thumb->release();
        }
        entries.at(p)->release();
    }

    entries = sorted;
    nameIndex = index;
    if (thumbs)
        *thumbs = sortedThumbs;
    lastIndex = entries.size() - 1;
    current = qBound(0, newCurrent, qMax(0, lastIndex));
    // Folders come first in every order; only entries that went away move it.
    firstPicture = entries.size();
    for (int i = 0; i < entries.size(); ++i) {
        if (!entries.at(i)->isFolder) {
            firstPicture = i;
            break;
        }
    }
    return true;
}

// Sorts this listing first, with its cells, then the other cached ones, which get no cells to
// rearrange. This one is handled apart because it may have left the cache while a scene still
// shows it.
bool FolderList::resortAll(int sortFlags, QList<Thumb *> *thumbs)
{
    if (!resort(sortFlags, thumbs))
        return false;
    for (const QString &key : qAsConst(cacheOrder)) {
        FolderList *other = listingCache.value(key);
        if (other && other != this && !other->resort(sortFlags, nullptr))
            return false;
    }
    return true;
}

// Changes path and the liveListings key together, since the destructor finds its entry by path.
// The old key is removed only while it still leads to this listing.
void FolderList::setPathKey(FolderList *listing, const QString &newPath)
{
    if (liveListings.value(listing->path) == listing)
        liveListings.remove(listing->path);
    listing->path = newPath;
    liveListings.insert(newPath, listing);
}

// Carries a rename into this listing, the cached and live listings, and the store. The file or
// folder must already have its new name on disk: resort reads the folder and drops entries it does
// not find there.
void FolderList::renameEntry(const QString &givenOldPath,
                             const QString &givenNewPath,
                             QList<Thumb *> *thumbs)
{
    // Cached listings and stored folders are keyed by these spellings.
    const QString oldPath = PathSpelling::entry(givenOldPath);
    const QString newPath = PathSpelling::entry(givenNewPath);
    const QString oldName = QFileInfo(oldPath).fileName();
    bool renamedFolder = false;
    const auto found = nameIndex.constFind(oldName);
    if (found != nameIndex.constEnd()) {
        // Copied out before the removal, which makes the iterator invalid.
        const int position = found.value();
        nameIndex.remove(oldName);
        PicState *entry = entries.at(position);
        entry->rename(QFileInfo(newPath).fileName());
        nameIndex.insert(entry->name, position);
        renamedFolder = entry->isFolder;
        resort(ListingOrder::current(), thumbs);
    }

    // The slash at the end of the prefix keeps siblings out: renaming /a/pics affects /a/pics/sub
    // but not /a/pics2.
    if (renamedFolder) {
        // Listings of the folder and of every folder inside it move to the new path.
        const QString prefix = oldPath + QLatin1Char('/');
        const auto renamed
                = [&](const QString &key) { return key == oldPath || key.startsWith(prefix); };
        for (int i = 0; i < cacheOrder.size(); ++i) {
            const QString key = cacheOrder.at(i);
            if (!renamed(key))
                continue;
            // For /a/pics renamed to /a/new, the key /a/pics/sub keeps its tail "/sub" and becomes
            // /a/new/sub.
            const QString newKey = newPath + key.mid(oldPath.size());
            FolderList *moved = listingCache.take(key);
            if (moved) {
                setPathKey(moved, newKey);
                listingCache.insert(newKey, moved);
            }
            cacheOrder[i] = newKey;
        }
        // Catches listings that have left the cache but are still held. A copy is walked, because
        // setPathKey changes liveListings.
        const QList<FolderList *> alive = liveListings.values();
        for (FolderList *listing : alive) {
            if (renamed(listing->path))
                setPathKey(listing, newPath + listing->path.mid(oldPath.size()));
        }
    }
    PicStore::instance().renameEntry(oldPath, newPath, renamedFolder ? -1 : folderId);
}

void FolderList::renameCached(const QString &oldPath, const QString &newPath)
{
    // The listing is looked up by the folder of the new path, which a rename within one folder
    // leaves the same.
    const QString key = PathSpelling::folderOf(newPath);
    if (FolderList *listing = listingCache.value(key))
        listing->renameEntry(oldPath, newPath, nullptr);
}

// Drops the entries at the given paths, releases their records and removes their rows from the
// store. The other entries keep their order, so the positions are corrected by counting and the
// folder is not read again.
void FolderList::removeFiles(const QStringList &givenPaths)
{
    // Compared in the spelling of this listing's entries, whatever spelling
    // the caller had.
    const QStringList filePaths = PathSpelling::entries(givenPaths);
    QList<PicState *> keptEntries;
    QHash<QString, int> index;
    int removedUpToCurrent = 0;
    int removedBeforeFirstPicture = 0;
    for (int i = 0; i < entries.size(); ++i) {
        PicState *entry = entries.at(i);
        if (filePaths.contains(entryPath(entry->name))) {
            if (i <= current)
                ++removedUpToCurrent;
            if (i < firstPicture)
                ++removedBeforeFirstPicture;
            entry->release();
            continue;
        }
        index.insert(entry->name, keptEntries.size());
        keptEntries.append(entry);
    }
    // A removed current entry counts as well, so current ends just before what followed it. With
    // current 2 and entries 1 and 2 removed it becomes 0, and a step forward lands on the former
    // entry 3. It can be -1 when the first entry goes.
    current -= removedUpToCurrent;
    firstPicture -= removedBeforeFirstPicture;
    entries = keptEntries;
    nameIndex = index;
    lastIndex = entries.size() - 1;
    // Without any picture left, firstPicture goes back to one past the end.
    if (firstPicture > lastIndex)
        firstPicture = entries.size();
    PicStore::instance().removeEntries(filePaths, folderId);
}

QString FolderList::entryPath(const QString &name) const
{
    return PathSpelling::join(path, name);
}

// Tells which picture a step would reach without moving current, wrapping among the pictures
// alone. The result is empty when there is no other picture, since the wrap then leads back to
// current.
QString FolderList::neighbourPath(int delta) const
{
    if (firstPicture > lastIndex || current < 0 || current > lastIndex)
        return QString();
    int i = current + delta;
    if (i < firstPicture)
        i = lastIndex;
    else if (i > lastIndex)
        i = firstPicture;
    if (i == current)
        return QString();
    return entryPath(entries.at(i)->name);
}

void FolderList::noteChange()
{
    if (!currentListing)
        return;
    // The count is raised before the test, so the commit comes with the first change beyond
    // batchLimit.
    if (++currentListing->pendingChanges > batchLimit)
        currentListing->commit();
}

void FolderList::commit()
{
    if (pendingChanges == 0)
        return;
    const bool written = PicStore::instance().commit(entries, folderId);
    // Changes were counted per edit, but after a failed write they are counted per record: five
    // edits to two pictures leave 2 if both are still marked changed.
    pendingChanges = 0;
    if (!written) {
        // The store marked the batch changed again; count it, so the next
        // commit (another picture opened, or shutdown) retries it.
        for (const PicState *entry : qAsConst(entries))
            pendingChanges += entry->changed ? 1 : 0;
    }
}

void FolderList::commitCurrent()
{
    if (currentListing)
        currentListing->commit();
}

// Empties the cache. Each listing is taken out of it before its release, which may delete the
// listing. One that a scene still holds stays alive and can be found through liveListings. No
// changes are written here; commitCurrent does that.
void FolderList::releaseAll()
{
    const QStringList paths = cacheOrder;
    cacheOrder.clear();
    for (const QString &key : paths) {
        if (FolderList *listing = listingCache.take(key))
            listing->release();
    }
    listingCache.clear();
}

// Brings the listing in line with a new read of its folder and tells whether anything changed. New
// names take their records from stored, and what is left in stored stays with the caller. The
// entry named keep remains even if its file is gone, and the cells of names in redraw are given
// up.
bool FolderList::follow(const QFileInfoList &listed,
                        QHash<QString, PicState *> &stored,
                        const QString &keep,
                        const QSet<QString> &redraw,
                        QList<Thumb *> *thumbs)
{
    const QString currentName
            = current >= 0 && current < entries.size() ? entries.at(current)->name : QString();
    QList<PicState *> sorted;
    QList<Thumb *> sortedThumbs;
    QVector<bool> kept(entries.size(), false);
    sorted.reserve(listed.size() + 1);
    bool cellsToMake = false;
    // thumbs may be shorter than entries, so a position beyond its end counts as having no cell.
    const auto thumbAt
            = [thumbs](int p) { return thumbs && p < thumbs->size() ? thumbs->at(p) : nullptr; };
    for (const QFileInfo &info : listed) {
        const QString name = info.fileName();
        const int p = nameIndex.value(name, -1);
        PicState *record = nullptr;
        if (p >= 0) {
            kept[p] = true;
            record = entries.at(p);
        } else {
            record = stored.take(name);
            if (!record)
                record = new PicState(name, info.isDir());
            record->isFolder = info.isDir();
            cellsToMake = true;
        }
        sorted.append(record);
        if (thumbs) {
            Thumb *thumb = p >= 0 ? thumbAt(p) : nullptr;
            if (thumb && redraw.contains(name)) {
                // The cell goes; a new one reads the file as it is now.
                if (thumb->scene())
                    thumb->scene()->removeItem(thumb);
                thumb->release();
                thumb = nullptr;
                cellsToMake = true;
            }
            // A null stands for a cell still to be made, so that each cell keeps the position of
            // its record.
            sortedThumbs.append(thumb);
        }
    }
    const int keptAt = keep.isEmpty() ? -1 : nameIndex.value(keep, -1);
    if (keptAt >= 0 && !kept.at(keptAt)) {
        // Where it was, as near as the entries before it allow.
        const int at = qMin(keptAt, int(sorted.size()));
        kept[keptAt] = true;
        sorted.insert(at, entries.at(keptAt));
        if (thumbs)
            sortedThumbs.insert(at, thumbAt(keptAt));
    }
    // Records are compared by pointer and position, so a new order alone counts as a change. On
    // this return the listing is as it was: a new record or a given-up cell would have set
    // cellsToMake.
    if (!cellsToMake && sorted == entries)
        return false;

    for (int p = 0; p < entries.size(); ++p) {
        if (kept.at(p))
            continue;
        if (Thumb *thumb = thumbAt(p)) {
            if (thumb->scene())
                thumb->scene()->removeItem(thumb);
            thumb->release();
        }
        entries.at(p)->release();
    }
    entries = sorted;
    nameIndex.clear();
    nameIndex.reserve(entries.size());
    for (int i = 0; i < entries.size(); ++i)
        nameIndex.insert(entries.at(i)->name, i);
    if (thumbs)
        *thumbs = sortedThumbs;
    lastIndex = entries.size() - 1;
    // If the current entry is gone, its old position is used within the new bounds: with current 9
    // of ten entries and that file deleted, it becomes 8.
    current = qBound(0, nameIndex.value(currentName, current), qMax(0, lastIndex));
    firstPicture = entries.size();
    for (int i = 0; i < entries.size(); ++i) {
        if (!entries.at(i)->isFolder) {
            firstPicture = i;
            break;
        }
    }
    // Marks the set of cells as unfinished, because new or redrawn entries have none yet.
    if (cellsToMake)
        thumbsComplete = false;
    return true;
}
