#pragma once

#include "browser/folderlist.h"

#include <QFutureWatcher>
#include <QMainWindow>
#include <QStringList>
#include <QTimer>

class BaseScene;
class FolderWatch;
class MainActions;
class PicScene;
class ThumbScene;
class ViewStack;

// The one window of the program. It owns the view stack with its two views,
// both scenes and the command catalogue through the Qt object tree; it keeps
// the current view id, opens pictures and folders, sets the window title, and
// restores and saves its geometry and bar state.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    MainWindow();
    ~MainWindow() override;

    void openFile(const QString &path);
    bool openFileChecked(const QString &path);
    // Reads the listing of folder (spelled canonically) again when one is
    // alive: through the browser's refresh when the browser shows it, else
    // the listing itself (the image view's, or a cached one). False when no
    // listing holds the folder. Callers commit the current batch first, so
    // that no change is read back over.
    bool readFolderAgain(const QString &folder);
    void openFolder(const QString &path);
    // What start-up opens: the first argument after the program (a folder in
    // the browser, else a picture), or else the most recent picture, or else
    // the Open dialog.
    void openArguments(const QStringList &arguments);

    void setView(int id);
    void emitViewAndState();
    void updateTitle(BaseScene *scene, bool addToRecent);
    void setRecentDirectory(const QString &path, bool isFile);
    void setTitle(const QString &name);
    bool hasSupportedSuffix(const QString &path) const;
    void clearView();
    // The slideshow starts (view id 4) or stops (back to 2, and with
    // returnToStart to the picture shown when it started).
    void setSlideshow(bool start, bool returnToStart);
    // Renames the one selected file. False when it was renamed or there was
    // nothing to rename; true with leftover set to the text the cancelled
    // dialog was left with, blanks removed.
    bool renameSelected(QString &leftover);
    // Moves the selected entries of the current view's folder to the trash;
    // the listings, thumbnails, store and recent files follow a real move only.
    void trashSelected();
    // Copies (move false) or moves the selected pictures of the current
    // view's folder into a folder the user chooses; the store's rows go
    // with them and the listings follow, as after a rename or the trash.
    void transferSelected(bool move);

    // Full-screen mode: the flag the Full Screen command keeps, and the
    // switch of the window between its normal or maximized state and full
    // screen, with the views told before and after.
    bool isFullScreenMode() const { return fullScreen; }
    void setFullScreenMode(bool on) { fullScreen = on; }
    void toggleFullScreenWindow();
    // The same switch for a change the window has already gone through (the
    // window manager's own key): only the views are told.
    void followWindowMode(bool full);
    // A switch of the window waits for its size, or a change of window state
    // waits to be followed.
    bool windowStateSettling() const { return stateSettle.isActive(); }

    QString directory() const { return currentDirectory; }
    int view() const { return currentView; }
    MainActions *mainActions() const { return actions; }
    ViewStack *views() const { return viewStack; }
    PicScene *imageScene() const { return picScene; }
    ThumbScene *browserScene() const { return thumbScene; }
    FolderWatch *folderWatcher() const { return folderWatch; }

signals:
    void viewChanged(int newView);
    void stateChanged(int newState);
    // The file that names the window changed (the picture on show, or the
    // browser's selected file).
    void titleFileChanged(const QString &path);

public slots:
    void showSyncedThumb();

protected:
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private slots:
    void mainWindowOpened();
    void playOrPause();
    // Tab and Shift+Tab: the next or previous tool of the Image View.
    void swapToolF();
    void swapToolB();
    void selectionChanged();
    void windowStateSettled();

private:
    // Reads the listing of path's folder again when path is a picture the
    // listing may have missed; false when that cannot make it an entry.
    bool listFolderAgainFor(const QString &path);
    // Shows the folder in the browser once it is listed (prepared, when given).
    void showFolder(const QString &path, const FolderList::PreparedPtr &prepared);
    // The listing of a folder being opened arrived.
    void folderListed();
    // The quick listing of the folder being opened arrived before its exact
    // listing: its cells are shown meanwhile.
    void folderQuicklyListed();
    // The listing of the picture's folder, opened before it was listed,
    // arrived.
    void pictureListed();
    // Lists the folder of the picture on show when its listing is pending.
    void listPictureFolder();
    // A folder's listing came in: the picture on show moves to where the
    // steps taken meanwhile lead, and the browser, asked for meanwhile,
    // shows the folder.
    void listingArrived(FolderList *listing);
    void restoreWindowState();
    int selectionState() const;
    void swapTool(bool forward);
    // Starts decoding the picture mainWindowOpened will open, while the
    // window is still being built.
    void startReadingFirstPicture();

    MainActions *actions = nullptr;
    QString currentDirectory;
    // The folder being opened while its listing is read in the background;
    // a later opening takes its place.
    QString pendingFolder;
    QFutureWatcher<FolderList::PreparedPtr> listingWatcher;
    QFutureWatcher<FolderList::PreparedPtr> quickListingWatcher;
    // The listing of the folder of a picture opened before it was listed.
    QFutureWatcher<FolderList::PreparedPtr> pictureListingWatcher;
    QString pictureListingFolder;
    ViewStack *viewStack = nullptr;
    QStringList nameFilters;
    QString slideshowReturnFile;
    ThumbScene *thumbScene = nullptr;
    FolderWatch *folderWatch = nullptr; // a child; goes first
    PicScene *picScene = nullptr;
    QString appName;
    bool wasMaximized = false;
    bool fullScreen = false;
    int currentView;
    // A change of window state is followed once the state has settled: a
    // window manager may pass through other states on the way (maximized to
    // full screen goes through normal under some). The same wait ends a
    // switch of the window's mode: the views learn the new mode once the
    // window has its new size, which arrives from the event loop.
    QTimer stateSettle;
    static constexpr int stateSettleMs = 200;
    bool switchPending = false;
    bool switchTarget = false;
};
