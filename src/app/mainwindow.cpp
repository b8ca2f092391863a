#include "mainwindow.h"

#include "accessiblefactory.h"
#include "base/ref.h"

#include "base/appglobals.h"
#include "base/pathspelling.h"
#include "base/prompts.h"
#include "base/settingskeys.h"
#include "browser/folderlist.h"
#include "browser/folderwatch.h"
#include "browser/listingorder.h"
#include "browser/quicklisting.h"
#include "browser/thumb.h"
#include "browser/thumbscene.h"
#include "browser/thumbview.h"
#include "commandline.h"
#include "decode/colourmanager.h"
#include "decode/picturedecoder.h"
#include "decode/pictureformats.h"
#include "fileops/recyclebin.h"
#include "fileops/renamedialog.h"
#include "fileops/transferdialog.h"
#include "fileops/transferjob.h"
#include "imageview/picscene.h"
#include "imageview/picstate.h"
#include "imageview/picview.h"
#include "imageview/toolids.h"
#include "mainactions.h"
#include "prefs/settingslock.h"
#include "recentfiles.h"
#include "resources.h"
#include "startupidle.h"
#include "startuptrace.h"
#include "store/picstore.h"
#include "viewids.h"
#include "viewstack.h"

#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGraphicsItem>
#include <QMimeData>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QUrl>

MainWindow::MainWindow()
    : currentView(ViewId::Start)
{
    QCoreApplication::setOrganizationName(QStringLiteral("Talvane"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("talvane.example"));
    QCoreApplication::setApplicationName(QStringLiteral("Varnel"));
    // The desktop entry the window belongs to: its icon and name in the
    // task bar and the window switcher.
    QGuiApplication::setDesktopFileName(QStringLiteral(VARNEL_APP_ID));
    // Before the first widget is asked what it is.
    AccessibleFactory::install();
    // Before the first settings write: a lock left by a killed run would
    // hold every write for half a minute.
    SettingsLock::removeAbandoned();

    nameFilters = PictureFormats::namePatterns();
    AppGlobals::nameFilters = &nameFilters;
    startReadingFirstPicture();
    PicStore::prepareDriver();
    StartupTrace::mark("first picture read ahead");

    viewStack = new ViewStack(this);
    thumbScene = new ThumbScene(this);
    picScene = new PicScene(this);
    setCentralWidget(viewStack);
    connect(thumbScene, &QGraphicsScene::selectionChanged, this, &MainWindow::selectionChanged);
    viewStack->addView(new PicView(picScene, viewStack), ViewId::Image);
    viewStack->addView(new ThumbView(thumbScene, viewStack), ViewId::Browser);
    // What other programs change on disk reaches what the window shows.
    folderWatch = new FolderWatch(this);
    connect(this, &MainWindow::titleFileChanged, folderWatch, &FolderWatch::followWindow);

    appName = QStringLiteral("Varnel");

    StartupTrace::mark("views built");
    actions = new MainActions(this);
    QString startFolder;
    actions->setup(startFolder);
    StartupTrace::mark("commands built");
    currentDirectory = PathSpelling::canonical(startFolder);

    setAcceptDrops(true);
    AppGlobals::mainActions = actions;

    restoreWindowState();
    stateSettle.setSingleShot(true);
    stateSettle.setInterval(stateSettleMs);
    connect(&stateSettle, &QTimer::timeout, this, &MainWindow::windowStateSettled);
    connect(&listingWatcher, &QFutureWatcherBase::finished, this, &MainWindow::folderListed);
    connect(&quickListingWatcher,
            &QFutureWatcherBase::finished,
            this,
            &MainWindow::folderQuicklyListed);
    connect(&pictureListingWatcher,
            &QFutureWatcherBase::finished,
            this,
            &MainWindow::pictureListed);
    QTimer::singleShot(0, this, &MainWindow::mainWindowOpened);
}

MainWindow::~MainWindow()
{
    // The scenes die with the widget tree, after this object has stopped being
    // a MainWindow: their last selection signals must not reach it.
    disconnect(thumbScene, nullptr, this, nullptr);
    // Its thread ends before the listings and the store it reads from.
    delete folderWatch;
    folderWatch = nullptr;
    if (picScene)
        picScene->recordCurrent();
    FolderList::commitCurrent();
    // A folder still being listed (closed right after opening a huge one)
    // is let finish: its thread must not outlive what the process tears
    // down after main().
    FolderList::waitForListings(10000);
    PicStore::instance().close();
    Thumb::releaseThumbFont();
    FolderList::releaseAll();
    if (AppGlobals::mainActions == actions)
        AppGlobals::mainActions = nullptr;
    if (AppGlobals::nameFilters == &nameFilters)
        AppGlobals::nameFilters = nullptr;
}

// Saved geometry, or a window of 6/8 by 8/10 of the primary screen's free area.
void MainWindow::restoreWindowState()
{
    if (!restoreGeometry(Keys::MainWindowGeometry.read())) {
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        const int w = available.width() / 8;
        const int h = available.height() / 10;
        move(w, h);
        resize(6 * w, 8 * h);
    }
    actions->applyBars(Keys::MainWindowToolbars.read());
}

void MainWindow::mainWindowOpened()
{
    StartupTrace::mark("opening");
    StartupIdle::begin();
    restoreWindowState();
    viewStack->attachScenes();

    openArguments(CommandLine::arguments());
    StartupTrace::mark("opened");
    emitViewAndState();
    // A picture read ahead for an open that did not happen is let go.
    PictureDecoder::instance().endEarly();
    // The window's icon (every size is decoded for the window manager) and
    // the update check wait until the first picture is on screen.
    // The window may be gone by then (a window closed while it started).
    StartupIdle::run([window = QPointer<MainWindow>(this)] {
        if (!window)
            return;
        QGuiApplication::setWindowIcon(applicationIcon());
        window->actions->startUpdater();
        StartupTrace::mark("held work done");
    });
    StartupIdle::end();
}

void MainWindow::openArguments(const QStringList &arguments)
{
    if (arguments.size() >= 2) {
        // A folder opens in the browser; anything else is taken as a picture.
        const QString path = QDir::fromNativeSeparators(arguments.at(1));
        if (QFileInfo(path).isDir())
            openFolder(PathSpelling::canonical(path));
        else
            openFile(path);
        return;
    }
    const QStringList recent = Keys::RecentFileList.read();
    if (Keys::OpenMostRecent.read() && !recent.isEmpty()) {
        if (!openFileChecked(recent.first()))
            actions->open();
    } else {
        actions->open();
    }
}

void MainWindow::openFile(const QString &path)
{
    // A folder still being listed is not shown over the picture.
    pendingFolder.clear();
    setView(ViewId::Image);
    // A folder not listed yet is listed in the background: the picture
    // shows at once.
    if (!FolderList::openPicture(path, picScene, true)
        && !(listFolderAgainFor(path) && FolderList::openPicture(path, picScene))) {
        picScene->tellUnshown(path);
        return;
    }
    listPictureFolder();
    QString shown;
    QString name;
    picScene->titleInfo(shown, name);
    updateTitle(picScene, false);
    // Remembered once the first picture is on screen, when starting.
    StartupIdle::run([window = QPointer<MainWindow>(this), shown, path] {
        if (!window)
            return;
        if (!shown.isEmpty())
            RecentFiles::addRecentFile(shown, true);
        window->setRecentDirectory(path, true);
    });
}

bool MainWindow::listFolderAgainFor(const QString &path)
{
    // A picture saved into a folder after the folder was listed (by another
    // program, or copied there) is not one of its entries yet; only a
    // listing that may be out of date is read again.
    const QFileInfo info(path);
    const QString folder = PathSpelling::folderOf(path);
    if (!FolderList::listingOf(folder) || !info.isFile() || info.isHidden()
        || !AppGlobals::nameFilters
        || !QDir::match(*AppGlobals::nameFilters, PathSpelling::matchable(info.fileName())))
        return false;
    // What was done to the picture on show is stored before its listing's
    // records are read again.
    FolderList::commitCurrent();
    return readFolderAgain(folder);
}

bool MainWindow::readFolderAgain(const QString &folder)
{
    // One listing is alive per folder, so the browser shows the folder
    // exactly when its listing is this one.
    FolderList *listing = FolderList::listingOf(folder);
    if (!listing)
        return false;
    FolderList *shown = thumbScene->listing();
    const bool browserShowsIt = shown == listing;
    if (shown)
        shown->release();
    if (browserShowsIt)
        thumbScene->refresh();
    else
        listing->reload();
    return true;
}

bool MainWindow::openFileChecked(const QString &path)
{
    if (QFile::exists(path)) {
        openFile(path);
        return true;
    }
    Prompts::warning(this,
                     tr("Error"),
                     tr("<span style='font-weight: normal'>File could not be found: %1</span>")
                             .arg(path));
    RecentFiles::addRecentFile(path, false);
    return false;
}

void MainWindow::openFolder(const QString &path)
{
    setView(ViewId::Browser);
    pendingFolder.clear();
    // One still waiting for its listing (a picture of it opened first) is
    // listed here and takes the listing in.
    const FolderList *known = FolderList::listingOf(PathSpelling::canonical(path));
    if (known && !known->pending && !known->quick) {
        showFolder(path, nullptr);
        return;
    }
    // A folder not listed yet is listed, and its records made, on a thread
    // of its own: a huge one takes long, and past a short moment the window
    // goes on meanwhile (repaints, keys, closing) and shows the folder once
    // it is listed.
    // Beside it a plain read of the folder, which a huge folder's first
    // screen takes its cells from while the exact listing is made; the
    // records are made with the quick one, the exact one gives the names
    // (with no patience at all, the folder waits for its exact listing).
    folderWatch->watchAhead(PathSpelling::canonical(path));
    const bool quickly = !known && FolderList::listingPatience >= 0
                         && QuickListing::ordersByName(ListingOrder::current());
    QFuture<FolderList::PreparedPtr> quick;
    if (quickly)
        quick = FolderList::prepareQuickly(path);
    QFuture<FolderList::PreparedPtr> listing = FolderList::prepareInBackground(path, quickly);
    // Through the pool's own wait, which orders the listing's result before
    // it is read here.
    if (FolderList::waitForListings(FolderList::listingPatience)) {
        FolderList::PreparedPtr prepared = listing.result();
        FolderList::PreparedPtr first = quickly ? quick.result() : FolderList::PreparedPtr();
        // The futures would keep the records after the listing took them.
        listing = QFuture<FolderList::PreparedPtr>();
        quick = QFuture<FolderList::PreparedPtr>();
        // Both in: the quick one's records take the exact order at once.
        if (first && prepared)
            Ref<FolderList>(FolderList::acquire(path, first));
        if (prepared)
            showFolder(path, prepared);
        return;
    }
    pendingFolder = path;
    listingWatcher.setFuture(listing);
    quickListingWatcher.setFuture(quick);
}

void MainWindow::folderQuicklyListed()
{
    StartupTrace::mark("quick listing in");
    // An emptied watcher reports too: its future holds no listing.
    if (!quickListingWatcher.future().isFinished()
        || quickListingWatcher.future().resultCount() < 1)
        return;
    FolderList::PreparedPtr quick = quickListingWatcher.future().result();
    quickListingWatcher.setFuture(QFuture<FolderList::PreparedPtr>());
    // Shown only while its folder is still the one being opened and not
    // listed otherwise meanwhile.
    if (!quick || pendingFolder.isEmpty() || PathSpelling::canonical(pendingFolder) != quick->path
        || FolderList::listingOf(quick->path))
        return;
    showFolder(pendingFolder, quick);
}

void MainWindow::folderListed()
{
    StartupTrace::mark("listing in");
    const QString path = pendingFolder;
    pendingFolder.clear();
    // An emptied watcher reports too: its future holds no listing.
    if (!listingWatcher.future().isFinished() || listingWatcher.future().resultCount() < 1)
        return;
    FolderList::PreparedPtr prepared = listingWatcher.future().result();
    // The watcher's future would keep the records as long as the window.
    listingWatcher.setFuture(QFuture<FolderList::PreparedPtr>());
    if (!prepared)
        return;
    // A folder listed quickly takes its exact listing in wherever it is
    // shown, also when a picture was opened meanwhile.
    const FolderList *known = FolderList::listingOf(prepared->path);
    if (known && known->quick) {
        Ref<FolderList> listing(FolderList::acquire(prepared->path, prepared));
        if (listing)
            listingArrived(listing.get());
        return;
    }
    if (!path.isEmpty())
        showFolder(path, prepared);
}

void MainWindow::listPictureFolder()
{
    FolderList *shown = picScene->listing();
    if (!shown)
        return;
    const bool start = shown->pending && pictureListingFolder != shown->path;
    if (start) {
        pictureListingFolder = shown->path;
        pictureListingWatcher.setFuture(FolderList::prepareInBackground(shown->path));
    }
    shown->release();
    // A folder listed within a short moment is taken in at once, as if it
    // had been listed here.
    if (start && FolderList::waitForListings(FolderList::listingPatience))
        pictureListed();
}

void MainWindow::pictureListed()
{
    // A report of a future already taken in counts for nothing.
    if (pictureListingFolder.isEmpty() || !pictureListingWatcher.future().isFinished())
        return;
    FolderList::PreparedPtr prepared = pictureListingWatcher.future().result();
    // The watcher's future would keep the records as long as the window.
    pictureListingWatcher.setFuture(QFuture<FolderList::PreparedPtr>());
    pictureListingFolder.clear();
    if (!prepared)
        return;
    FolderList *listing = FolderList::acquire(prepared->path, prepared);
    if (!listing)
        return;
    listingArrived(listing);
    listing->release();
}

void MainWindow::listingArrived(FolderList *listing)
{
    if (FolderList *browsed = thumbScene->listing()) {
        if (browsed == listing)
            thumbScene->followListing();
        browsed->release();
    }
    FolderList *shown = picScene->listing();
    const int target = shown == listing ? listing->takeMove() : -1;
    if (shown)
        shown->release();
    if (target >= 0) {
        listing->current = target;
        PicState *state = listing->entries.at(target);
        state->addRef();
        listing->addRef();
        picScene->setPicture(listing, state);
        updateTitle(picScene, false);
    }
    if (currentView == ViewId::Browser && !thumbScene->hasListing() && pendingFolder.isEmpty()) {
        listing->addRef();
        thumbScene->setFolder(listing);
        updateTitle(thumbScene, false);
    }
}

void MainWindow::showFolder(const QString &path, const FolderList::PreparedPtr &prepared)
{
    if (!FolderList::openInBrowser(path, thumbScene, prepared))
        return;
    if (FolderList *shown = thumbScene->listing()) {
        listingArrived(shown);
        shown->release();
    }
    updateTitle(thumbScene, false);
    setRecentDirectory(path, false);
}

void MainWindow::setView(int id)
{
    if (id == currentView)
        return;
    viewStack->setCurrentView(id);
    if (id == ViewId::Browser && !thumbScene->hasListing()) {
        // A listing still on its way is shown once it arrives.
        if (FolderList *shared = picScene->listing()) {
            if (shared->pending)
                shared->release();
            else
                thumbScene->setFolder(shared);
        }
    }
    currentView = id;
    updateTitle(id == ViewId::Image ? static_cast<BaseScene *>(picScene) : thumbScene, false);
    emitViewAndState();
}

void MainWindow::emitViewAndState()
{
    emit viewChanged(currentView);
    emit stateChanged(currentView == ViewId::Image ? StateId::ImageView : selectionState());
}

int MainWindow::selectionState() const
{
    const QList<QGraphicsItem *> selected = thumbScene->selectedItems();
    int state = selected.isEmpty()     ? StateId::NoneSelected
                : selected.size() == 1 ? StateId::OneSelected
                                       : StateId::SeveralSelected;
    for (const QGraphicsItem *item : selected) {
        const QString folder = item->data(2).toString();
        if (folder.isEmpty())
            state |= StateId::Picture;
        else if (folder.startsWith(QLatin1String("..")))
            state |= StateId::ParentEntry;
        else
            state |= StateId::Folder;
    }
    return state;
}

void MainWindow::selectionChanged()
{
    emit stateChanged(selectionState());
}

void MainWindow::showSyncedThumb()
{
    setView(ViewId::Browser);
    thumbScene->syncToImage();
}

void MainWindow::clearView()
{
    currentView = ViewId::Empty;
    emitViewAndState();
}

void MainWindow::setSlideshow(bool start, bool returnToStart)
{
    if (start) {
        currentView = ViewId::Slideshow;
        emitViewAndState();
        slideshowReturnFile = picScene->currentFilePath();
        return;
    }
    currentView = ViewId::Image;
    emitViewAndState();
    if (returnToStart && !slideshowReturnFile.isEmpty())
        openFile(slideshowReturnFile);
}

void MainWindow::playOrPause()
{
    picScene->togglePlaying(true);
}

void MainWindow::swapToolF()
{
    swapTool(true);
}

void MainWindow::swapToolB()
{
    swapTool(false);
}

// Forward Move, Zoom, Rotate, Crop, Move; backward the other way round. No
// tool counts as Move; an id that is none of the four gives Move.
void MainWindow::swapTool(bool forward)
{
    if (!picScene || currentView != ViewId::Image)
        return;
    static const int cycle[] = {ToolId::Move, ToolId::Zoom, ToolId::Rotate, ToolId::Crop};
    constexpr int tools = int(sizeof cycle / sizeof cycle[0]);
    const int current = ToolId::current == ToolId::None ? ToolId::Move : ToolId::current;
    int next = ToolId::Move;
    for (int i = 0; i < tools; ++i) {
        if (cycle[i] == current) {
            next = cycle[(i + (forward ? 1 : tools - 1)) % tools];
            break;
        }
    }
    picScene->setTool(next);
    actions->checkToolAction(next);
}

void MainWindow::setRecentDirectory(const QString &path, bool isFile)
{
    // The spelling the folder's listing is keyed by, never a relative one.
    currentDirectory = isFile ? PathSpelling::folderOf(path) : PathSpelling::canonical(path);
    Keys::RecentDirectory.write(currentDirectory);
}

bool MainWindow::renameSelected(QString &leftover)
{
    leftover.clear();
    if (currentView != ViewId::Image && currentView != ViewId::Browser)
        return false;
    BaseScene *scene
            = currentView == ViewId::Browser ? static_cast<BaseScene *>(thumbScene) : picScene;
    QStringList selected;
    scene->selectedFiles(selected);
    if (selected.size() != 1)
        return false;
    const QString oldPath = selected.first();
    // A file that vanished gets no dialog.
    const QFileInfo info(oldPath);
    if (!info.exists() && !info.isSymLink())
        return true;

    RenameDialog dialog(oldPath);
    if (Prompts::exec(&dialog) != QDialog::Accepted) {
        leftover = dialog.resultPath();
        leftover.remove(QLatin1Char(' '));
        return true;
    }
    const QString newPath = dialog.resultPath();
    if (!thumbScene->renameFile(oldPath, newPath))
        FolderList::renameCached(oldPath, newPath);
    RecentFiles::renamePath(oldPath, newPath);
    if (currentView == ViewId::Image)
        updateTitle(picScene, false);
    return false;
}

namespace {
// The scene's selected entries that lie in folder, each once; with filesOnly
// the files alone, without the folders among them.
QStringList selectedEntries(BaseScene *scene, const QString &folder, bool filesOnly)
{
    QStringList selected;
    scene->selectedFiles(selected);
    QStringList entries;
    for (const QString &path : qAsConst(selected)) {
        const QString entry = PathSpelling::entry(path);
        if (PathSpelling::same(PathSpelling::folderOf(entry), folder)
            && (!filesOnly || QFileInfo(entry).isFile()) && !entries.contains(entry))
            entries.append(entry);
    }
    return entries;
}
} // namespace

void MainWindow::trashSelected()
{
    if (currentView != ViewId::Image && currentView != ViewId::Browser)
        return;
    const bool inBrowser = currentView == ViewId::Browser;
    BaseScene *scene = inBrowser ? static_cast<BaseScene *>(thumbScene) : picScene;
    BaseScene *other = inBrowser ? static_cast<BaseScene *>(picScene) : thumbScene;
    QString folder;
    {
        const Ref<FolderList> shown(scene->listing());
        if (!shown)
            return;
        folder = shown->path;
    }

    // Only entries of the folder on show go: the browser's ".." names the
    // folder above, the one being looked at, which is never trashed.
    const QStringList files = selectedEntries(scene, folder, false);
    if (!moveToRecycleBin(files))
        return;
    scene->removeFiles(files, true);
    other->removeFiles(files, false);
    RecentFiles::removePaths(files);
    if (currentView == ViewId::Image)
        updateTitle(picScene, true);
    else
        RecentFiles::updateRecentMenu();
}

void MainWindow::transferSelected(bool move)
{
    if (currentView != ViewId::Image && currentView != ViewId::Browser)
        return;
    const bool inBrowser = currentView == ViewId::Browser;
    BaseScene *scene = inBrowser ? static_cast<BaseScene *>(thumbScene) : picScene;
    BaseScene *other = inBrowser ? static_cast<BaseScene *>(picScene) : thumbScene;
    QString folder;
    int folderId = 0;
    {
        const Ref<FolderList> shown(scene->listing());
        if (!shown)
            return;
        folder = shown->path;
        folderId = shown->folderId;
    }
    // Pictures of the folder on show only: folders and ".." stay.
    const QStringList files = selectedEntries(scene, folder, true);
    if (files.isEmpty())
        return;

    const FileTransfer::Mode mode = move ? FileTransfer::Mode::Move : FileTransfer::Mode::Copy;
    TransferDialog dialog(move ? tr("Move to Folder") : tr("Copy to Folder"), files.size(), this);
    if (Prompts::exec(&dialog) != QDialog::Accepted)
        return;
    const QString destination = PathSpelling::canonical(dialog.folder());
    TransferJob job(mode, files, destination, this);
    if (!job.plan())
        return;
    // What was done to the pictures is in the store before their rows are copied.
    FolderList::commitCurrent();
    job.run();
    const QList<TransferJob::Step> &done = job.done();
    if (done.isEmpty())
        return;

    int destinationId = 0;
    bool stored = false;
    if (PicStore::instance().folderIdFor(destination, destinationId, stored)) {
        for (const TransferJob::Step &step : done)
            PicStore::instance().copyEntry(folderId,
                                           QFileInfo(step.source).fileName(),
                                           destinationId,
                                           QFileInfo(step.target).fileName());
    }
    if (move) {
        QStringList moved;
        for (const TransferJob::Step &step : done) {
            moved.append(PathSpelling::entry(step.source));
            RecentFiles::renamePath(step.source, step.target);
        }
        // As after the trash: the entries and their rows leave the folder,
        // and the Image View steps on.
        scene->removeFiles(moved, true);
        other->removeFiles(moved, false);
    }
    readFolderAgain(destination);
    if (currentView == ViewId::Image)
        updateTitle(picScene, move);
    else
        RecentFiles::updateRecentMenu();
}

void MainWindow::updateTitle(BaseScene *scene, bool addToRecent)
{
    // Only the scene on show names the window: the image scene steps to the
    // next picture when its picture is deleted in the browser, and the
    // browser follows the image scene's picture, each behind the other.
    if (scene != (currentView == ViewId::Browser ? static_cast<BaseScene *>(thumbScene) : picScene))
        return;
    QString path;
    QString name;
    scene->titleInfo(path, name);
    if (path.isEmpty())
        return;
    setTitle(name);
    emit titleFileChanged(path);
    if (addToRecent)
        RecentFiles::addRecentFile(path, true);
}

void MainWindow::setTitle(const QString &name)
{
    // A name that is not UTF-8 shows its odd bytes as U+FFFD: the window
    // system would get them as "?", which a real name may hold.
    setWindowTitle(QStringLiteral("%1 - %2").arg(PathSpelling::matchable(name), appName));
}

bool MainWindow::hasSupportedSuffix(const QString &path) const
{
    for (const QString &filter : nameFilters) {
        if (path.endsWith(filter.right(4), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

// Right after showFullScreen() or showNormal() the window, and its views,
// still have the old size; the new one comes from the event loop, after
// whatever steps the window manager takes. The views are told the new mode
// once the window has settled (windowStateSettled), so that the zoom, the
// scroll bars and the sliding tool bar are worked out for the size the views
// end up with, and sizes on the way are not taken for the user's.
void MainWindow::toggleFullScreenWindow()
{
    const bool full = !fullScreen;
    viewStack->setWindowMode(full, true);
    if (full) {
        wasMaximized = isMaximized();
        showFullScreen();
    } else {
        showNormal();
        if (wasMaximized)
            showMaximized();
    }
    switchPending = true;
    switchTarget = full;
    stateSettle.start();
}

void MainWindow::followWindowMode(bool full)
{
    viewStack->setWindowMode(full, true);
    if (full)
        wasMaximized = false; // not known: the window manager went there itself
    viewStack->setWindowMode(full, false);
}

void MainWindow::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::WindowStateChange)
        stateSettle.start();
    QMainWindow::changeEvent(event);
}

void MainWindow::resizeEvent(QResizeEvent *event)
{
    if (switchPending)
        stateSettle.start();
    QMainWindow::resizeEvent(event);
}

// A switch of the window ends: the views learn the mode. Then, if the window
// went into or out of full screen without the Full Screen command (by the
// window manager's own key, say), the menus, bars, Escape and the views
// follow. A minimized window says nothing about full screen.
void MainWindow::windowStateSettled()
{
    if (switchPending) {
        switchPending = false;
        viewStack->setWindowMode(switchTarget, false);
    }
    const Qt::WindowStates state = windowState();
    if (state & Qt::WindowMinimized)
        return;
    const bool full = state & Qt::WindowFullScreen;
    if (full != fullScreen && actions)
        actions->followFullScreen(full);
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (currentView == ViewId::Image)
        updateTitle(picScene, true);
    Keys::MRUTool.write(ToolId::current == ToolId::None ? ToolId::Move : ToolId::current);
    if (!fullScreen) {
        Keys::MainWindowGeometry.write(saveGeometry());
        Keys::MainWindowToolbars.write(actions->bars());
    }
    event->accept();
}

// A context-menu request of the keyboard (the window system sends one for
// the context-menu key, before the key itself) that no widget took opens the
// current view's context menu wherever the focus is, never the tool bar's
// own menu; a right click on the bars still gets that one.
void MainWindow::contextMenuEvent(QContextMenuEvent *event)
{
    if (event->reason() != QContextMenuEvent::Keyboard) {
        QMainWindow::contextMenuEvent(event);
        return;
    }
    event->accept();
    if (actions)
        actions->openContextMenu();
}

void MainWindow::dragEnterEvent(QDragEnterEvent *event)
{
    const QMimeData *data = event->mimeData();
    if (data->hasUrls() && data->urls().size() == 1
        && hasSupportedSuffix(PathSpelling::localFile(data->urls().first())))
        event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent *event)
{
    const QMimeData *data = event->mimeData();
    if (data->hasUrls()) {
        openFile(PathSpelling::localFile(data->urls().first()));
        event->acceptProposedAction();
    }
}

void MainWindow::startReadingFirstPicture()
{
    // Decodes start here: they convert colours as the preference says.
    ColourManager::setEnabled(Keys::ColourManaged.read());
    // The picture mainWindowOpened opens: the command line's, else the most
    // recent one.
    const QStringList arguments = CommandLine::arguments();
    QString path;
    if (arguments.size() >= 2) {
        path = QDir::fromNativeSeparators(arguments.at(1));
    } else if (Keys::OpenMostRecent.read()) {
        const QStringList recent = Keys::RecentFileList.read();
        path = recent.value(0);
    }
    if (path.isEmpty())
        return;
    // The area it is fitted into: the window as it will be restored (its
    // bars make the view a little smaller, which only sharpens the first
    // decode).
    QSize area;
    QWidget restored;
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    if (restored.restoreGeometry(Keys::MainWindowGeometry.read()))
        area = restored.isMaximized() || restored.isFullScreen() ? available.size()
                                                                 : restored.size();
    else
        area = QSize(available.width() / 8 * 6, available.height() / 10 * 8);
    PictureDecoder::instance().startEarly(path, area);
}
