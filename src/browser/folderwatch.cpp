#include "folderwatch.h"

#include "app/mainwindow.h"
#include "base/appglobals.h"
#include "base/pathspelling.h"
#include "base/ref.h"
#include "base/settingskeys.h"
#include "directoryevents.h"
#include "folderlist.h"
#include "imageview/picscene.h"
#include "imageview/picstate.h"
#include "listingorder.h"
#include "store/picstore.h"
#include "thumbscene.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

FolderWatch::FolderWatch(MainWindow *window)
    : QObject(window)
    , window(window)
    , folderEvents(new DirectoryEvents(this))
{
    pictureTimer.setSingleShot(true);
    pictureTimer.setInterval(settleMs);
    batchTimer.setSingleShot(true);
    connect(&pictureTimer, &QTimer::timeout, this, &FolderWatch::pictureSettled);
    connect(&batchTimer, &QTimer::timeout, this, &FolderWatch::startBatch);
    connect(folderEvents, &DirectoryEvents::changed, this, &FolderWatch::directoryChanged);
    connect(&watcher, &QFileSystemWatcher::fileChanged, this, &FolderWatch::fileChanged);
}

FolderWatch::~FolderWatch()
{
    {
        std::lock_guard<std::mutex> hold(lock);
        stopping = true;
    }
    wake.notify_all();
    if (thread.joinable())
        thread.join();
    for (std::deque<Job *> *jobs : {&waiting, &done}) {
        for (Job *job : *jobs) {
            for (PicState *record : qAsConst(job->stored))
                record->release();
            delete job;
        }
    }
}

void FolderWatch::watchOnly(const QStringList &paths)
{
    const QStringList now = watcher.files();
    if (now == paths)
        return;
    if (!now.isEmpty())
        watcher.removePaths(now);
    if (!paths.isEmpty())
        watcher.addPaths(paths);
}

void FolderWatch::followWindow()
{
    PicScene *picScene = window->imageScene();
    const QString picture = picScene ? picScene->currentFilePath() : QString();
    QString pictureFolder;
    if (picScene) {
        const Ref<PicState> state(picScene->currentState(pictureFolder));
    }
    QString browserFolder;
    if (ThumbScene *thumbScene = window->browserScene()) {
        const Ref<FolderList> listing(thumbScene->listing());
        if (listing)
            browserFolder = listing->path;
    }
    if (picture != picturePath) {
        // A picture left on show after its file went leaves its folder's
        // entries with the next batch.
        if (!picturePath.isEmpty() && !QFileInfo::exists(picturePath)) {
            marked.insert(PathSpelling::folderOf(picturePath));
            if (!batchTimer.isActive()) {
                firstMark.start();
                batchTimer.start(batchMs);
            }
        }
        picturePath = picture;
        shownStamp = FileStamp::of(picture);
        seenStamp = shownStamp;
        pictureTimer.stop();
    }
    folders.clear();
    for (const QString &folder : {pictureFolder, browserFolder}) {
        if (folder.isEmpty())
            continue;
        folders.insert(folder);
        if (!watchedSince.contains(folder))
            watchedSince.insert(folder, QDateTime::currentMSecsSinceEpoch());
    }
    for (auto it = watchedSince.begin(); it != watchedSince.end();) {
        if (folders.contains(it.key())) {
            ++it;
            continue;
        }
        seenTimes.remove(it.key());
        it = watchedSince.erase(it);
    }
    watchOnly(picturePath.isEmpty() ? QStringList() : QStringList {picturePath});
    folderEvents->setFolders(QStringList(folders.cbegin(), folders.cend()));
}

void FolderWatch::watchAhead(const QString &folder)
{
    folderEvents->watchAhead(folder);
}

void FolderWatch::fileChanged(const QString &path)
{
    if (path != picturePath)
        return;
    // Replaced by a rename over it, the file is no longer watched: its
    // name is watched again once it settles.
    pictureTimer.start();
}

void FolderWatch::pictureSettled()
{
    if (picturePath.isEmpty())
        return;
    const FileStamp now = FileStamp::of(picturePath);
    if (!now.isValid()) {
        // Gone, or on its way back under the same name: the folder's batch
        // tells which.
        seenStamp = now;
        return;
    }
    if (!watcher.files().contains(picturePath))
        watcher.addPath(picturePath);
    if (now != seenStamp) {
        // Still being written.
        seenStamp = now;
        pictureTimer.start();
        return;
    }
    if (now == shownStamp)
        return;
    shownStamp = now;
    ++rereads;
    if (PicScene *picScene = window->imageScene())
        picScene->followFile();
    emit pictureReread(picturePath);
}

void FolderWatch::directoryChanged(const QString &folder)
{
    if (!folders.contains(folder))
        return;
    marked.insert(folder);
    // A change of the picture on show seen from its folder (a rename over
    // it, which the file's own watch may not tell) is settled like one
    // seen on the file.
    if (!picturePath.isEmpty() && PathSpelling::folderOf(picturePath) == folder
        && FileStamp::of(picturePath) != seenStamp)
        pictureTimer.start();
    // Each change puts the batch off a little, the first no more than
    // batchMaxMs, so a long burst is taken in steps.
    if (!batchTimer.isActive())
        firstMark.start();
    const qint64 waited = firstMark.elapsed();
    if (waited < batchMaxMs)
        batchTimer.start(int(qMin<qint64>(batchMs, batchMaxMs - waited)));
}

void FolderWatch::startBatch()
{
    if (!AppGlobals::nameFilters)
        return;
    // One batch of a folder at a time: a folder marked while its listing is
    // on the thread waits for the next batch.
    if (jobsOut > 0) {
        batchTimer.start(batchMs);
        return;
    }
    const QSet<QString> now = marked;
    marked.clear();
    const int sortFlags = ListingOrder::current();
    const bool withFolders = Keys::FolderDisplay.read() == 1;
    const QString storeFile = PicStore::instance().fileName();
    std::deque<Job *> jobs;
    for (const QString &folder : now) {
        FolderList *listing = FolderList::listingOf(folder);
        if (!listing || listing->pending)
            continue;
        auto *job = new Job;
        job->folder = folder;
        job->nameFilters = *AppGlobals::nameFilters;
        job->sortFlags = sortFlags;
        job->withFolders = withFolders;
        job->folderId = listing->folderId;
        job->storeFile = storeFile;
        jobs.push_back(job);
    }
    if (jobs.empty())
        return;
    jobsOut += int(jobs.size());
    // Started with the first batch, so a window that never sees a change
    // starts no thread.
    if (!thread.joinable())
        thread = std::thread([this] { worker(); });
    {
        std::lock_guard<std::mutex> hold(lock);
        waiting.insert(waiting.end(), jobs.begin(), jobs.end());
    }
    wake.notify_all();
}

void FolderWatch::worker()
{
    for (;;) {
        Job *job = nullptr;
        {
            std::unique_lock<std::mutex> hold(lock);
            wake.wait(hold, [this] { return stopping || !waiting.empty(); });
            if (stopping)
                return;
            job = waiting.front();
            waiting.pop_front();
        }
        job->listed = FolderList::listEntries(job->folder,
                                              job->nameFilters,
                                              job->sortFlags,
                                              job->withFolders);
        job->modified.reserve(size_t(job->listed.size()));
        for (const QFileInfo &info : qAsConst(job->listed))
            job->modified.push_back(info.lastModified().toMSecsSinceEpoch());
        if (!job->storeFile.isEmpty())
            PicStore::readRecords(job->storeFile, job->folderId, job->stored);
        bool post = false;
        {
            std::lock_guard<std::mutex> hold(lock);
            done.push_back(job);
            post = !postPending;
            postPending = true;
        }
        // The call carries nothing: the GUI thread takes the results under
        // the lock.
        if (post)
            QMetaObject::invokeMethod(this, "takeListed", Qt::QueuedConnection);
    }
}

void FolderWatch::takeListed()
{
    std::deque<Job *> jobs;
    {
        std::lock_guard<std::mutex> hold(lock);
        jobs.swap(done);
        postPending = false;
    }
    for (Job *job : jobs) {
        --jobsOut;
        apply(*job);
        for (PicState *record : qAsConst(job->stored))
            record->release();
        delete job;
    }
}

void FolderWatch::apply(Job &job)
{
    FolderList *listing = FolderList::listingOf(job.folder);
    if (listing && isStale(job, *listing)) {
        // Changed again while it was listed (this program's own rename or
        // removal, or the burst going on): listed again with the next batch.
        marked.insert(job.folder);
        if (!batchTimer.isActive())
            firstMark.start();
        batchTimer.start(batchMs);
        return;
    }
    ++batches;
    // Listed anew, or its order changed meanwhile: the listing is what it is.
    if (listing && !listing->pending && job.sortFlags == ListingOrder::current()) {
        PicScene *picScene = window->imageScene();
        ThumbScene *thumbScene = window->browserScene();
        const Ref<FolderList> shownListing(thumbScene ? thumbScene->listing() : nullptr);
        QString pictureFolder;
        const Ref<PicState> shown(picScene ? picScene->currentState(pictureFolder) : nullptr);
        const bool pictureHere = shown && pictureFolder == listing->path;

        QString keep;
        if (pictureHere) {
            QSet<QString> names;
            names.reserve(job.listed.size());
            for (const QFileInfo &info : qAsConst(job.listed))
                names.insert(info.fileName());
            if (!names.contains(shown->name)) {
                // The same file under a new name is the picture renamed.
                QString renamedTo;
                for (const QFileInfo &info : qAsConst(job.listed)) {
                    if (!listing->nameIndex.contains(info.fileName()) && shownStamp.isValid()
                        && FileStamp::of(info.filePath()) == shownStamp) {
                        renamedTo = info.fileName();
                        break;
                    }
                }
                const QString oldPath = listing->entryPath(shown->name);
                if (!renamedTo.isEmpty()) {
                    const QString newPath = listing->entryPath(renamedTo);
                    if (!(thumbScene && thumbScene->renameFile(oldPath, newPath)))
                        listing->renameEntry(oldPath, newPath, nullptr);
                    window->updateTitle(picScene, false);
                } else {
                    keep = shown->name;
                    picScene->tellGone(oldPath);
                }
            }
        }
        // Edits of views whose files went are written first: a view that
        // moved with its file is found by its print with what was done to it.
        listing->commit();
        const QSet<QString> redraw = rewritten(job, *listing);
        const bool inBrowser = shownListing.get() == listing;
        if (inBrowser)
            thumbScene->followListing(job.listed, job.stored, keep, redraw);
        else
            listing->follow(job.listed, job.stored, keep, redraw, nullptr);
        if (pictureHere)
            picScene->followListing();
    }
    followWindow();
    emit folderFollowed(job.folder);
}

bool FolderWatch::isStale(const Job &job, const FolderList &listing) const
{
    // Only the names that differ are looked at on disk.
    QSet<QString> names;
    names.reserve(job.listed.size());
    for (const QFileInfo &info : job.listed) {
        names.insert(info.fileName());
        if (!listing.nameIndex.contains(info.fileName()) && !QFileInfo::exists(info.filePath()))
            return true;
    }
    for (const PicState *entry : listing.entries) {
        if (!names.contains(entry->name) && QFileInfo::exists(listing.entryPath(entry->name)))
            return true;
    }
    return false;
}

QSet<QString> FolderWatch::rewritten(const Job &job, const FolderList &listing)
{
    QSet<QString> names;
    const qint64 since = watchedSince.value(job.folder, QDateTime::currentMSecsSinceEpoch());
    QHash<QString, qint64> &seen = seenTimes[job.folder];
    for (int i = 0; i < job.listed.size() && size_t(i) < job.modified.size(); ++i) {
        const qint64 time = job.modified[size_t(i)];
        if (time < since)
            continue;
        const QString name = job.listed.at(i).fileName();
        const auto known = seen.find(name);
        if (known != seen.end() && known.value() == time)
            continue;
        seen.insert(name, time);
        // A file new to the listing gets its cell anyway.
        if (listing.nameIndex.contains(name) && !job.listed.at(i).isDir())
            names.insert(name);
    }
    return names;
}
