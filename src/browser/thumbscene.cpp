#include "thumbscene.h"

#include "app/mainactions.h"
#include "app/mainwindow.h"
#include "base/pathspelling.h"
#include "base/ref.h"
#include "base/settingskeys.h"
#include "decode/decodequeue.h"
#include "decode/guardedreader.h"
#include "folderlist.h"
#include "imageview/picscene.h"
#include "imageview/picstate.h"
#include "imageview/toolids.h"
#include "thumb.h"
#include "thumbrun.h"
#include "thumbview.h"

#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QGraphicsRectItem>
#include <QGraphicsSceneMouseEvent>
#include <QKeyEvent>
#include <QPainterPath>
#include <QPen>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTimer>

namespace {

// The name a cell shows: its picture's file name or its folder's name.
QString nameOf(const QGraphicsItem *item)
{
    const QString picture = item->data(Thumb::PictureNameKey).toString();
    return picture.isEmpty() ? item->data(Thumb::FolderNameKey).toString() : picture;
}
// Menu kind of the browser's context menu.
constexpr int browserMenu = 2;
// Distance of the arrow-key probes from the selected cell's edges, pixels.
constexpr int probe = 5;
// Screens decoded ahead of the view in the direction it moves, and kept
// decoded on either side of it.
constexpr int aheadScreens = 3;
// How long the first screen of a folder waits to appear as one piece, ms;
// after that its cells appear as they are decoded.
constexpr int firstScreenPatience = 400;
// Runs that go on filling a folder's cells while the budget has room.
constexpr int fillRounds = 3;
// Depth of the scene's item index. Qt picks log2 of the item count, 16 for
// 100,000 cells, whose index then takes 35 MB; at 10 it takes 5 MB, and a
// paint or a click still looks at a few hundred cells at most.
constexpr int indexDepth = 10;
} // namespace

ThumbScene::ThumbScene(MainWindow *parent)
    : BaseScene(parent)
    , mainWindow(parent)
{
    setBspTreeDepth(indexDepth);
    connect(&watcher, &QFutureWatcher<void>::finished, this, &ThumbScene::finished);
    Thumb::setBrowserScene(this);
}

ThumbScene::~ThumbScene()
{
    stopRun();
    emptyGrid();
    if (Thumb::browserScene() == this)
        Thumb::setBrowserScene(nullptr);
}

void ThumbScene::takeResults()
{
    resultsPosted.storeRelease(0);
    Thumb::takeResults(&firstScreenWaiting, wholeFirstScreen && !firstScreenWaiting.isEmpty());
}

void ThumbScene::resultsWaiting()
{
    // Pool thread: one call on its way is enough, it takes all there are.
    // Called by name, the call is made and read inside Qt's event queue.
    if (resultsPosted.testAndSetAcquire(0, 1))
        QMetaObject::invokeMethod(this, "takeResults", Qt::QueuedConnection);
}

void ThumbScene::viewRows(int &firstRow, int &rows) const
{
    firstRow = 0;
    rows = 0;
    if (!view)
        return;
    const int top = view->verticalScrollBar()->value();
    const int cellHeight = Thumb::cellHeight();
    firstRow = top / cellHeight;
    rows = (top + view->viewport()->height() - 1) / cellHeight - firstRow + 1;
}

bool ThumbScene::isNearView(const Thumb *thumb) const
{
    int firstRow = 0;
    int rows = 0;
    viewRows(firstRow, rows);
    const int row = int(thumb->pos().y()) / Thumb::cellHeight();
    return row >= firstRow - aheadScreens * rows && row < firstRow + (aheadScreens + 1) * rows;
}

int ThumbScene::budgetRoom() const
{
    int held = 0;
    for (const Thumb *thumb : thumbs)
        held += thumb->entryKind() == Thumb::Picture && thumb->thumbImage() != nullptr;
    const qint64 fit = Thumb::pictureBudgetBytes() / Thumb::typicalPictureBytes();
    return int(qBound<qint64>(0, fit - held, thumbs.size()));
}

void ThumbScene::emptyGrid()
{
    // Slices still to come are for this grid.
    ++gridsStarted;
    cellsWanted = 0;
    clearSelection();
    for (int i = thumbs.size() - 1; i >= 0; --i) {
        Thumb *thumb = thumbs.takeAt(i);
        removeItem(thumb);
        thumb->release(); // the entry's own reference keeps it alive
    }
}

void ThumbScene::startRun(const QList<Thumb *> &order, int firstScreen, int limit)
{
    loadOrder = order;
    firstScreenWaiting
            = QSet<Thumb *>(order.cbegin(), order.cbegin() + qBound(0, firstScreen, order.size()));
    runPlaces.clear();
    runPlaces.reserve(loadOrder.size());
    for (int i = 0; i < loadOrder.size(); ++i) {
        Thumb *thumb = loadOrder.at(i);
        thumb->addRef();
        thumb->prepareLoad();
        runPlaces.insert(thumb, i);
    }
    Thumb::publishInputs();
    runListing = folderList;
    runGridSize = thumbs.size();
    ++runsStarted;
    if (view)
        followedRow = view->verticalScrollBar()->value() / Thumb::cellHeight();
    // The first screen's cells always, then as many more as the budget holds;
    // loadOrder and the queue stay untouched until the run is over.
    if (limit >= 0)
        limit = qMax(limit, qBound(0, firstScreen, order.size()));
    run = std::make_unique<ThumbRun>(&loadOrder, limit, [this] { resultsWaiting(); });
    runFuture = run->future();
    watcher.setFuture(runFuture);
    run->start();
}

void ThumbScene::startFill(Fill fill)
{
    bool any = false;
    for (int i = 0; !any && i < thumbs.size(); ++i)
        any = !thumbs.at(i)->hasResult();
    if (!any)
        return;
    int firstScreen = 0;
    QList<Thumb *> order;
    if (fill == AroundPicture) {
        order = buildLoadOrder(&firstScreen);
    } else if (fill == FromTop) {
        order = gridOrder(&firstScreen);
    } else {
        // Going on from the view down, then from the top.
        int firstRow = 0;
        int rows = 0;
        viewRows(firstRow, rows);
        const int from = qBound(0, firstRow * columns, thumbs.size());
        order = thumbs.mid(from) + thumbs.mid(0, from);
    }
    QList<Thumb *> lacking;
    lacking.reserve(order.size());
    int screen = 0;
    for (int i = 0; i < order.size(); ++i) {
        if (order.at(i)->hasResult())
            continue;
        lacking.append(order.at(i));
        screen += i < firstScreen;
    }
    if (lacking.isEmpty())
        return;
    wholeFirstScreen = screen > 0;
    if (wholeFirstScreen)
        QTimer::singleShot(firstScreenPatience, this, [this, started = runsStarted + 1] {
            if (runsStarted != started || !wholeFirstScreen)
                return;
            wholeFirstScreen = false;
            takeResults();
        });
    // Listed quickly, the first screen alone until the exact listing is in:
    // that listing's memory and the budget's pictures are not held at once.
    startRun(lacking, screen, folderList && folderList->quick ? screen : budgetRoom());
}

void ThumbScene::addRows(int from, int rows, std::vector<int> &front, QSet<Thumb *> *waiting) const
{
    const int begin = qBound(0, from * columns, thumbs.size());
    const int end = qBound(0, (from + rows) * columns, thumbs.size());
    for (int i = begin; i < end; ++i) {
        Thumb *thumb = thumbs.at(i);
        const int place = runPlaces.value(thumb, -1);
        if (place < 0)
            continue;
        if (!run->queue().isTaken(place))
            front.push_back(place);
        if (waiting && !thumb->hasResult())
            waiting->insert(thumb);
    }
}

QList<Thumb *> ThumbScene::lackingAround(int firstRow, int rows, bool down) const
{
    // The cells in view, the screens ahead in the way the view went, then
    // the screen on its other side.
    QList<Thumb *> cells;
    const auto add = [this, &cells](int from, int count) {
        const int begin = qBound(0, from * columns, thumbs.size());
        const int end = qBound(0, (from + count) * columns, thumbs.size());
        for (int i = begin; i < end; ++i) {
            if (!thumbs.at(i)->hasResult())
                cells.append(thumbs.at(i));
        }
    };
    add(firstRow, rows);
    if (down)
        add(firstRow + rows, aheadScreens * rows);
    else
        for (int screen = 1; screen <= aheadScreens; ++screen)
            add(firstRow - screen * rows, rows);
    add(down ? firstRow - rows : firstRow + rows, rows);
    return cells;
}

void ThumbScene::followView()
{
    if (settingFolder || !view || thumbs.isEmpty())
        return;
    int firstRow = 0;
    int rows = 0;
    viewRows(firstRow, rows);
    if (firstRow == followedRow)
        return;
    const bool down = firstRow > followedRow;
    if (!run || !watcher.isRunning()) {
        // The run is over: the cells the view came to that lack their
        // pictures (never decoded, or dropped) get one of their own.
        followedRow = firstRow;
        const QList<Thumb *> cells = lackingAround(firstRow, rows, down);
        if (!cells.isEmpty() && folderList) {
            stopRun();
            startRun(cells);
        }
        return;
    }
    followedRow = firstRow;
    std::vector<int> front;
    QSet<Thumb *> inView;
    addRows(firstRow, rows, front, &inView);
    if (down) {
        addRows(firstRow + rows, aheadScreens * rows, front, nullptr);
    } else {
        for (int screen = 1; screen <= aheadScreens; ++screen)
            addRows(firstRow - screen * rows, rows, front, nullptr);
    }
    addRows(down ? firstRow - rows : firstRow + rows, rows, front, nullptr);
    // Cells the run does not hold (dropped since it began) come after.
    const QList<Thumb *> missing = lackingAround(firstRow, rows, down);
    bool outside = false;
    bool unmade = false;
    for (Thumb *thumb : missing) {
        if (runPlaces.contains(thumb))
            continue;
        outside = true;
        const int row = int(thumb->pos().y()) / Thumb::cellHeight();
        unmade = unmade || row * columns >= runGridSize;
    }
    if (unmade) {
        // The view came to cells made after the run began (a large folder's
        // grid is made in slices): they come first in a run of their own.
        stopRun();
        startRun(missing);
        return;
    }
    run->queue().putFirst(front);
    // The cells now in view are the ones to fill at once; the first screen
    // that was waiting for its own is out of view.
    firstScreenWaiting = inView;
    wholeFirstScreen = false;
    if (outside)
        followedRow = -1; // asked again once this run is over
}

void ThumbScene::stopRun()
{
    if (run) {
        watcher.cancel();
        run->stop();
    }
    runListing = nullptr;
    // What the run finished reaches its items before the run lets go of them.
    firstScreenWaiting.clear();
    wholeFirstScreen = false;
    Thumb::takeResults();
    releaseRunItems();
}

void ThumbScene::releaseRunItems()
{
    // No thread takes from the queue any more.
    run.reset();
    runPlaces.clear();
    const QList<Thumb *> items = loadOrder;
    loadOrder.clear();
    for (Thumb *thumb : items)
        thumb->release();
}

void ThumbScene::setFolder(FolderList *listing)
{
    if (!listing)
        return;
    const QString oldPath = folderList ? folderList->path : QString();
    if (!setListing(listing))
        return;
    settingFolder = true;
    const auto started = qScopeGuard([this] { settingFolder = false; });
    if (view)
        view->verticalScrollBar()->setValue(0);
    stopRun();
    emptyGrid();

    const int n = folderList->entryCount(true);
    thumbs.reserve(n);
    // Reuse needs a thumbnail on every entry of a folder whose cells were
    // all filled once; anything else is built afresh. Cells whose pictures
    // were dropped since are filled again, from the shared cache.
    bool reuse = folderList->thumbsComplete;
    for (int i = 0; reuse && i < n; ++i)
        reuse = folderList->entries.at(i)->thumb != nullptr;

    ++gridsStarted;
    if (reuse) {
        for (int i = 0; i < n; ++i) {
            Thumb *thumb = folderList->entries.at(i)->thumb;
            thumb->addRef();
            thumbs.append(thumb);
            addItem(thumb);
        }
    } else {
        // A large folder's cells are made in slices from the event loop, so
        // that the window answers meanwhile: first those the view and the
        // image view's picture need, the rest a slice at a time.
        cellsWanted = n;
        int now = n;
        if (n > gridSlice) {
            now = gridSlice;
            QString folderPath;
            PicState *shown = mainWindow && mainWindow->imageScene()
                                      ? mainWindow->imageScene()->currentState(folderPath)
                                      : nullptr;
            if (shown) {
                if (PathSpelling::same(folderPath, folderList->path))
                    now = qMax(now, folderList->nameIndex.value(shown->name, -1) + gridSlice / 2);
                shown->release();
            }
            now = qMin(now, n);
        }
        makeCells(now);
        if (now < n)
            QTimer::singleShot(0, this, [this, grid = gridsStarted] { makeSlice(grid); });
        else
            cellsWanted = 0;
    }

    layoutItems();
    if (reuse)
        update(sceneRect());
    fillRoundsLeft = fillRounds;
    // Cells shown again are not moved to the image view's picture.
    startFill(reuse ? FromTop : AroundPicture);

    if (!oldPath.isEmpty()) {
        const QString name = folderList->path.startsWith(oldPath) ? QStringLiteral("..")
                                                                  : QFileInfo(oldPath).fileName();
        selectByName(name);
    }
}

void ThumbScene::followListing()
{
    if (!folderList)
        return;
    const QList<PicState *> &entries = folderList->entries;
    // While a large grid is made in slices, the cells made so far stand for
    // the entries now at their places.
    const bool making = cellsWanted > 0;
    const int made = making ? qMin(int(thumbs.size()), int(entries.size())) : int(entries.size());
    bool same = thumbs.size() == made && (!making || cellsWanted == entries.size());
    for (int i = 0; same && i < made; ++i)
        same = entries.at(i)->thumb == thumbs.at(i);
    if (same) {
        // The fill held back while the listing was quick goes on.
        if (!runListing)
            continueFill();
        return;
    }
    QSet<Thumb *> old(thumbs.cbegin(), thumbs.cend());
    QList<Thumb *> next;
    next.reserve(made);
    for (int i = 0; i < made; ++i) {
        Thumb *thumb = entries.at(i)->thumb;
        if (!thumb || !old.remove(thumb)) {
            thumb = new Thumb;
            addItem(thumb);
            thumb->setup(entries.at(i), folderList->path);
        }
        next.append(thumb);
    }
    for (Thumb *gone : qAsConst(old)) {
        firstScreenWaiting.remove(gone);
        removeItem(gone);
        gone->release();
    }
    thumbs = next;
    if (making)
        cellsWanted = entries.size();
    layoutItems();
    update(sceneRect());
    // New cells in view get their pictures now, or once the run is over.
    if (!runListing)
        continueFill();
}

void ThumbScene::makeCells(int upTo)
{
    if (!folderList)
        return;
    upTo = qMin(upTo, qMin(cellsWanted, int(folderList->entries.size())));
    const int cellWidth = Thumb::cellWidth();
    const int cellHeight = Thumb::cellHeight();
    for (int i = thumbs.size(); i < upTo; ++i) {
        auto *thumb = new Thumb;
        thumbs.append(thumb);
        addItem(thumb);
        thumb->setup(folderList->entries.at(i), folderList->path);
        thumb->setPos((i % columns) * cellWidth, (i / columns) * cellHeight);
    }
}

void ThumbScene::makeSlice(int grid)
{
    if (grid != gridsStarted || !folderList || thumbs.size() >= cellsWanted)
        return;
    makeCells(thumbs.size() + gridSlice);
    if (thumbs.size() < cellsWanted) {
        QTimer::singleShot(0, this, [this, grid] { makeSlice(grid); });
        return;
    }
    gridMade();
}

void ThumbScene::completeGrid()
{
    if (!folderList || thumbs.size() >= cellsWanted)
        return;
    makeCells(cellsWanted);
    gridMade();
}

void ThumbScene::gridMade()
{
    // From now on the grid follows the listing as it changes.
    cellsWanted = 0;
    // The run may have ended before the last cells were made: they are
    // filled as the rest of the grid would have been.
    if (!runListing)
        continueFill();
}

bool ThumbScene::isGridMade() const
{
    return thumbs.size() >= cellsWanted;
}

QList<Thumb *> ThumbScene::gridOrder(int *firstScreen) const
{
    // In grid order the first screen is every cell from the top down to the
    // bottom of the view.
    if (firstScreen) {
        *firstScreen = 0;
        if (view && !thumbs.isEmpty()) {
            const int bottom = view->verticalScrollBar()->value() + view->viewport()->height();
            const int rows = (bottom + Thumb::cellHeight() - 1) / Thumb::cellHeight();
            *firstScreen = qMin(thumbs.size(), rows * columns);
        }
    }
    return thumbs;
}

QList<Thumb *> ThumbScene::buildLoadOrder(int *firstScreen)
{
    if (!mainWindow || !mainWindow->imageScene() || !folderList)
        return gridOrder(firstScreen);
    QString folderPath;
    Thumb *current = nullptr;
    {
        const Ref<PicState> state(mainWindow->imageScene()->currentState(folderPath));
        if (!state)
            return gridOrder(firstScreen);
        current = state->thumb;
    }
    if (!current || !PathSpelling::same(folderPath, folderList->path))
        return gridOrder(firstScreen);

    selectThumb(current, true);
    const int k = thumbs.indexOf(current);
    // Cells of one screen, counting its rows by the cell width.
    const int n = view ? view->viewport()->height() / Thumb::cellWidth() * columns : 0;
    if (n <= 0 || k < 2 * n)
        return gridOrder(firstScreen);

    const int count = thumbs.size();
    const int screenEnd = qMin(k + n, count);
    const int topEnd = qMin(2 * n, k - n);
    QList<Thumb *> order;
    order.reserve(count);
    for (int i = k - n; i < screenEnd; ++i)
        order.append(thumbs.at(i));
    for (int i = 0; i < topEnd; ++i)
        order.append(thumbs.at(i));
    for (int i = k - n - 1; i >= topEnd; --i)
        order.append(thumbs.at(i));
    for (int i = screenEnd; i < count; ++i)
        order.append(thumbs.at(i));
    if (firstScreen)
        *firstScreen = screenEnd - (k - n);
    return order;
}

void ThumbScene::finished()
{
    // Only the end of this listing's own run, run to the end, counts; a late
    // report of a run that setFolder cancelled marks nothing.
    const bool ownRun = runListing && runListing == folderList && watcher.future() == runFuture
                        && runFuture.isFinished() && !runFuture.isCanceled();
    if (!ownRun) {
        takeResults();
        update(sceneRect());
        return;
    }
    firstScreenWaiting.clear();
    wholeFirstScreen = false;
    Thumb::takeResults();
    update(sceneRect());
    runListing = nullptr;
    releaseRunItems();
    // What the decoders freed goes back to the system now, not at the end.
    GuardedReader::releaseFreeMemory();
    continueFill();
}

void ThumbScene::continueFill()
{
    if (!folderList)
        return;
    // Every result of the run was in the inbox before its end was reported,
    // and has been handed over above; a picture renamed while it was read got
    // none and is read again under its new name, and so is a cell near the
    // view that lost its picture or came into view while the run went on.
    QList<Thumb *> again;
    bool lacking = false;
    for (Thumb *thumb : qAsConst(thumbs)) {
        if (thumb->hasResult())
            continue;
        lacking = true;
        if (thumb->wantsRetry() || isNearView(thumb))
            again.append(thumb);
    }
    if (!again.isEmpty()) {
        startRun(again);
        return;
    }
    // The rest while the budget has room: a folder larger than it keeps
    // the cells it does not hold undecoded until the view comes to them.
    if (lacking && fillRoundsLeft > 0 && budgetRoom() > 0 && !folderList->quick) {
        --fillRoundsLeft;
        startFill(GoingOn);
        return;
    }
    if (lacking || !isGridMade())
        return;
    folderList->thumbsComplete = true;
}

void ThumbScene::layoutItems()
{
    if (thumbs.isEmpty())
        return;
    const int cellWidth = Thumb::cellWidth();
    const int cellHeight = Thumb::cellHeight();
    const int viewportWidth = view ? view->viewport()->width() : 0;
    const int viewportHeight = view ? view->viewport()->height() : 0;
    // A viewport narrower than one cell still shows one column.
    columns = qMax(1, viewportWidth / cellWidth);
    // The cells still to be made count: the scroll bar has its whole range.
    const int rows = (qMax(int(thumbs.size()), cellsWanted) + columns - 1) / columns;
    const int height = qMax(rows * cellHeight, viewportHeight);
    setSceneRect(0, 0, qMax(viewportWidth, cellWidth), height);
    for (int i = 0; i < thumbs.size(); ++i)
        thumbs.at(i)->setPos((i % columns) * cellWidth, (i / columns) * cellHeight);
    followView();
}

void ThumbScene::relayoutKeepingSelection()
{
    const QList<QGraphicsItem *> selected = selectedItems();
    QGraphicsItem *item = selected.size() == 1 ? selected.first() : nullptr;
    bool wasInView = false;
    if (item && view) {
        const double centre = item->sceneBoundingRect().center().y();
        const int top = view->verticalScrollBar()->value();
        wasInView = centre >= top && centre <= top + view->viewport()->height();
    }
    layoutItems();
    if (wasInView)
        view->ensureVisible(item, 50, 50);
    update(sceneRect());
}

void ThumbScene::titleInfo(QString &path, QString &name)
{
    if (!folderList)
        return;
    path = folderList->path;
    name = QDir(path).dirName();
}

void ThumbScene::navigate(int code)
{
    completeGrid();
    // Every code but first means the last thumbnail here.
    if (code == NavCode::First) {
        if (folderList && folderList->firstPicture <= folderList->lastIndex
            && folderList->firstPicture < thumbs.size())
            selectThumb(thumbs.at(folderList->firstPicture), false);
    } else if (!thumbs.isEmpty()) {
        selectThumb(thumbs.last(), false);
    }
}

bool ThumbScene::setSortOrder(int sortFlags)
{
    completeGrid();
    if (!folderList)
        return false;
    // A run decodes its own list, so the grid's list may change under it.
    folderList->resortAll(sortFlags, &thumbs);
    relayoutKeepingSelection();
    return true;
}

bool ThumbScene::refresh()
{
    if (!folderList)
        return false;
    FolderList *listing = takeListing();
    listing->reload();
    QString name;
    const QList<QGraphicsItem *> selected = selectedItems();
    if (!selected.isEmpty()) {
        name = selected.first()->data(Thumb::PictureNameKey).toString();
        if (name.isEmpty())
            name = selected.first()->data(Thumb::FolderNameKey).toString();
    }
    setFolder(listing);
    selectByName(name);
    return true;
}

void ThumbScene::selectedFiles(QStringList &out)
{
    const QList<QGraphicsItem *> selected = selectedItems();
    for (QGraphicsItem *item : selected) {
        QString path;
        bool isFolder = false;
        thumbPath(item, path, isFolder);
        if (!path.isEmpty())
            out.append(path);
    }
}

void ThumbScene::removeFiles(const QStringList &givenPaths, bool current)
{
    if (thumbs.isEmpty())
        return;
    completeGrid();
    const QStringList filePaths = PathSpelling::entries(givenPaths);
    if (current && folderList)
        folderList->removeFiles(filePaths);

    // The grid stays parallel to the listing's entries: a thumbnail goes
    // exactly when its entry left the listing. Without a listing, when its
    // file is gone or named in filePaths.
    int sel = 0;
    for (int i = 0; i < thumbs.size();) {
        Thumb *thumb = thumbs.at(i);
        bool goes;
        if (folderList) {
            QString name = thumb->data(Thumb::PictureNameKey).toString();
            if (name.isEmpty())
                name = thumb->data(Thumb::FolderNameKey).toString();
            goes = !folderList->nameIndex.contains(name);
        } else {
            QString path;
            bool isFolder = false;
            thumbPath(thumb, path, isFolder);
            goes = path.isEmpty() || filePaths.contains(path);
        }
        if (!goes) {
            ++i;
            continue;
        }
        thumbs.removeAt(i);
        removeItem(thumb);
        thumb->release();
        sel = i < thumbs.size() ? i : i - 1;
    }
    if (!thumbs.isEmpty())
        selectThumb(thumbs.at(qMax(0, sel)), false);
    layoutItems();
    update(sceneRect());
}

bool ThumbScene::renameFile(const QString &oldPath, const QString &newPath)
{
    completeGrid();
    if (!folderList || !PathSpelling::same(folderList->path, PathSpelling::folderOf(oldPath)))
        return false;
    folderList->renameEntry(oldPath, newPath, &thumbs);
    relayoutKeepingSelection();
    return true;
}

void ThumbScene::followListing(const QFileInfoList &listed,
                               QHash<QString, PicState *> &stored,
                               const QString &keep,
                               const QSet<QString> &redraw)
{
    completeGrid();
    if (!folderList || !folderList->follow(listed, stored, keep, redraw, &thumbs))
        return;
    for (int i = 0; i < thumbs.size(); ++i) {
        if (thumbs.at(i))
            continue;
        auto *thumb = new Thumb;
        thumbs[i] = thumb;
        addItem(thumb);
        thumb->setup(folderList->entries.at(i), folderList->path);
    }
    relayoutKeepingSelection();
    // A run going on takes the new cells near the view when it ends.
    if (!run) {
        fillRoundsLeft = qMax(fillRoundsLeft, 1);
        startFill(GoingOn);
    }
}

void ThumbScene::syncToImage()
{
    completeGrid();
    if (!folderList || !mainWindow || !mainWindow->imageScene())
        return;
    QString folderPath;
    const Ref<PicState> state(mainWindow->imageScene()->currentState(folderPath));
    if (!state)
        return;
    if (!PathSpelling::same(folderPath, folderList->path))
        mainWindow->openFolder(folderPath);
    if (state->thumb && state->thumb->scene() == this)
        selectThumb(state->thumb, true);
}

void ThumbScene::setViewCursor(int code)
{
    Q_UNUSED(code)
    if (view)
        view->viewport()->setCursor(QCursor(Qt::ArrowCursor));
}

void ThumbScene::attachView(BaseView *newView)
{
    view = newView ? newView->asThumbView() : nullptr;
    if (view)
        connect(view->verticalScrollBar(),
                &QScrollBar::valueChanged,
                this,
                &ThumbScene::followView,
                Qt::UniqueConnection);
}

void ThumbScene::selectThumb(QGraphicsItem *item, bool centre)
{
    if (!item)
        return;
    clearSelection();
    item->setSelected(true);
    selectionAnchor = nameOf(item);
    selectionLead.clear();
    if (!view)
        return;
    if (centre)
        view->centerOn(item);
    else
        view->ensureVisible(item, 0, 0);
}

bool ThumbScene::selectAt(const QPointF &point)
{
    QGraphicsItem *item = itemAt(point, QTransform());
    if (!item)
        return false;
    selectThumb(item, false);
    return true;
}

bool ThumbScene::extendSelection(QGraphicsItem *item, Qt::KeyboardModifiers modifiers)
{
    if (modifiers & Qt::ShiftModifier) {
        selectRange(item);
        selectionLead = nameOf(item);
    } else if (modifiers & Qt::ControlModifier) {
        item->setSelected(!item->isSelected());
        selectionAnchor = nameOf(item);
        selectionLead.clear();
    } else {
        return false;
    }
    if (view)
        view->ensureVisible(item, 0, 0);
    return true;
}

void ThumbScene::selectRange(QGraphicsItem *to)
{
    const int end = thumbs.indexOf(static_cast<Thumb *>(to));
    if (end < 0)
        return;
    int start = end;
    for (int i = 0; i < thumbs.size(); ++i) {
        if (nameOf(thumbs.at(i)) == selectionAnchor) {
            start = i;
            break;
        }
    }
    const int low = qMin(start, end);
    const int high = qMax(start, end);
    clearSelection();
    for (int i = low; i <= high; ++i)
        thumbs.at(i)->setSelected(true);
}

void ThumbScene::selectAll()
{
    completeGrid();
    for (Thumb *thumb : qAsConst(thumbs))
        thumb->setSelected(true);
}

void ThumbScene::selectByName(const QString &name)
{
    if (!folderList || name.isEmpty())
        return;
    // A cell not made yet is made with those before it.
    const int at = folderList->nameIndex.value(name, -1);
    if (at >= thumbs.size())
        makeCells(at + 1);
    const Ref<PicState> state(folderList->find(name));
    if (!state)
        return;
    if (state->thumb && state->thumb->scene() == this)
        selectThumb(state->thumb, false);
}

void ThumbScene::thumbPath(QGraphicsItem *item, QString &path, bool &isFolder) const
{
    path.clear();
    QString name = item->data(Thumb::PictureNameKey).toString();
    isFolder = name.isEmpty();
    if (!folderList)
        return;
    // Entries are spelled as the listing and the image scene spell them: the
    // folder canonical, then the entry's own name.
    if (!isFolder) {
        const QString entry = folderList->entryPath(name);
        if (QFileInfo::exists(entry))
            path = entry;
        return;
    }
    name = item->data(Thumb::FolderNameKey).toString();
    QDir dir(folderList->path);
    // A folder that is gone gives no path, rather than the listing's own.
    if (name == QLatin1String("..")) {
        if (dir.cdUp())
            path = dir.canonicalPath();
    } else if (dir.cd(name)) {
        path = folderList->entryPath(name);
    }
}

void ThumbScene::openItem(QGraphicsItem *item)
{
    if (!item || !mainWindow)
        return;
    QString path;
    bool isFolder = false;
    thumbPath(item, path, isFolder);
    if (path.isEmpty())
        return;
    if (isFolder)
        mainWindow->openFolder(path);
    else
        mainWindow->openFile(path);
}

void ThumbScene::openSelected()
{
    const QList<QGraphicsItem *> selected = selectedItems();
    if (!selected.isEmpty())
        openItem(selected.first());
}

void ThumbScene::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    QGraphicsItem *item = itemAt(event->scenePos(), QTransform());
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    if (!item && event->button() == Qt::LeftButton) {
        // A drag on empty space draws a rubber band; a click there alone
        // leaves the selection as it was.
        banding = true;
        bandOrigin = event->scenePos();
        bandAdds = modifiers & (Qt::ControlModifier | Qt::ShiftModifier);
        bandKept = bandAdds ? selectedItems() : QList<QGraphicsItem *>();
    } else if (item && (event->button() != Qt::LeftButton || !extendSelection(item, modifiers))) {
        // Another button on a cell already selected keeps the selection,
        // so that the context menu acts on all of it.
        if (event->button() == Qt::LeftButton || !item->isSelected() || selectedItems().size() < 2)
            selectThumb(item, false);
    }
    if (event->button() == Qt::RightButton && mainWindow && mainWindow->mainActions())
        mainWindow->mainActions()->execContextMenu(event->screenPos(), browserMenu);
    event->accept();
}

void ThumbScene::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    if (banding && (event->buttons() & Qt::LeftButton))
        dragBand(event->scenePos());
    event->accept();
}

void ThumbScene::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    if (banding && event->button() == Qt::LeftButton) {
        banding = false;
        bandKept.clear();
        if (band) {
            removeItem(band);
            delete band;
            band = nullptr;
        }
    }
    event->accept();
}

void ThumbScene::dragBand(const QPointF &to)
{
    const QRectF area = QRectF(bandOrigin, to).normalized();
    // A shake of the hand is no drag.
    if (!band && area.width() < 4 && area.height() < 4)
        return;
    if (!band) {
        band = addRect(area, QPen(QColor(51, 153, 255)), QBrush(QColor(51, 153, 255, 60)));
        band->setZValue(1e6);
    }
    band->setRect(area);
    QPainterPath path;
    path.addRect(area);
    clearSelection();
    for (QGraphicsItem *item : items(path, Qt::IntersectsItemShape)) {
        if (item != band && thumbs.contains(static_cast<Thumb *>(item)))
            item->setSelected(true);
    }
    for (QGraphicsItem *item : qAsConst(bandKept))
        item->setSelected(true);
}

void ThumbScene::mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event)
{
    openItem(itemAt(event->scenePos(), QTransform()));
    event->accept();
}

void ThumbScene::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    if (event->matches(QKeySequence::SelectAll)) {
        selectAll();
        return;
    }
    const bool arrow = key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_Left
                       || key == Qt::Key_Right;
    if (arrow && event->modifiers() == Qt::ShiftModifier && Keys::ShiftArrowsExtend.read()) {
        extendWithArrow(key);
        return;
    }
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier))
        return;
    if (key == Qt::Key_Home || key == Qt::Key_End) {
        if (key == Qt::Key_End)
            completeGrid();
        if (!thumbs.isEmpty())
            selectThumb(key == Qt::Key_Home ? thumbs.first() : thumbs.last(), false);
        return;
    }
    if (!arrow) {
        QGraphicsScene::keyPressEvent(event);
        return;
    }
    // Of several selected cells, the arrows go on from the anchor.
    if (QGraphicsItem *from = selectedNamed(selectionAnchor))
        selectThumb(cellBeside(from, key), false);
}

QGraphicsItem *ThumbScene::selectedNamed(const QString &name) const
{
    const QList<QGraphicsItem *> selected = selectedItems();
    if (selected.isEmpty())
        return nullptr;
    for (QGraphicsItem *item : selected) {
        if (nameOf(item) == name)
            return item;
    }
    return selected.first();
}

QGraphicsItem *ThumbScene::cellBeside(QGraphicsItem *from, int key) const
{
    const QRectF r = from->sceneBoundingRect();
    const auto cell = [this](const QPointF &point) { return itemAt(point, QTransform()); };
    switch (key) {
    case Qt::Key_Up:
        return cell(QPointF(r.x() + probe, r.y() - probe));
    case Qt::Key_Down:
        return cell(QPointF(r.x() + probe, r.y() + r.height() + probe));
    case Qt::Key_Left:
        if (QGraphicsItem *item = cell(QPointF(r.x() - probe, r.y() + probe)))
            return item;
        return cell(QPointF(Thumb::cellWidth() * columns - probe, r.y() - probe));
    case Qt::Key_Right:
        if (QGraphicsItem *item = cell(QPointF(r.x() + r.width() + probe, r.y() + probe)))
            return item;
        return cell(QPointF(probe, r.y() + r.height() + probe));
    }
    return nullptr;
}

void ThumbScene::extendWithArrow(int key)
{
    QGraphicsItem *from = selectedNamed(selectionLead.isEmpty() ? selectionAnchor : selectionLead);
    if (!from)
        return;
    QGraphicsItem *to = cellBeside(from, key);
    if (!to)
        return;
    if (selectionAnchor.isEmpty())
        selectionAnchor = nameOf(from);
    selectRange(to);
    selectionLead = nameOf(to);
    if (view)
        view->ensureVisible(to, 0, 0);
}
