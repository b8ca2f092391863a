#include "folderlist.h"

#include "entrysorter.h"
#include "listingorder.h"
#include "pathspelling.h"
#include "thumb.h"
#include "thumbscene.h"
#include "app/appglobals.h"
#include "decode/guardedreader.h"
#include "imageview/picscene.h"
#include "imageview/picstate.h"
#include "prefs/settingskeys.h"
#include "store/picstore.h"

#include <QDir>
#include <QFileInfo>
#include <QGraphicsScene>
#include <QThreadPool>
#include <QtConcurrent>

FolderList::~FolderList()
{
    clear();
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
    if (!ownOrder && (sortFlags & QDir::Time))
        sort = (sortFlags & QDir::Reversed) ? int(QDir::Time) : int(QDir::Time | QDir::Reversed);
    if (withFolders)
        sort |= QDir::DirsFirst;
    const QDir::Filters filters = withFolders
            ? QDir::Files | QDir::Readable | QDir::AllDirs | QDir::NoDot
            : QDir::Files | QDir::Readable;

    QFileInfoList list = EntrySorter::list(path, nameFilters, filters, QDir::SortFlags(sort));
    if (ownOrder)
        ListingOrder::sort(list, sortFlags, withFolders);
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
} // namespace

QFuture<QFileInfoList> FolderList::listInBackground(const QString &folderPath)
{
    const QString canonical = PathSpelling::canonical(folderPath);
    if (!AppGlobals::nameFilters)
        return QtConcurrent::run(&listingPool(), [] { return QFileInfoList(); });
    const QStringList filters = *AppGlobals::nameFilters;
    const int sortFlags = ListingOrder::current();
    const bool withFolders = Keys::FolderDisplay.read() == 1;
    return QtConcurrent::run(&listingPool(), [canonical, filters, sortFlags, withFolders] {
        return listEntries(canonical, filters, sortFlags, withFolders);
    });
}

bool FolderList::waitForListings(int msecs)
{
    return msecs >= 0 && listingPool().waitForDone(msecs);
}

bool FolderList::load(const QString &folderPath, QFileInfoList *listed)
{
    path = PathSpelling::canonical(folderPath);
    // Earlier runs keyed a folder by the path they were given: its absolute
    // spellings still find the rows stored under them.
    QStringList earlier;
    for (const QString &spelling : {PathSpelling::absolute(folderPath), folderPath}) {
        if (spelling != path && QDir::isAbsolutePath(spelling) && !earlier.contains(spelling))
            earlier.append(spelling);
    }
    QHash<QString, PicState *> stored;
    if (!PicStore::instance().loadFolder(path, stored, folderId, earlier))
        return false;

    QFileInfoList list;
    if (listed)
        list.swap(*listed);
    else
        list = listDirectory(ListingOrder::current());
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
    if (listed) {
        // A listing made on another thread was kept in that thread's heap:
        // what it took goes back to the system now, before the grid grows.
        list.clear();
        GuardedReader::releaseFreeMemory();
    }
    return true;
}

bool FolderList::reload()
{
    clear();
    return load(path);
}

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

FolderList *FolderList::acquire(const QString &folderPath)
{
    return acquire(folderPath, nullptr);
}

FolderList *FolderList::acquire(const QString &folderPath, QFileInfoList *listed)
{
    const QString key = PathSpelling::canonical(folderPath);
    if (FolderList *hit = listingCache.value(key)) {
        hit->addRef();
        return hit;
    }

    FolderList *listing = liveListings.value(key);
    if (listing) {
        // Evicted, but a scene still shows it: the cache takes it back.
        listing->addRef();
    } else {
        listing = new FolderList;
        if (!listing->load(folderPath, listed)) {
            listing->release();
            return nullptr;
        }
        liveListings.insert(key, listing);
    }
    listing->addRef();
    listingCache.insert(key, listing);
    cacheOrder.append(key);

    if (listingCache.size() > cacheLimit) {
        const bool firstIsCurrent = currentListing && cacheOrder.at(0) == currentListing->path;
        const QString victim = cacheOrder.takeAt(firstIsCurrent ? 1 : 0);
        if (FolderList *evicted = listingCache.take(victim))
            evicted->release();
    }
    return listing;
}

bool FolderList::openPicture(const QString &filePath, PicScene *scene)
{
    const QFileInfo info(filePath);
    // The folder as given: acquire keys it canonically and still looks up
    // the spelling it was given under, as earlier runs stored it.
    FolderList *listing = acquire(info.path());
    if (!listing)
        return false;
    PicState *state = listing->find(info.fileName());
    if (!state) {
        // Not an entry (a hidden file, a name the patterns do not match):
        // the picture on show keeps its listing, and its edits go on being
        // counted against it.
        listing->release();
        return false;
    }
    if (currentListing)
        currentListing->commit();
    currentListing = listing;
    if (scene) {
        scene->setPicture(listing, state);
    } else {
        state->release();
        listing->release();
    }
    return true;
}

bool FolderList::openInBrowser(const QString &folderPath, ThumbScene *scene, QFileInfoList *listed)
{
    FolderList *listing = acquire(folderPath, listed);
    if (!listing)
        return false;
    if (scene)
        scene->setFolder(listing);
    else
        listing->release();
    return true;
}

PicState *FolderList::step(PicState *from, int delta, bool includeFolders)
{
    if (!includeFolders && firstPicture > lastIndex) {
        if (from)
            from->release();
        return nullptr;
    }
    const int low = includeFolders ? 0 : firstPicture;
    current += delta;
    if (current < low)
        current = lastIndex;
    else if (current > lastIndex)
        current = low;
    if (from)
        from->release();
    if (current < 0 || current > lastIndex)
        return nullptr;
    PicState *state = entries.at(current);
    state->addRef();
    return state;
}

PicState *FolderList::first(bool includeFolders)
{
    const int i = includeFolders ? 0 : firstPicture;
    if (i < 0 || i > lastIndex)
        return nullptr;
    current = i;
    PicState *state = entries.at(i);
    state->addRef();
    return state;
}

PicState *FolderList::last()
{
    if (lastIndex < 0)
        return nullptr;
    current = lastIndex;
    PicState *state = entries.at(lastIndex);
    state->addRef();
    return state;
}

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
    return qMax(0, lastIndex - firstPicture + 1);
}

bool FolderList::resort(int sortFlags, QList<Thumb *> *thumbs)
{
    const QFileInfoList list = listDirectory(sortFlags);
    QList<PicState *> sorted;
    QHash<QString, int> index;
    QList<Thumb *> sortedThumbs;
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

void FolderList::setPathKey(FolderList *listing, const QString &newPath)
{
    if (liveListings.value(listing->path) == listing)
        liveListings.remove(listing->path);
    listing->path = newPath;
    liveListings.insert(newPath, listing);
}

void FolderList::renameEntry(const QString &givenOldPath, const QString &givenNewPath,
                             QList<Thumb *> *thumbs)
{
    // Cached listings and stored folders are keyed by these spellings.
    const QString oldPath = PathSpelling::entry(givenOldPath);
    const QString newPath = PathSpelling::entry(givenNewPath);
    const QString oldName = QFileInfo(oldPath).fileName();
    bool renamedFolder = false;
    const auto found = nameIndex.constFind(oldName);
    if (found != nameIndex.constEnd()) {
        const int position = found.value();
        nameIndex.remove(oldName);
        PicState *entry = entries.at(position);
        entry->rename(QFileInfo(newPath).fileName());
        nameIndex.insert(entry->name, position);
        renamedFolder = entry->isFolder;
        resort(ListingOrder::current(), thumbs);
    }

    if (renamedFolder) {
        // Listings of the folder and of every folder inside it move to the new path.
        const QString prefix = oldPath + QLatin1Char('/');
        const auto renamed = [&](const QString &key) {
            return key == oldPath || key.startsWith(prefix);
        };
        for (int i = 0; i < cacheOrder.size(); ++i) {
            const QString key = cacheOrder.at(i);
            if (!renamed(key))
                continue;
            const QString newKey = newPath + key.mid(oldPath.size());
            FolderList *moved = listingCache.take(key);
            if (moved) {
                setPathKey(moved, newKey);
                listingCache.insert(newKey, moved);
            }
            cacheOrder[i] = newKey;
        }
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
    const QString key = PathSpelling::folderOf(newPath);
    if (FolderList *listing = listingCache.value(key))
        listing->renameEntry(oldPath, newPath, nullptr);
}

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
    current -= removedUpToCurrent;
    firstPicture -= removedBeforeFirstPicture;
    entries = keptEntries;
    nameIndex = index;
    lastIndex = entries.size() - 1;
    if (firstPicture > lastIndex)
        firstPicture = entries.size();
    PicStore::instance().removeEntries(filePaths, folderId);
}

QString FolderList::entryPath(const QString &name) const
{
    return PathSpelling::join(path, name);
}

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
    if (++currentListing->pendingChanges > batchLimit)
        currentListing->commit();
}

void FolderList::commit()
{
    if (pendingChanges == 0)
        return;
    const bool written = PicStore::instance().commit(entries, folderId);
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
