/*
 * Checks the folder listing against real folders made below a temporary root: its order, stepping,
 * sharing through the cache, renames, removals, and the views it saves in the store. A test
 * usually builds a folder, acquires its listing and compares the entry names by index. Listings
 * are counted references, and the cache holds them too, so a test that wants a folder read anew
 * first lets go of its own reference and calls releaseAll(). Settings, cache, current listing and
 * store are shared by the whole process, and init() resets the test home before each run. The
 * later tests prepare listings in the background and hand the result to acquire() on the test's
 * thread.
 */
#include "testmain.h"

#include "base/appglobals.h"
#include "base/settingskeys.h"
#include "browser/folderlist.h"
#include "browser/listingorder.h"
#include "browser/thumb.h"
#include "fixtures.h"
#include "imageview/picstate.h"
#include "promptlog.h"
#include "store/picstore.h"
#include "testfolder.h"

#include <QDateTime>
#include <QSqlQuery>

#include <fcntl.h>
#include <unistd.h>

namespace {
// AppGlobals::nameFilters is pointed at this list, so it has to outlive the listings; at namespace
// scope it does. No pattern fits notes.txt, which the tests use as the file that must not be
// listed.
const QStringList pictureFilters
        = {"*.jpg", "*.png", "*.jpeg", "*.tiff", "*.tif", "*.bmp", "*.gif"};

// Names of a listing's entries in order.
QStringList names(const FolderList *listing)
{
    QStringList out;
    for (const PicState *entry : listing->entries)
        out << entry->name;
    return out;
}

// Creates the file if it is missing, then sets its modification time. Opening with WriteOnly alone
// would cut an existing file to nothing, so that open is kept for new files. The second open is
// there because setFileTime() works only on an open file.
void touch(const QString &path, const QDateTime &when)
{
    QFile file(path);
    if (!file.exists()) {
        file.open(QIODevice::WriteOnly);
        file.close();
    }
    file.open(QIODevice::ReadWrite);
    file.setFileTime(when, QFileDevice::FileModificationTime);
}

// Holds one listing reference for the length of a test.
struct Held
{
    // The reference acquire() returned, taken over without adding one, so one Held stands for one
    // acquire(). It may be null, as when the store cannot be opened, and the destructor then does
    // nothing. A test that releases early must set it to null, or the reference is given back
    // twice.
    FolderList *listing;
    explicit Held(FolderList *l)
        : listing(l)
    { }
    ~Held()
    {
        if (listing)
            listing->release();
    }
    FolderList *operator->() const { return listing; }
};
// The quick listing of folder, waited for.
FolderList::PreparedPtr quickListing(const QString &folder)
{
    // Blocks until the listing thread is done. The pointer returned is null when the sort order
    // needs more than names, so callers check it before use.
    QFuture<FolderList::PreparedPtr> future = FolderList::prepareQuickly(folder);
    future.waitForFinished();
    return future.result();
}

// The entries a listing made on the GUI thread has, in its order.
QFileInfoList EntrySorterOrder(const QString &folder)
{
    // Makes the listing through acquire() and keeps only names and paths, since the records go
    // with the listing. It also empties the whole cache on the way out, so the caller's next
    // acquire() cannot simply be given this listing again.
    FolderList *listing = FolderList::acquire(folder);
    QFileInfoList infos;
    for (const PicState *record : listing->entries)
        infos << QFileInfo(QDir(folder).filePath(record->name));
    listing->release();
    FolderList::releaseAll();
    return infos;
}
} // namespace

// A new test should use a folder name of its own below root, because the folders stay on disk from
// one test to the next. Data rows may share a name: makeFolder() puts back a file that an earlier
// row removed, but it does not delete files that an earlier row added.
class TestFolderList : public QObject
{
    Q_OBJECT

    TestFolder root;
    QString example; // a.jpg, B.png, e.gif and the sub-folder x

    // Dates the files one minute apart in the order given, so the list order is also the date
    // order: for e.gif, a.jpg, B.png the offsets are 0, 60 and 120 seconds. The start lies ten
    // days back, which leaves a file touched with the current time newer than these. Sub-folders
    // may be nested, as in x/sub, and are not dated.
    QString makeFolder(const QString &name,
                       const QStringList &files,
                       const QStringList &folders = {})
    {
        const QString folder = root.filePath(name);
        QDir().mkpath(folder);
        const QDateTime base = QDateTime::currentDateTime().addDays(-10);
        for (int i = 0; i < files.size(); ++i)
            touch(QDir(folder).filePath(files.at(i)), base.addSecs(i * 60));
        for (const QString &sub : folders)
            QDir(folder).mkpath(sub);
        return folder;
    }

private slots:
    void initTestCase()
    {
        AppGlobals::nameFilters = &pictureFilters;
        // Oldest first: e.gif, then a.jpg, then B.png.
        example = makeFolder("example", {"e.gif", "a.jpg", "B.png", "notes.txt"}, {"x"});
    }

    // QtTest calls this before each test and each data row. The tests lean on it: they write
    // settings without putting them back, count store rows from 0 and prompts from 1, and compare
    // the cached paths as a full list.
    void init() { TestHome::reset(); }

    void order_data()
    {
        // A value of -1 leaves that setting unwritten, so the row runs on the default. In
        // sortOrder, 16 ignores case and 8 reverses, so 24 does both; 1 sorts by date and 9 is 1
        // plus 8. Reversing works inside the groups only: ".." and the folder x stay ahead of the
        // pictures, and firstPicture stays 2.
        QTest::addColumn<int>("sortOrder");
        QTest::addColumn<int>("folderDisplay");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<int>("firstPicture");
        // The default ignores case: by character code, B.png would come before a.jpg.
        QTest::newRow("default: by name, folders first")
                << -1 << -1 << QStringList {"..", "x", "a.jpg", "B.png", "e.gif"} << 2;
        QTest::newRow("24: by name reversed")
                << 24 << -1 << QStringList {"..", "x", "e.gif", "B.png", "a.jpg"} << 2;
        QTest::newRow("1: by date, oldest first")
                << 1 << -1 << QStringList {"..", "x", "e.gif", "a.jpg", "B.png"} << 2;
        QTest::newRow("9: by date, newest first")
                << 9 << -1 << QStringList {"..", "x", "B.png", "a.jpg", "e.gif"} << 2;
        QTest::newRow("FolderDisplay 0: pictures only")
                << -1 << 0 << QStringList {"a.jpg", "B.png", "e.gif"} << 0;
    }
    void order()
    {
        QFETCH(int, sortOrder);
        QFETCH(int, folderDisplay);
        if (sortOrder >= 0)
            Keys::SortOrder.write(sortOrder);
        if (folderDisplay >= 0)
            Keys::FolderDisplay.write(folderDisplay);
        Held listing(FolderList::acquire(example));
        QVERIFY(listing.listing);
        QTEST(names(listing.listing), "expected");
        QTEST(listing->firstPicture, "firstPicture");
        // With false only pictures are counted, so the number is 3 whether or not folders are
        // listed.
        QCOMPARE(listing->entryCount(false), 3);
        QCOMPARE(listing->lastIndex, listing->entries.size() - 1);
        // nameIndex must be the exact inverse of entries. Lookups by name go through it, so
        // whatever reorders, adds or drops entries has to renumber it.
        for (int i = 0; i < listing->entries.size(); ++i)
            QCOMPARE(listing->nameIndex.value(listing->entries.at(i)->name), i);
        // Entry 0 is ".." when folders are shown and a.jpg when they are not. The default, -1
        // here, shows them.
        QCOMPARE(listing->entries.at(0)->isFolder, folderDisplay != 0);
    }

    void parentEntryFirstHiddenLeftOut()
    {
        // Reversed name order would put ".." last; it still comes first. Hidden
        // entries (a dot folder, a dot file) are not listed.
        Keys::SortOrder.write(24);
        // The folder "..old" starts with the same two characters as the parent entry, yet it is an
        // ordinary hidden folder. A test on the first characters alone would mix them up.
        const QString folder = makeFolder("dots", {"c.jpg", ".hidden.jpg"}, {"..old", "b"});
        Held listing(FolderList::acquire(folder));
        QCOMPARE(names(listing.listing), QStringList({"..", "b", "c.jpg"}));
    }

    void steppingWraps()
    {
        // The entries are "..", x, a.jpg, B.png, e.gif at 0 to 4. With folders left out, a step
        // forward from 4 lands on 2 and a step back from 2 lands on 4. With folders included, a
        // step forward from 4 lands on 0.
        Held listing(FolderList::acquire(example));
        PicState *state = listing->find("e.gif");
        QVERIFY(state);
        state = listing->step(state, 1, false);
        QCOMPARE(state->name, QStringLiteral("a.jpg"));
        state = listing->step(state, -1, false);
        QCOMPARE(state->name, QStringLiteral("e.gif"));
        state = listing->step(state, 1, true);
        QCOMPARE(state->name, QStringLiteral(".."));
        // One release ends the whole chain: every step is handed the previous result, and the
        // state it returns is the one to give back.
        state->release();

        PicState *first = listing->first(false);
        QCOMPARE(first->name, QStringLiteral("a.jpg"));
        first->release();
        PicState *withFolders = listing->first(true);
        QCOMPARE(withFolders->name, QStringLiteral(".."));
        withFolders->release();
        PicState *last = listing->last();
        QCOMPARE(last->name, QStringLiteral("e.gif"));
        // Fetching an entry also moves current to it, so after last() it is 4, the index of e.gif.
        QCOMPARE(listing->current, 4);
        last->release();
        // Neither a file the filters leave out nor a missing one is found. The result is null, so
        // there is nothing to release.
        QVERIFY(!listing->find("notes.txt"));
        QVERIFY(!listing->find("missing.jpg"));
    }

    void folderOfOnlySubFolders()
    {
        // With no picture present, a search for one has to end with null instead of going round
        // the folders for ever. The count of 3 with folders is "..", p and q.
        const QString folder = makeFolder("onlydirs", {}, {"p", "q"});
        Held listing(FolderList::acquire(folder));
        QCOMPARE(listing->entryCount(false), 0);
        QCOMPARE(listing->entryCount(true), 3);
        QVERIFY(!listing->first(false));
        QVERIFY(!listing->step(nullptr, 1, false));
    }

    void unreadableFolderIsEmpty()
    {
        // A folder that cannot be read still yields a listing, only an empty one, with lastIndex
        // at -1 and not even "..". Null from acquire() is kept for a store that will not open, so
        // callers have to tell the two cases apart.
        Held listing(FolderList::acquire(root.filePath("does-not-exist")));
        QVERIFY(listing.listing);
        QCOMPARE(listing->lastIndex, -1);
        QVERIFY(!listing->first(true));
        QVERIFY(!listing->last());
        QVERIFY(!listing->step(nullptr, 1, true));
    }

    void cacheKeepsFiveAndSparesCurrent_data()
    {
        // evicted is the index of the folder that must be gone after the sixth one is listed. The
        // oldest goes, which is 0, unless it is the current listing; then the next oldest, 1, goes
        // in its place.
        QTest::addColumn<bool>("firstIsCurrent");
        QTest::addColumn<int>("evicted");
        QTest::newRow("first folder evicted") << false << 0;
        QTest::newRow("current first folder kept, second evicted") << true << 1;
    }
    void cacheKeepsFiveAndSparesCurrent()
    {
        QFETCH(bool, firstIsCurrent);
        QFETCH(int, evicted);
        QStringList folders;
        for (int i = 0; i < 6; ++i)
            folders << makeFolder(QStringLiteral("c%1").arg(i), {"p.jpg"});
        for (int i = 0; i < 6; ++i) {
            FolderList *listing = FolderList::acquire(folders.at(i));
            // Made current while the test still holds its reference, so the listing is protected
            // before the later folders push anything out.
            if (i == 0 && firstIsCurrent)
                FolderList::setCurrentFolderList(listing);
            listing->release();
        }
        // The cached paths are expected oldest first, in the order they were listed. Since a hit
        // leaves that order alone, eviction goes by when a folder entered the cache and not by
        // when it was last used.
        QStringList expected = folders;
        expected.removeAt(evicted);
        QCOMPARE(FolderList::cachedPaths(), expected);
        // A hit does not change the order.
        FolderList::acquire(folders.at(2))->release();
        QCOMPARE(FolderList::cachedPaths(), expected);
    }

    void evictedListingStillShownIsShared()
    {
        QStringList folders;
        for (int i = 0; i < 6; ++i)
            folders << makeFolder(QStringLiteral("s%1").arg(i), {"p.jpg"});
        FolderList *shown = FolderList::acquire(folders.at(0)); // a scene keeps this one
        // Five more folders fill the cache and push out the first, which now lives only through
        // the reference in shown.
        for (int i = 1; i < 6; ++i)
            FolderList::acquire(folders.at(i))->release();
        QVERIFY(!FolderList::cachedPaths().contains(folders.at(0)));
        FolderList *again = FolderList::acquire(folders.at(0));
        // The pointers are compared, so it must be the very same listing and not an equal one. A
        // second listing of the folder would have records of its own, and an edit made in one
        // would not show in the other.
        QCOMPARE(again, shown);
        QVERIFY(FolderList::cachedPaths().contains(folders.at(0)));
        // Two acquires mean two releases, though both variables point at one object.
        again->release();
        shown->release();
    }

    void renameMovesEntryAndCurrentFollows()
    {
        const QString folder = makeFolder("rename", {"a.jpg", "B.png", "e.gif"}, {"x"});
        Held listing(FolderList::acquire(folder));
        // Called for its effect on current; the reference it returns is not needed and goes back
        // at once.
        listing->find("B.png")->release();
        QCOMPARE(listing->current, 3);
        QVERIFY(QFile::rename(QDir(folder).filePath("a.jpg"), QDir(folder).filePath("f.jpg")));
        // The file has already been renamed on disk, and the listing is then told both full paths.
        // By name, f.jpg sorts last, so it goes from index 2 to 4 and B.png slides from 3 to 2.
        // current has to follow B.png, the entry, and not stay on the number 3.
        listing->renameEntry(QDir(folder).filePath("a.jpg"),
                             QDir(folder).filePath("f.jpg"),
                             nullptr);
        QCOMPARE(names(listing.listing), QStringList({"..", "x", "B.png", "e.gif", "f.jpg"}));
        QCOMPARE(listing->current, 2);
        QCOMPARE(listing->nameIndex.value("f.jpg"), 4);
        QVERIFY(!listing->nameIndex.contains("a.jpg"));
    }

    void renamingFolderRekeysCachedSubFolders()
    {
        // The cached folder lies two levels below the parent, at x/sub. Renaming x must therefore
        // change the front part of its path and cache key, although it is not itself an entry of
        // the parent's listing.
        const QString parent = makeFolder("p", {}, {"x/sub"});
        const QString sub = parent + "/x/sub";
        touch(sub + "/in.jpg", QDateTime::currentDateTime());
        Held parentListing(FolderList::acquire(parent));
        FolderList *subListing = FolderList::acquire(sub);
        QVERIFY(QDir(parent).rename("x", "y"));
        parentListing->renameEntry(parent + "/x", parent + "/y", nullptr);
        QCOMPARE(subListing->path, parent + "/y/sub");
        QVERIFY(FolderList::cachedPaths().contains(parent + "/y/sub"));
        QVERIFY(!FolderList::cachedPaths().contains(sub));
        // Unlike acquire(), the result of cached() is not released here; it is only compared.
        QCOMPARE(FolderList::cached(parent + "/y/sub"), subListing);
        // The re-keyed listing is the one a later request gets.
        FolderList *again = FolderList::acquire(parent + "/y/sub");
        QCOMPARE(again, subListing);
        again->release();
        subListing->release();
    }

    void removalMovesCurrent_data()
    {
        QTest::addColumn<QString>("removed");
        QTest::addColumn<int>("currentAfter");
        // The entries are "..", x, a.jpg, B.png, e.gif, z.bmp at 0 to 5, with current on e.gif at
        // 4. Removing e.gif itself moves current back to B.png at 3. Removing a.jpg shifts e.gif
        // down to 3, and removing z.bmp changes nothing before it.
        QTest::newRow("the current entry at 4") << "e.gif" << 3;
        QTest::newRow("an entry before it") << "a.jpg" << 3;
        QTest::newRow("an entry after it") << "z.bmp" << 4;
    }
    void removalMovesCurrent()
    {
        QFETCH(QString, removed);
        const QString folder = makeFolder("remove", {"a.jpg", "B.png", "e.gif", "z.bmp"}, {"x"});
        Held listing(FolderList::acquire(folder));
        listing->find("e.gif")->release();
        QCOMPARE(listing->current, 4);
        const QString path = QDir(folder).filePath(removed);
        QFile::remove(path);
        // As with a rename, the disk comes first and the listing is told afterwards, by full path.
        // Six entries become five, and the first picture stays at 2 behind ".." and x.
        listing->removeFiles({path});
        QTEST(listing->current, "currentAfter");
        QCOMPARE(listing->entries.size(), 5);
        QVERIFY(!listing->nameIndex.contains(removed));
        QCOMPARE(listing->firstPicture, 2);
    }

    void removingEveryPicture()
    {
        const QString folder = makeFolder("removeall", {"a.jpg"}, {"x"});
        Held listing(FolderList::acquire(folder));
        listing->removeFiles({QDir(folder).filePath("a.jpg")});
        QCOMPARE(listing->entryCount(false), 0);
        // Without pictures, firstPicture is one past the last entry, here 2 with ".." and x left.
        // A loop from firstPicture to the end then runs zero times, but using it as an index is
        // not allowed.
        QCOMPARE(listing->firstPicture, listing->entries.size());
    }

    void resortIgnoresNewFilesReloadFindsThem()
    {
        const QString folder = makeFolder("resort", {"b.jpg", "c.jpg"});
        Held listing(FolderList::acquire(folder));
        touch(QDir(folder).filePath("a.jpg"), QDateTime::currentDateTime());
        // resort() reorders the entries it already knows, so a.jpg, created after the listing was
        // made, stays out. The order 24 is passed as an argument and the setting keeps its
        // default, which is why reload() comes back in ascending order.
        QVERIFY(listing->resort(24, nullptr));
        QCOMPARE(names(listing.listing), QStringList({"..", "c.jpg", "b.jpg"}));
        QVERIFY(listing->reload());
        QCOMPARE(names(listing.listing), QStringList({"..", "a.jpg", "b.jpg", "c.jpg"}));
    }

    void resortDropsVanishedEntries()
    {
        const QString folder = makeFolder("vanish", {"b.jpg", "c.jpg", "d.jpg"});
        Held listing(FolderList::acquire(folder));
        // The thumb is there only to be counted: the test holds one reference and setThumb() adds
        // another. When the record of c.jpg goes, the count falls from 2 to 1; a leaked record
        // would leave it at 2.
        Thumb *canary = new Thumb;
        canary->addRef();
        listing->entries.at(2)->setThumb(canary); // c.jpg holds it
        QFile::remove(QDir(folder).filePath("c.jpg"));
        QVERIFY(listing->resort(16, nullptr));
        QCOMPARE(names(listing.listing), QStringList({"..", "b.jpg", "d.jpg"}));
        QCOMPARE(canary->refCount(), 1); // the dropped record gave back its link
        canary->release();
    }

    void resortAllReachesEveryCachedListing()
    {
        const QString one = makeFolder("all1", {"a.jpg", "b.jpg"});
        const QString two = makeFolder("all2", {"c.jpg", "d.jpg"});
        Held first(FolderList::acquire(one));
        Held second(FolderList::acquire(two));
        // Called on the first listing but checked on the second, which is reachable only because
        // it is cached as well.
        QVERIFY(first->resortAll(24, nullptr));
        QCOMPARE(names(second.listing), QStringList({"..", "d.jpg", "c.jpg"}));
    }

    void twentyFirstChangeCommitsOnce()
    {
        QStringList files;
        // Zero-padded numbers make name order equal number order, so p00.jpg is entry 1, right
        // after "..". 25 files leave some untouched beyond the 21 that get changed.
        for (int i = 0; i < 25; ++i)
            files << QStringLiteral("p%1.jpg").arg(i, 2, 10, QLatin1Char('0'));
        const QString folder = makeFolder("batch", files);
        FolderList *listing = FolderList::acquire(folder);
        FolderList::setCurrentFolderList(listing);
        // Twenty changes are collected and nothing is written yet. The first further change to
        // another picture is the one that triggers the commit.
        for (int i = 1; i <= 20; ++i)
            listing->entries.at(i)->flip(true);
        QCOMPARE(listing->pendingChanges, 20);
        QSqlQuery count;
        QVERIFY(count.exec("SELECT COUNT(*) FROM Pics") && count.next());
        QCOMPARE(count.value(0).toInt(), 0);
        listing->entries.at(1)->flip(false); // already changed: not counted
        listing->entries.at(21)->flip(true);
        // The commit writes the whole batch, so the counter starts again from 0 and the table
        // holds 21 rows. Had the second flip of entry 1 been counted, the commit would have come
        // one change early, with 20 rows.
        QCOMPARE(listing->pendingChanges, 0);
        QVERIFY(count.exec("SELECT COUNT(*) FROM Pics") && count.next());
        QCOMPARE(count.value(0).toInt(), 21);
        listing->release();
    }

    // A folder listed and its records made on a listing thread: the same
    // entries as a listing made here, the views stored in an earlier run
    // read through the thread's own connection, and a new folder's id one
    // that later commits and listings use.
    void preparedInBackground_data()
    {
        QTest::addColumn<bool>("storedBefore");
        QTest::newRow("views stored in an earlier run") << true;
        QTest::newRow("a folder new to the store") << false;
    }
    void preparedInBackground()
    {
        QFETCH(bool, storedBefore);
        // The two rows use different folders, so the views stored by one cannot be found by the
        // other.
        const QString folder = makeFolder(storedBefore ? "prepstored" : "prepnew",
                                          {"b.jpg", "a.jpg", "c.png", "notes.txt"},
                                          {"x"});
        if (storedBefore) {
            // Plays the earlier run: entry 2 is a.jpg, after ".." and x. The listing must be
            // current before commitCurrent() can write its changes, and it is taken out again
            // before the cache is emptied.
            Held earlier(FolderList::acquire(folder));
            FolderList::setCurrentFolderList(earlier.listing);
            earlier->entries.at(2)->setRotation(90, true);
            earlier->entries.at(2)->flip(false);
            FolderList::commitCurrent();
            FolderList::setCurrentFolderList(nullptr);
        }
        FolderList::releaseAll();
        QStringList expected;
        // The expected order comes from a listing made on this thread, which is gone from the
        // cache again before the background one starts.
        for (const QFileInfo &info : EntrySorterOrder(folder))
            expected << info.fileName();

        QFuture<FolderList::PreparedPtr> future = FolderList::prepareInBackground(folder);
        future.waitForFinished();
        FolderList::PreparedPtr prepared = future.result();
        // The future keeps its own copy of the shared pointer. Assigning an empty future drops it,
        // so prepared is the test's only handle from here on.
        future = QFuture<FolderList::PreparedPtr>();
        QVERIFY(prepared);
        // Hands the prepared records to the listing, which takes them over instead of reading the
        // folder again. The records then belong to the listing alone, so their counts must be 1.
        Held listing(FolderList::acquire(folder, prepared));
        QVERIFY(listing.listing);
        QCOMPARE(listing->path, QFileInfo(folder).canonicalFilePath());
        QStringList names;
        for (int i = 0; i < listing->entries.size(); ++i) {
            const PicState *record = listing->entries.at(i);
            names << record->name;
            // The default of -1 matters: a name missing from the index would otherwise read as 0
            // and pass for the first entry.
            QCOMPARE(listing->nameIndex.value(record->name, -1), i);
            QCOMPARE(record->refCount(), 1); // the listing's own, nothing leaked
        }
        QCOMPARE(names, expected);
        QCOMPARE(listing->firstPicture, 2); // "..", then x
        QCOMPARE(listing->entryCount(false), 3);
        // Taken by the listing: nothing left to release twice.
        QVERIFY(prepared->entries.isEmpty());
        prepared.reset();

        PicState *a = listing->entries.at(2);
        QCOMPARE(a->name, QStringLiteral("a.jpg"));
        QCOMPARE(a->inStore, storedBefore);
        QCOMPARE(a->rotation, storedBefore ? 90.0 : 0.0);
        QCOMPARE(a->vflip, storedBefore ? -1 : 1);
        // b.jpg was changed in neither row, so it must not count as stored, even where its
        // neighbour a.jpg does.
        QVERIFY(!listing->entries.at(3)->inStore);

        // The id found for it is the one its views are stored under.
        FolderList::setCurrentFolderList(listing.listing);
        listing->entries.at(3)->setRotation(180, true);
        FolderList::commitCurrent();
        FolderList::setCurrentFolderList(nullptr);
        // Read now because the listing is about to go. After a fresh listing the same id must come
        // back, which shows that the commit and the later read agree on the folder's row.
        const int id = listing->folderId;
        listing.listing->release();
        // The reference was given back by hand on the line above, so the holder is emptied to keep
        // its destructor from doing it again.
        listing.listing = nullptr;
        FolderList::releaseAll();
        Held again(FolderList::acquire(folder));
        QCOMPARE(again->folderId, id);
        QCOMPARE(again->entries.at(3)->name, QStringLiteral("b.jpg"));
        QCOMPARE(again->entries.at(3)->rotation, 180.0);
        QCOMPARE(again->entries.at(2)->rotation, storedBefore ? 90.0 : 0.0);
    }

    void roundTripThroughStore()
    {
        const QString folder = makeFolder("trip", {"a.jpg", "b.jpg"});
        {
            FolderList *listing = FolderList::acquire(folder);
            FolderList::setCurrentFolderList(listing);
            PicState *a = listing->entries.at(1);
            a->recordView(QPointF(120.5, 80.25), QRectF(10, 20, 100, 50));
            // The last two arguments come back as flags: 30 is read later as hbar 1, and 0 as vbar
            // 0.
            a->recordZoom(QPointF(0.5, 0.75), 30, 0);
            a->setRotation(90, false);
            a->flip(false);
            FolderList::commitCurrent();
            listing->release();
        }
        // Closing the store and dropping the cached listings means the values checked below have
        // to come from the database and cannot be left over in memory.
        PicStore::instance().close();
        FolderList::releaseAll();
        FolderList::setCurrentFolderList(nullptr);

        Held again(FolderList::acquire(folder));
        PicState *a = again->entries.at(1);
        QCOMPARE(a->name, QStringLiteral("a.jpg"));
        QCOMPARE(a->centerx, 120.5);
        QCOMPARE(a->centery, 80.25);
        QCOMPARE(a->crop, QRectF(10, 20, 100, 50));
        QCOMPARE(a->zoomx, 0.5);
        QCOMPARE(a->zoomy, 0.75);
        QCOMPARE(a->hbar, 1);
        QCOMPARE(a->vbar, 0);
        QCOMPARE(a->rotation, 90.0);
        QCOMPARE(a->hflip, 1);
        // flip(false) changes the sign of vflip and leaves hflip at 1.
        QCOMPARE(a->vflip, -1);
        QVERIFY(a->inStore);
        // b.jpg was listed but never changed, and unchanged pictures get no row.
        QVERIFY(!again->entries.at(2)->inStore);
    }

    void failedCommitIsRetried()
    {
        const QString folder = makeFolder("retry", {"a.jpg"});
        FolderList *listing = FolderList::acquire(folder);
        FolderList::setCurrentFolderList(listing);
        // Make the store refuse writes: a second connection drops the table.
        {
            // The connection and its query live in a block of their own. Qt wants both gone before
            // removeDatabase(), or it warns that the connection is still in use.
            QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "saboteur");
            other.setDatabaseName(Keys::DatabasePath.read());
            QVERIFY(other.open());
            QSqlQuery drop(other);
            // Renaming the table makes writes to Pics fail while keeping its structure, so the
            // second block can put it back as it was.
            QVERIFY(drop.exec("ALTER TABLE Pics RENAME TO Hidden"));
            other.close();
        }
        QSqlDatabase::removeDatabase("saboteur");
        listing->entries.at(1)->setRotation(90, false);
        // The write fails with one warning, and the change must stay pending. Clearing the changed
        // state before the write has succeeded would lose the rotation here.
        FolderList::commitCurrent();
        QCOMPARE(PromptLog::instance().count(Prompts::Warning), 1);
        QVERIFY(PromptLog::instance().last().text.startsWith(
                "Changes could not be committed to database - error:\n"));
        {
            QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "mender");
            other.setDatabaseName(Keys::DatabasePath.read());
            QVERIFY(other.open());
            QSqlQuery mend(other);
            QVERIFY(mend.exec("ALTER TABLE Hidden RENAME TO Pics"));
            other.close();
        }
        QSqlDatabase::removeDatabase("mender");
        // Nothing has been edited since the failure, so a row found now can only come from the
        // change that was kept.
        FolderList::commitCurrent();
        QSqlQuery row;
        QVERIFY(row.exec("SELECT rotation FROM Pics WHERE name='a.jpg'"));
        QVERIFY2(row.next(), "the failed change was written by the next commit");
        QCOMPARE(row.value(0).toDouble(), 90.0);
        listing->release();
    }

    void storeUnavailableListsNothing()
    {
        // SQLite creates a missing database file but not the folders above it, so opening fails.
        // acquire() then returns null with one critical prompt, since without the store there is
        // no folder id for the listing.
        Keys::DatabasePath.write(root.filePath("no/such/folder/varnel.db"));
        QVERIFY(!FolderList::acquire(example));
        QCOMPARE(PromptLog::instance().count(Prompts::Critical), 1);
        QVERIFY(PromptLog::instance().last().text.startsWith(
                "Database could not be opened - error:\n"));
    }

    // One folder has one listing and one store row however it is spelled: a
    // relative path from a shell, "./", "..", doubled or trailing separators,
    // or a link to it. The listing is keyed by the absolute, clean, resolved
    // spelling.
    void oneFolderOneSpelling_data()
    {
        QTest::addColumn<QString>("cwd");      // relative to the test root
        QTest::addColumn<QString>("spelling"); // %1 is the test root
        QTest::newRow("absolute") << ""
                                  << "%1/example";
        QTest::newRow("relative") << ""
                                  << "example";
        QTest::newRow("dot slash") << ""
                                   << "./example";
        QTest::newRow("trailing separator") << ""
                                            << "example/";
        // The way up starts from the sub-folder x: the first ".." leads to example and the second
        // to the root.
        QTest::newRow("up and back") << "example/x"
                                     << "../../example";
        QTest::newRow("doubled separators") << ""
                                            << "%1//example//";
        QTest::newRow("the current folder") << "example"
                                            << ".";
        QTest::newRow("through a link") << ""
                                        << "exampleLink";
        QTest::newRow("inside a link") << "exampleLink"
                                       << ".";
    }
    void oneFolderOneSpelling()
    {
        QFETCH(QString, cwd);
        QFETCH(QString, spelling);
        // Made by the first row and found again by the later ones, as the root lives for the whole
        // test run.
        const QString link = root.filePath("exampleLink");
        if (!QFileInfo(link).isSymLink())
            QVERIFY(QFile::link(example, link));
        const QString canonical = QFileInfo(example).canonicalFilePath();
        // Held for the whole test as the listing every other spelling has to lead to.
        Held absolute(FolderList::acquire(canonical));

        const QString before = QDir::currentPath();
        // An empty cwd stands for the root itself. The working directory belongs to the whole
        // process, so it is put back straight after acquire(), before a failing check can leave
        // the function.
        QVERIFY(QDir::setCurrent(QDir(root.path()).filePath(cwd)));
        // arg() returns a spelling without %1 unchanged.
        FolderList *listing = FolderList::acquire(spelling.arg(root.path()));
        QDir::setCurrent(before);
        Held held(listing);
        QVERIFY(listing);
        QCOMPARE(listing->path, canonical);
        QCOMPARE(listing, absolute.listing);
        // One path in the cache and one row in Folders: a spelling used as a key unresolved would
        // show up as a second one in either place.
        QCOMPARE(FolderList::cachedPaths(), QStringList({canonical}));
        QSqlQuery rows;
        QVERIFY(rows.exec("SELECT path FROM Folders"));
        QStringList stored;
        while (rows.next())
            stored << rows.value(0).toString();
        QCOMPARE(stored, QStringList({canonical}));
    }

    // Two folders opened as "." from inside each never share a listing or a
    // folder id.
    void twoFoldersNeverShareTheCurrentFolder()
    {
        // Both folders hold a picture of the same name. If "." were the key, they would share one
        // folder id, and the view stored for one p.jpg would be applied to the other.
        const QString one = makeFolder("here1", {"p.jpg"});
        const QString two = makeFolder("here2", {"p.jpg"});
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(one));
        Held first(FolderList::acquire("."));
        QVERIFY(QDir::setCurrent(two));
        Held second(FolderList::acquire("."));
        QDir::setCurrent(before);
        QVERIFY(first.listing && second.listing);
        QVERIFY(first.listing != second.listing);
        QCOMPARE(first->path, QFileInfo(one).canonicalFilePath());
        QCOMPARE(second->path, QFileInfo(two).canonicalFilePath());
        QVERIFY(first->folderId != second->folderId);
    }

    // Rows stored under an absolute spelling of a folder (the path of a link
    // to it, as an earlier run keyed it) are still read, and from then on
    // found under the folder's own spelling; rows under a relative spelling
    // could belong to any folder and are never read.
    void rowsUnderAnEarlierSpellingStayReadable()
    {
        const QString folder = makeFolder("earlier", {"a.jpg", "b.jpg"});
        const QString link = root.filePath("earlierLink");
        QVERIFY(QFile::link(folder, link));
        // Writes a rotation under exactly the key given, going straight to the store because
        // FolderList would resolve the path first. loadFolder() is called with no records, only to
        // get the folder's id. The record is the lambda's own and is released once commit() has
        // run.
        const auto storeRotation = [](const QString &key, const QString &name, double degrees) {
            QHash<QString, PicState *> none;
            int id = 0;
            if (!PicStore::instance().loadFolder(key, none, id))
                return false;
            PicState *record = new PicState(name, false);
            record->setRotation(degrees, true);
            const bool written = PicStore::instance().commit({record}, id);
            record->release();
            return written;
        };
        // Two rows are prepared for the two cases: a.jpg under the absolute path of the link,
        // which must be read, and b.jpg under ".", which must not.
        QVERIFY(storeRotation(link, "a.jpg", 90));
        QVERIFY(storeRotation(".", "b.jpg", 180));
        PicStore::instance().close();

        {
            // Opened as a picture through the link, as the earlier run did.
            QVERIFY(FolderList::openPicture(link + "/a.jpg", nullptr));
            // openPicture() has made the picture's folder the current listing. Its path is the
            // resolved one although the picture was opened through the link.
            FolderList *listing = FolderList::currentFolderList();
            QVERIFY(listing);
            QCOMPARE(listing->path, QFileInfo(folder).canonicalFilePath());
            QCOMPARE(listing->entries.at(1)->name, QStringLiteral("a.jpg"));
            QCOMPARE(listing->entries.at(1)->rotation, 90.0);
            FolderList::setCurrentFolderList(nullptr);
        }
        FolderList::releaseAll();
        const QString before = QDir::currentPath();
        // The folder is now opened as ".", the very text b.jpg was stored under. Its rotation must
        // still come out as 0, because "." is resolved before anything is looked up.
        QVERIFY(QDir::setCurrent(folder));
        FolderList *here = FolderList::acquire(".");
        QDir::setCurrent(before);
        Held again(here);
        QVERIFY(here);
        QCOMPARE(again->entries.at(1)->rotation, 90.0);
        QCOMPARE(again->entries.at(2)->name, QStringLiteral("b.jpg"));
        QCOMPARE(again->entries.at(2)->rotation, 0.0);
        QSqlQuery rows;
        QVERIFY(rows.exec("SELECT path FROM Folders ORDER BY folderId"));
        QStringList stored;
        while (rows.next())
            stored << rows.value(0).toString();
        // Ids follow the order of insertion, so the first row is the one made for the link. It now
        // carries the folder's own path, so the row was re-keyed and not copied, while the "." row
        // is left as it was.
        QCOMPARE(stored, QStringList({QFileInfo(folder).canonicalFilePath(), "."}));
    }

    // The quick first listing (one plain read of the folder) gives what the
    // exact listing gives, in its order, wherever the order needs only names:
    // hidden entries left out, ".." first, links as what they lead to, a
    // name that is not UTF-8 kept, a folder called like a picture a folder.
    void quickListingAsExact_data()
    {
        QTest::addColumn<int>("sortOrder");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("folderDisplay");
        QTest::addColumn<bool>("quick"); // the order allows a quick listing
        QTest::newRow("by name ignoring case, folders first") << 16 << 0 << 1 << true;
        QTest::newRow("by name, pictures only") << 16 << 0 << 0 << true;
        QTest::newRow("by name reversed") << 24 << 0 << 1 << true;
        QTest::newRow("by name, case counts") << 0 << 0 << 1 << true;
        QTest::newRow("natural") << 16 << int(ListingOrder::Natural) << 1 << true;
        QTest::newRow("natural reversed") << 24 << int(ListingOrder::Natural) << 0 << true;
        // Names come with the plain read of a folder, but dates and sizes have to be asked for
        // file by file. For these orders the quick listing yields null and the caller waits for
        // the exact one.
        QTest::newRow("by date: waits for the exact one") << 1 << 0 << 1 << false;
        QTest::newRow("by size: waits") << 16 << int(ListingOrder::Size) << 1 << false;
    }
    void quickListingAsExact()
    {
        QFETCH(int, sortOrder);
        QFETCH(int, kind);
        QFETCH(int, folderDisplay);
        QFETCH(bool, quick);
        Keys::SortOrder.write(sortOrder);
        Keys::SortOrderKind.write(kind);
        Keys::FolderDisplay.write(folderDisplay);
        // img10, img2 and Img3 separate natural order from plain name order: by characters "img10"
        // comes before "img2", by number after it. The folder dir.jpg fits a picture filter by
        // name and still has to be listed as a folder.
        const QString folder = makeFolder(
                "quick",
                {"img10.jpg", "img2.jpg", "Img3.PNG", "a.jpg", "B.png", ".hidden.jpg", "notes.txt"},
                {"sub", "dir.jpg", ".dots"});
        // The name is built from bytes and created with open(), since a QString could not carry
        // it. In UTF-8, 0xe9 must be followed by continuation bytes and 0xff never occurs, so the
        // name is not valid text.
        const QByteArray raw = QFile::encodeName(folder) + "/caf\xe9-\xff.jpg";
        const int fd = ::open(raw.constData(), O_CREAT | O_WRONLY, 0644);
        QVERIFY(fd >= 0);
        ::close(fd);
        // One link leads to a picture, one to a folder and one nowhere. From the second row on
        // they already exist and link() fails, so the results are not checked.
        QFile::link(QDir(folder).filePath("a.jpg"), QDir(folder).filePath("link.jpg"));
        QFile::link(QDir(folder).filePath("sub"), QDir(folder).filePath("linked"));
        QFile::link(QDir(folder).filePath("gone.jpg"), QDir(folder).filePath("dangling.jpg"));

        QStringList exact;
        {
            // The exact listing is made and dropped first, and the cache is emptied after it, so
            // the quick one is a read of its own.
            Held listing(FolderList::acquire(folder));
            exact = names(listing.listing);
        }
        FolderList::releaseAll();
        FolderList::PreparedPtr prepared = quickListing(folder);
        QCOMPARE(bool(prepared), quick);
        if (!quick)
            return;
        QVERIFY(prepared->quick);
        QStringList got;
        for (int i = 0; i < prepared->entries.size(); ++i) {
            got << prepared->entries.at(i)->name;
            QCOMPARE(prepared->nameIndex.value(got.last(), -1), i);
        }
        QCOMPARE(got, exact);
        // Equal lists alone would also pass if both had dropped the undecodable name, so its
        // presence is checked separately.
        QVERIFY(exact.contains(QFile::decodeName(raw.mid(raw.lastIndexOf('/') + 1))));
        // The hidden .dots is not among the four. Reversing the order keeps the folders in front,
        // so the number holds for those rows too.
        QCOMPARE(prepared->firstPicture, folderDisplay == 1 ? 4 : 0); // .., dir.jpg, linked, sub
    }

    // ASCII names are matched and ordered by their bytes, the others by
    // their text: wherever the two meet the quick order still is the exact
    // one. Among the names: suffixes in any case and near misses, capitals
    // against small letters and the signs between them ('_' and '~'
    // around the letters), accents, a combining mark, a character above
    // U+FFFF (whose UTF-16 units sort before U+FF5E's, though its UTF-8
    // bytes sort after), a name no longer than its suffix, and folders of
    // both kinds.
    void quickListingMixedNames_data()
    {
        QTest::addColumn<int>("sortOrder");
        QTest::newRow("by name ignoring case") << 16;
        QTest::newRow("by name, case counts") << 0;
        QTest::newRow("by name ignoring case, reversed") << 24;
        QTest::newRow("by name, locale-aware") << (16 | 64);
    }
    void quickListingMixedNames()
    {
        QFETCH(int, sortOrder);
        Keys::SortOrder.write(sortOrder);
        Keys::SortOrderKind.write(0);
        Keys::FolderDisplay.write(1);
        // Some literals are split in two because a hex escape swallows every hex digit after it:
        // without the break, the 2 in "2.jpg" and the b in "ber" would become part of the escape.
        // The sort order in the folder name gives each row its own folder.
        const QString folder = makeFolder(QStringLiteral("mixed%1").arg(sortOrder),
                                          {"a.jpg",
                                           "B.jpg",
                                           QString::fromUtf8("\xc3\x84.jpg"),
                                           QString::fromUtf8("\xc3\xa4"
                                                             "2.jpg"),
                                           "z.jpg",
                                           "Zz.JPG",
                                           "_x.jpg",
                                           "~t.png",
                                           "[b].gif",
                                           QString::fromUtf8("\xc3\xbf.jpg"),
                                           QString::fromUtf8("a\xcc\x81.jpg"),
                                           QString::fromUtf8("\xe6\x97\xa5\xe6\x9c\xac.JPG"),
                                           QString::fromUtf8("\xf0\x9f\x98\x80.jpg"),
                                           QString::fromUtf8("\xef\xbd\x9e.jpg"),
                                           "x.Jpeg",
                                           "mixed.JpG",
                                           "y.tif.bak",
                                           "a.jpgx",
                                           "noext",
                                           "jpg",
                                           ".jpg",
                                           "t.TIFF"},
                                          {"Sub",
                                           "sub2",
                                           QString::fromUtf8("\xc3\x9c"
                                                             "ber"),
                                           "dir.PNG"});

        QStringList exact;
        {
            Held listing(FolderList::acquire(folder));
            exact = names(listing.listing);
        }
        FolderList::releaseAll();
        FolderList::PreparedPtr prepared = quickListing(folder);
        QVERIFY(prepared);
        QStringList got;
        for (const PicState *record : qAsConst(prepared->entries))
            got << record->name;
        QCOMPARE(got, exact);
        // These checks guard the fixture itself, since two listings that made the same mistake
        // would still be equal. Suffixes match in any case, but the pattern must reach the end of
        // the name and include the dot, so a.jpgx, y.tif.bak and jpg stay out.
        QVERIFY(got.contains("x.Jpeg"));
        QVERIFY(got.contains("t.TIFF"));
        QVERIFY(!got.contains("a.jpgx"));
        QVERIFY(!got.contains("y.tif.bak"));
        QVERIFY(!got.contains("jpg"));
    }

    // The exact listing, once in, takes the quick one's place in the same
    // listing: a file gone since the quick read goes, one come since is
    // added, and the records of the names both hold stay the same (an edit
    // made meanwhile kept, the picture on show still the current entry).
    void quickListingReconciled_data()
    {
        QTest::addColumn<bool>("namesOnly"); // the exact listing brings names alone
        QTest::newRow("exact listing with its records") << false;
        QTest::newRow("exact listing of names") << true;
    }
    void quickListingReconciled()
    {
        QFETCH(bool, namesOnly);
        // With folders left out the pictures start at index 0, so a.jpg, b.jpg, c.jpg and d.jpg
        // are 0 to 3.
        Keys::FolderDisplay.write(0);
        const QString folder = makeFolder(namesOnly ? "reconcilenames" : "reconcile",
                                          {"a.jpg", "b.jpg", "c.jpg", "d.jpg"});
        FolderList::PreparedPtr quick = quickListing(folder);
        QVERIFY(quick);
        Held listing(FolderList::acquire(folder, quick));
        quick.reset();
        QVERIFY(listing->quick);
        QCOMPARE(names(listing.listing), QStringList({"a.jpg", "b.jpg", "c.jpg", "d.jpg"}));
        // Besides taking a reference, this makes c.jpg the current entry. The rotation set below
        // is not committed before the exact listing arrives, so reading the record again from the
        // store would lose it.
        PicState *kept = listing->find("c.jpg"); // on show: one reference more
        FolderList::setCurrentFolderList(listing.listing);
        kept->setRotation(90, true);
        PicState *dropped = listing->entries.at(1);
        // The extra reference keeps the record of b.jpg alive after the listing drops it, so that
        // its count can still be read.
        dropped->addRef();

        // The folder changes between the two reads: b.jpg goes and bb.jpg comes. bb.jpg sorts into
        // the gap at index 1, so c.jpg is expected at 2 before and after.
        QVERIFY(QFile::remove(QDir(folder).filePath("b.jpg")));
        touch(QDir(folder).filePath("bb.jpg"), QDateTime::currentDateTime());
        QFuture<FolderList::PreparedPtr> future
                = FolderList::prepareInBackground(folder, namesOnly);
        future.waitForFinished();
        FolderList::PreparedPtr exact = future.result();
        future = QFuture<FolderList::PreparedPtr>();
        QVERIFY(exact);
        // The folder already has a quick listing, so this merges the exact entries into it and
        // returns the same object with one more reference. Callers that hold the quick listing see
        // the new entries without acquiring again.
        Held same(FolderList::acquire(folder, exact));
        exact.reset();
        QCOMPARE(same.listing, listing.listing);
        QVERIFY(!listing->quick);
        QCOMPARE(names(listing.listing), QStringList({"a.jpg", "bb.jpg", "c.jpg", "d.jpg"}));
        for (int i = 0; i < listing->entries.size(); ++i)
            QCOMPARE(listing->nameIndex.value(listing->entries.at(i)->name, -1), i);
        // A comparison of pointers: a new record with the same name would not do, since the caller
        // still holds and edits the old one.
        QCOMPARE(listing->entries.at(2), kept);
        QCOMPARE(kept->rotation, 90.0);
        QCOMPARE(listing->current, 2);
        QCOMPARE(listing->lastIndex, 3);
        QCOMPARE(dropped->refCount(), 1); // the listing let go of it
        dropped->release();
        // One reference belongs to the listing and one to the find() above; the merge must neither
        // drop nor add any.
        QCOMPARE(kept->refCount(), 2);
        kept->release();
        FolderList::commitCurrent();
        FolderList::setCurrentFolderList(nullptr);
    }

    // An exact listing of names alone with no quick listing to take it in
    // (that one failed, or came later) still gives every entry its stored
    // record.
    void namesAloneMakeTheirRecords()
    {
        Keys::FolderDisplay.write(0);
        const QString folder = makeFolder("namesalone", {"a.jpg", "b.jpg"});
        {
            Held earlier(FolderList::acquire(folder));
            FolderList::setCurrentFolderList(earlier.listing);
            earlier->entries.at(1)->setRotation(270, true);
            FolderList::commitCurrent();
            FolderList::setCurrentFolderList(nullptr);
        }
        // Empties the cache, so no earlier listing is left whose records could be reused.
        FolderList::releaseAll();
        QFuture<FolderList::PreparedPtr> future = FolderList::prepareInBackground(folder, true);
        future.waitForFinished();
        FolderList::PreparedPtr prepared = future.result();
        future = QFuture<FolderList::PreparedPtr>();
        // In this mode the thread brings back names without records, so entries is empty though
        // the folder holds two pictures. It must not be read as an empty folder.
        QVERIFY(prepared && prepared->namesOnly && prepared->entries.isEmpty());
        // With no listing to merge into, acquire() has to make the records itself and read their
        // stored views, shown by the rotation of 270 on b.jpg.
        Held listing(FolderList::acquire(folder, prepared));
        prepared.reset();
        QCOMPARE(names(listing.listing), QStringList({"a.jpg", "b.jpg"}));
        QCOMPARE(listing->entries.at(1)->rotation, 270.0);
        QCOMPARE(listing->entries.at(1)->refCount(), 1);
        QCOMPARE(listing->nameIndex.value("b.jpg"), 1);
    }

    void releasingEverythingFreesRecords()
    {
        const QString folder = makeFolder("free", {"a.jpg"});
        FolderList *listing = FolderList::acquire(folder);
        Thumb *canary = new Thumb;
        canary->addRef();
        // The record now holds the second reference to the thumb, so the thumb's count tells
        // whether the record is still alive. It must fall to 1 only when the cache lets go of the
        // listing.
        listing->entries.at(1)->setThumb(canary);
        listing->release();
        QCOMPARE(canary->refCount(), 2); // the cache still holds the listing
        FolderList::releaseAll();
        QCOMPARE(canary->refCount(), 1);
        canary->release();
    }
};

// The class with Q_OBJECT is declared in this source file and not in a header, so the moc output
// has to be included here, after the class.
VARNEL_TEST_MAIN(TestFolderList)
#include "tst_folderlist.moc"
