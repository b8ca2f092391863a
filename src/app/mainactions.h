#pragma once

#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QUndoStack>

#include <memory>

class AutoUpdater;
class HelpBrowser;
class MainWindow;
class MetadataPanel;
class PicScene;
class QAction;
class QPoint;
class QStatusBar;
class QToolBar;
class QWidget;

// The command surface of the main window: it owns the undo stack, the bars
// and the update checker, builds the menus, tool bar and shortcuts once
// (ActionFactory), and carries one thin slot per command that hands the work
// to the window, a scene, an undo step or a dialog.
class MainActions : public QObject
{
    Q_OBJECT

public:
    explicit MainActions(QObject *parent);
    ~MainActions() override;

    // Builds the bars and menus and fills directory with the start folder.
    void setup(QString &directory);

    int bars() const { return barMask; }
    void applyBars(int mask);
    void toggleBar(QWidget *bar, QAction *action, int bit);

    QUndoStack *undo() { return &undoStack; }
    QToolBar *mainToolBar() const { return toolBar; }
    AutoUpdater *updateChecker() const { return updater.get(); }
    HelpBrowser *helpWindow() const;
    MetadataPanel *metadataPanel() const { return metadata; }

    // Ticks the action of a tool id (8 Crop, 16 Move, 32 Zoom, 64 Rotate);
    // other values, or a tool without its action, do nothing.
    void checkToolAction(int tool);
    // Ends a running slideshow as the Slideshow command does, back on the
    // picture it started from or (returnToStart false) on the one reached.
    void endSlideshow(bool returnToStart);
    // Runs the context menu of menuKind (1 image, 2 browser) at globalPos.
    void execContextMenu(const QPoint &globalPos, int menuKind);
    // Makes the update checker once and runs its start-up check.
    void startUpdater();
    // The text a cancelled rename left, blanks removed: the hidden update
    // trigger. True when it started a check.
    bool startHiddenUpdate(const QString &leftover);
    // The window went into (true) or out of full screen by itself: the
    // command surface and the views follow as if Full Screen had been used.
    void followFullScreen(bool full);

    bool eventFilter(QObject *watched, QEvent *event) override;

public slots:
    void open();
    // The context-menu key and Shift+F10 (and a context-menu request of the
    // keyboard from the window system): the current view's context menu, at
    // the view's centre or its selected cell; nothing while one is open.
    void openContextMenu();
    // Decodes the picture and the cells on show again, and drops what the
    // decoder holds (the colour preference changed).
    void decodeShownAgain();

private slots:
    void toggleToolBar();
    void toggleStatusBar();
    void togglePictureInfo();
    void toggleMetadataPanel();
    void preferences();
    void openRecent();
    void saveAs();
    void rename();
    void trash();
    void zoomIn();
    void zoomOut();
    void zoomFit();
    void zoom100();
    void zoomFitWidth();
    void zoomFitHeight();
    void zoomFill();
    void toggleKeepZoom();
    void moveTool();
    void zoomTool();
    void rotateTool();
    void cropTool();
    void removeRotation();
    void removeCrop();
    void resetView();
    void rotateLeft();
    void rotateRight();
    void flipH();
    void flipV();
    void fullScreen();
    void slideShow();
    void showImage();
    void showFolder();
    void openSelected();
    void previous();
    void next();
    void first();
    void last();
    void refresh();
    void nameOrder();
    void dateOrder();
    void reverseOrder();
    void naturalOrder();
    void sizeOrder();
    void typeOrder();
    void takenOrder();
    void randomOrder();
    void print();
    void copyPicture();
    void copyPath();
    void copyToFolder();
    void moveToFolder();
    // Fills the Open With submenu (its sender) as it opens.
    void fillOpenWith();
    void showInFileManager();
    void setAsWallpaper();
    void nextPage();
    void previousPage();
    void printPreview();
    void help();
    void about();
    void close();
    void viewChanged(int view);
    void syncToImage();
    void clearRecentFiles();
    void changeRecentFilesFormat();
    // F10: the first menu of the menu bar opens, keyboard navigation
    // from there, as in the desktop's other programs; nothing while the menu
    // bar is hidden (full screen).
    void enterMenuBar();
    // The user's keys changed (the Keyboard tab): the actions, and Full
    // Screen's keys in and out of full screen, take them at once.
    void followKeys();

private:
    static QString startDirectory();
    // The image scene while the Image View is current and shows a picture.
    PicScene *shownPicture() const;
    // The picture on show, or the files selected in the Browser View
    // (folders left out).
    QStringList chosenFiles() const;
    // Pushes a view edit (a TwundoCmd kind and parameter) on the picture shown.
    void pushEdit(int kind, int param);
    void setTool(int tool);
    void navigate(int code);
    void sort(int request);
    void sortBy(int kind);
    void applySortOrder();
    // Keys, text, icon and tool tip of Full Screen, and the bars and menus,
    // for full screen (entering) or the window.
    void showFullScreenSurface(bool entering);
    // Full Screen's keys (with Escape while in full screen), text, icon and tip.
    void setFullScreenActionLook(bool entering);
    // The info line and the metadata dock as the settings keep them.
    void setupPictureInfo(MainWindow *window);

    // A context menu of the views is running: the window system's key event
    // that follows its context-menu request opens no second one.
    bool contextMenuOpen = false;

    QUndoStack undoStack;
    QAction *fullScreenAction = nullptr;
    QAction *slideShowAction = nullptr;
    QAction *toolBarAction = nullptr;
    QAction *statusBarAction = nullptr; // no action shows the status bar
    QToolBar *toolBar = nullptr;
    MetadataPanel *metadata = nullptr; // a dock of the window
    QStatusBar *statusBar = nullptr;
    QList<QKeySequence> windowedFullScreenKeys; // Full Screen's keys outside full screen
    QPointer<HelpBrowser> helpBrowser;          // made at the first help(), owned
    std::unique_ptr<AutoUpdater> updater;
    int barMask = 1; // bit 0 tool bar shown, bit 1 status bar shown
};
