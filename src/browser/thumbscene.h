#pragma once

#include "basescene.h"

#include <QAtomicInt>
#include <QFileInfoList>
#include <QFutureWatcher>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>

#include <memory>
#include <vector>

class DecodeQueue;
class PicState;
class ThumbRun;
class MainWindow;
class QGraphicsItem;
class Thumb;
class ThumbView;

// The scene of the Browser View: the entries of one folder listing as a grid
// of thumbnails, filled row by row in the listing's order. The pictures are
// decoded on the browser's own thread pool (ThumbRun), those around the
// image view's picture first, and reach their cells as soon as they are
// decoded; the first screen waits a short moment to appear as one piece.
// Once the user scrolls or jumps, the cells then in view and the next
// screens in the direction of travel come before any other. A run decodes
// no more of the rest than the pictures' memory budget holds
// (Thumb::pictureBudget): in a folder larger than that, the cells away from
// the view are decoded when the view comes to them. The main window owns
// it; selection changes reach the window through
// QGraphicsScene::selectionChanged().
class ThumbScene : public BaseScene
{
    Q_OBJECT

public:
    explicit ThumbScene(MainWindow *parent);
    ~ThumbScene() override;

    void layoutItems() override;
    void titleInfo(QString &path, QString &name) override;
    ThumbScene *asThumbScene() override { return this; }
    // 4 (first): the listing's first picture; any other code: the last thumbnail.
    void navigate(int code) override;
    bool setSortOrder(int sortFlags) override;
    bool refresh() override;
    void selectedFiles(QStringList &out) override;
    void removeFiles(const QStringList &filePaths, bool current) override;
    void setViewCursor(int code) override;
    void attachView(BaseView *view) override;

    // Shows a listing; takes over the caller's reference.
    void setFolder(FolderList *folder);
    // The listing shown took in its exact entries after a quick first one:
    // the cells of names it kept stay (pictures, selection, places where
    // the order agrees), the others go or come.
    void followListing();
    bool hasListing() const { return folderList != nullptr; }
    // Renames the entry when the file lies in this scene's folder.
    bool renameFile(const QString &oldPath, const QString &newPath);
    // The shown listing takes in its folder as listed again
    // (FolderList::follow): cells come and go, new ones are decoded.
    void followListing(const QFileInfoList &listed,
                       QHash<QString, PicState *> &stored,
                       const QString &keep,
                       const QSet<QString> &redraw);
    // Selects the image view's picture, opening its folder first if needed.
    void syncToImage();
    // Opens the first selected item.
    void openSelected();

    // The order in which a run decodes the thumbnails: the screen around the
    // image view's picture first, then the top of the folder, then the gap
    // between them working outwards, then the rest. Selects that picture.
    // firstScreen, when given, is set to the number of cells at the head of
    // the order that make the first screen.
    QList<Thumb *> buildLoadOrder(int *firstScreen = nullptr);

    // One thumbnail per listing entry, in entry order.
    const QList<Thumb *> &thumbnails() const { return thumbs; }
    int columnCount() const { return columns; }
    // Watches the current decoding run.
    const QFutureWatcher<void> &loadWatcher() const { return watcher; }
    // Number of decoding runs started so far.
    int runCount() const { return runsStarted; }
    // Whether the cell lies in view or within the screens around it whose
    // pictures are kept.
    bool isNearView(const Thumb *thumb) const;

public slots:
    // The parallel run ended.
    void finished();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event) override;

private slots:
    // Hands the results the run finished so far to their thumbnails.
    void takeResults();
    // The view moved: the run decodes the cells now in view, then the next
    // screen, before any other.
    void followView();

private:
    void relayoutKeepingSelection();
    void selectThumb(QGraphicsItem *item, bool centre);
    // Ctrl toggles the cell, Shift selects the cells from the anchor to it;
    // false when neither modifier is held.
    bool extendSelection(QGraphicsItem *item, Qt::KeyboardModifiers modifiers);
    void selectRange(QGraphicsItem *to);
    void selectAll();
    bool selectAt(const QPointF &point);
    void selectByName(const QString &name);
    void thumbPath(QGraphicsItem *item, QString &path, bool &isFolder) const;
    void openItem(QGraphicsItem *item);

    // Where a Shift+click's range starts: the last cell clicked alone or
    // with Ctrl.
    // Kept by name, so that a removed cell leaves no dangling anchor.
    QString selectionAnchor;
    // The moving end of a range made with Shift: where Shift+arrows go on.
    QString selectionLead;
    // The selected cell of that name, else any selected one.
    QGraphicsItem *selectedNamed(const QString &name) const;
    // The cell an arrow key leads to from a cell: the rows wrap for Left and
    // Right. None at the grid's edge.
    QGraphicsItem *cellBeside(QGraphicsItem *from, int key) const;
    void extendWithArrow(int key);
    // Where a drag on empty space began, for the rubber band; none when the
    // press was on a cell.
    QPointF bandOrigin;
    bool banding = false;
    bool bandAdds = false;
    QList<QGraphicsItem *> bandKept;
    QGraphicsRectItem *band = nullptr;
    void dragBand(const QPointF &to);

    // Decodes the thumbnails of order on the pool; the run holds a reference
    // on each until it is over. The results of the first firstScreen cells
    // reach the grid before any other. Of order, the first limit cells are
    // decoded (negative: all), besides any the view asks for.
    void startRun(const QList<Thumb *> &order, int firstScreen = 0, int limit = -1);
    // A run over the cells still without a result, as many as the budget
    // has room for: in the load order around the image view's picture, in
    // grid order with the cells down to the view's bottom as the first
    // screen, or going on from the view without a first screen.
    enum Fill { AroundPicture, FromTop, GoingOn };
    void startFill(Fill fill);
    QList<Thumb *> gridOrder(int *firstScreen) const;
    // Cells the budget still has room for in this grid.
    int budgetRoom() const;
    // The first row in view and how many rows the view shows.
    void viewRows(int &firstRow, int &rows) const;
    // The cells without a result in view, in the screens ahead in the
    // direction of travel, and in the screen behind, in that order.
    QList<Thumb *> lackingAround(int firstRow, int rows, bool down) const;
    // Pool thread: a result is waiting in the inbox.
    void resultsWaiting();
    // Cancels a run still going and waits for the items in progress.
    void stopRun();
    // Appends to front the run's places of the cells in rows [from, from +
    // rows) not yet taken, and to waiting those without a result.
    void addRows(int from, int rows, std::vector<int> &front, QSet<Thumb *> *waiting) const;
    void releaseRunItems();
    // Takes every thumbnail off the grid and gives back the grid's references.
    void emptyGrid();
    // Makes the cells of the listing's entries up to upTo (of cellsWanted),
    // in their places in the grid.
    void makeCells(int upTo);
    // One more slice of a large folder's cells, from the event loop, while
    // grid is the grid being made.
    void makeSlice(int grid);
    // Makes the cells still missing now: for what needs every cell.
    void completeGrid();
    void gridMade();
    bool isGridMade() const;
    // After a run: cells still lacking near the view, or read again, or the
    // next fill while the budget has room; else the folder is complete.
    void continueFill();

    // The window's widgets go before its scenes: a result handed over as
    // the scene goes (its pictures trimmed to the budget) finds no view.
    QPointer<ThumbView> view;
    QList<Thumb *> thumbs; // one reference each
    // The thumbnails of the current run in decoding order; one reference each
    // while the run lasts, and unchanged until it is over.
    QList<Thumb *> loadOrder;
    // The current run's first-screen cells still waiting for their results
    // (no references: all are in loadOrder).
    QSet<Thumb *> firstScreenWaiting;
    QFutureWatcher<void> watcher;
    MainWindow *mainWindow;
    int columns = 1;

    // A run that setFolder cancelled may still report its end while another
    // listing is shown: a report counts only for runFuture, the current run,
    // finished and not cancelled, of runListing, the listing it decodes (no
    // reference), while that listing is shown.
    QFuture<void> runFuture;
    FolderList *runListing = nullptr;
    int runsStarted = 0;

    // The current run's workers and the order they take loadOrder's places
    // in, and the place of each thumbnail.
    std::unique_ptr<ThumbRun> run;
    QHash<Thumb *, int> runPlaces;
    // Set while a call to take the results is on its way from the pool.
    QAtomicInt resultsPosted {0};
    // The first screen's results wait until all of it is in.
    bool wholeFirstScreen = false;
    int fillRoundsLeft = 0;
    // The first row in view when the run was last told about the view.
    int followedRow = -1;
    // setFolder scrolls on its own account: that is the start, not a move.
    bool settingFolder = false;
    // Cells a large folder's grid will have once all are made (thumbs holds
    // those made so far, from the top; 0 once all are), and the grid being
    // made; slices of an earlier grid are ignored.
    static constexpr int gridSlice = 4000;
    int cellsWanted = 0;
    // Cells made when the current run began.
    int runGridSize = 0;
    int gridsStarted = 0;
};
