/*
 * Carries out the program's commands by calling the main window, its image and browser scenes and
 * the helper modules. setup() comes after construction: it makes the bars, has ActionFactory build
 * the actions, then applies stored settings and keys. Commands tied to a view test the window's
 * current view and do nothing elsewhere. Picture edits go through pushEdit() onto one undo stack,
 * which is emptied on a step to another picture, a change of view and the end of a slideshow. An
 * event filter on the whole application turns window-system requests and the mouse's side buttons
 * into the same commands.
 */
#include "mainactions.h"

#include "actionfactory.h"
#include "base/appglobals.h"
#include "base/keybindings.h"
#include "base/pathspelling.h"
#include "base/prompts.h"
#include "base/ref.h"
#include "base/settingskeys.h"
#include "browser/baseview.h"
#include "browser/folderlist.h"
#include "browser/listingorder.h"
#include "browser/thumbscene.h"
#include "decode/picturedecoder.h"
#include "decode/pictureformats.h"
#include "desktop/desktopapps.h"
#include "desktop/fileshower.h"
#include "desktop/wallpaper.h"
#include "fileops/backgroundwrite.h"
#include "fileops/clipboardcopy.h"
#include "help/helpbrowser.h"
#include "imageview/picscene.h"
#include "imageview/picstate.h"
#include "imageview/picview.h"
#include "imageview/toolids.h"
#include "imageview/twundocmd.h"
#include "mainwindow.h"
#include "metadatapanel.h"
#include "prefs/prefdialog.h"
#include "printing.h"
#include "recentfiles.h"
#include "update/autoupdater.h"
#include "viewids.h"
#include "viewstack.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileOpenEvent>
#include <QGraphicsItem>
#include <QGraphicsView>
#include <QMenu>
#include <QMenuBar>
#include <QMimeDatabase>
#include <QMouseEvent>
#include <QScopedValueRollback>
#include <QStandardPaths>
#include <QStatusBar>
#include <QToolBar>

namespace {
// Posted to ourselves when the window system's tool-bar button was pressed.
constexpr QEvent::Type toggleToolBarEvent = QEvent::Type(QEvent::User + 1);

// The hidden update trigger, matched after blanks are removed, ignoring case:
// the code word, or the words "check for beta update".
const char *const updateTriggers[] = {"ycwrqptwgihfeefugf", "checkforbetaupdate"};

// "SortOrder" bits, those of QDir::SortFlags.
constexpr int sortByTime = QDir::Time;           // 1
constexpr int sortReversed = QDir::Reversed;     // 8
// QDir::Name is 0 and cannot be told from no choice, so sort() marks name order by this bit
// instead.
constexpr int sortIgnoreCase = QDir::IgnoreCase; // 16

// Null when the parent given to the constructor was no MainWindow, which is why the commands test
// the result before using it.
MainWindow *mainWindow()
{
    return AppGlobals::mainWindow;
}
} // namespace

// The cast gives null for a parent of another class; setup() then makes no bars, menus or actions.
MainActions::MainActions(QObject *parent)
    : QObject(parent)
{
    AppGlobals::mainWindow = qobject_cast<MainWindow *>(parent);
}

// The global pointer is cleared only while it still names this object's stack, so a stack that
// another object has put there stays. Deleting a help window that was never made is a delete of
// null, which does nothing.
MainActions::~MainActions()
{
    delete helpBrowser.data();
    updater.reset();
    if (AppGlobals::undoStack == &undoStack)
        AppGlobals::undoStack = nullptr;
}

// Fills directory with the folder to start in, also when there is no window. The order matters:
// the catalogue must exist before actions are looked up by name, and the extra shortcuts before
// followKeys() applies the keys.
void MainActions::setup(QString &directory)
{
    MainWindow *window = mainWindow();
    // On the application object, so eventFilter() sees the events of every object in the GUI
    // thread before their receivers do.
    qApp->installEventFilter(this);
    if (window) {
        connect(window, &MainWindow::viewChanged, this, &MainActions::viewChanged);
        window->setMenuBar(new QMenuBar());
    }
    AppGlobals::undoStack = &undoStack;

    if (window) {
        statusBar = window->statusBar();
        statusBar->hide();
        toolBar = new QToolBar(tr("ToolBar"), window);
        window->addToolBar(toolBar);
        toolBar->setFloatable(false);
        toolBar->setMovable(false);
        // The icons' own 24-pixel twins, drawn as they are.
        toolBar->setIconSize(QSize(24, 24));

        MenuBuilder builder {window, window, this, nullptr};
        ActionFactory::buildCatalogue(builder, &undoStack, toolBar);
        // Kept as pointers, which go on naming the actions after setFullScreenActionLook() and
        // slideShow() have changed their texts.
        toolBarAction = ActionFactory::actionByName(tr("ToolBar"));
        fullScreenAction = ActionFactory::actionByName(tr("Full Screen"));
        slideShowAction = ActionFactory::actionByName(tr("Slideshow"));
        setupPictureInfo(window);
    }

    directory = startDirectory();
    PrefDialog::initPrefs();
    if (window) {
        ActionFactory::buildExtraShortcuts(window, this);
        followKeys();
        // Keys changed while the program runs take the same path as those applied at the start.
        connect(&KeyBindings::instance(), &KeyBindings::changed, this, &MainActions::followKeys);
    }
}

// Applies the key bindings and notes the full-screen action's keys as they are for the window.
// They are read straight after applyKeys(), and in full screen the action's look is then put on
// again from them, which adds Escape.
void MainActions::followKeys()
{
    ActionFactory::applyKeys();
    if (!fullScreenAction)
        return;
    windowedFullScreenKeys = fullScreenAction->shortcuts();
    // Out of full screen the action is as the catalogue made it.
    MainWindow *window = mainWindow();
    if (window && window->isFullScreenMode())
        setFullScreenActionLook(true);
}

// Picks the first folder that will do: the stored one when it is absolute, then pictures,
// documents and home. The stored folder is taken as written; the others must exist.
QString MainActions::startDirectory()
{
    // A relative folder can only have been written by a run that did not
    // resolve its command line; it would mean wherever the next run starts.
    QString directory = Keys::RecentDirectory.read();
    if (!directory.isEmpty() && !QDir::isRelativePath(directory))
        return directory;
    const QStandardPaths::StandardLocation fallbacks[] = {QStandardPaths::PicturesLocation,
                                                          QStandardPaths::DocumentsLocation,
                                                          QStandardPaths::HomeLocation};
    for (const QStandardPaths::StandardLocation location : fallbacks) {
        directory = QStandardPaths::writableLocation(location);
        // The test for an empty name is needed: QDir takes an empty path as the current folder,
        // which would pass exists().
        if (!directory.isEmpty() && QDir(directory).exists())
            return directory;
    }
#ifdef Q_OS_WIN
    // The user's documents folder from the shell-folder table.
    QSettings shell(QStringLiteral("Microsoft"), QStringLiteral("Windows"));
    return shell.value(QStringLiteral("CurrentVersion/Explorer/Shell Folders/Personal")).toString();
#else
    // The last resort, given without asking whether the folder exists.
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
#endif
}

// Brings the bars to the state in mask, bit 1 for the tool bar and bit 2 for the status bar, by
// toggling just those whose bit differs. With mask 1 and barMask 0 the first test gives 1 against
// 0 and toggles the tool bar; the second gives 0 against 0 and leaves the status bar alone.
void MainActions::applyBars(int mask)
{
    if ((mask & 1) != (barMask & 1))
        toggleToolBar();
    if ((mask & 2) != (barMask & 2))
        toggleStatusBar();
}

void MainActions::toggleBar(QWidget *bar, QAction *action, int bit)
{
    if (!bar || !action)
        return;
    // barMask and not the widget's visibility says whether a bar is on: full screen hides the
    // widgets while their bits stay set.
    if (barMask & bit) {
        bar->hide();
        action->setChecked(false);
        barMask &= ~bit;
    } else {
        bar->show();
        barMask |= bit;
    }
}

void MainActions::toggleToolBar()
{
    toggleBar(toolBar, toolBarAction, 1);
}

void MainActions::toggleStatusBar()
{
    toggleBar(statusBar, statusBarAction, 2);
}

// Reads the three stored viewing settings and gives each both to what it controls and to the check
// mark of its action, so that the two agree from the start. The later toggles rely on this, since
// they take the new state from the check mark.
void MainActions::setupPictureInfo(MainWindow *window)
{
    metadata = new MetadataPanel(window);
    // The command shows and hides it: one place keeps its state.
    metadata->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    window->addDockWidget(Qt::RightDockWidgetArea, metadata);
    // Connected before the panel is shown or hidden, so the panel hears of title changes even
    // while hidden.
    connect(window, &MainWindow::titleFileChanged, metadata, &MetadataPanel::showFile);
    const bool panelShown = Keys::ShowMetadataPanel.read();
    metadata->setVisible(panelShown);
    if (QAction *action = ActionFactory::actionByName(tr("Metadata Panel")))
        action->setChecked(panelShown);

    const bool keep = Keys::KeepZoom.read();
    // Static: the setting belongs to the class, not to one scene.
    PicScene::setKeepZoom(keep);
    if (QAction *action = ActionFactory::actionByName(tr("Keep Zoom While Stepping")))
        action->setChecked(keep);

    const bool infoShown = Keys::ShowPictureInfo.read();
    if (QAction *action = ActionFactory::actionByName(tr("Picture Info")))
        action->setChecked(infoShown);
    // The image page exists from the start; the scene attaches it later.
    if (PicView *view = window->findChild<PicView *>())
        view->setInfoShown(infoShown);
}

// Takes the new state from the action's check mark, which Qt flips before a triggered slot runs,
// then stores it and passes it to the view.
void MainActions::togglePictureInfo()
{
    QAction *action = ActionFactory::actionByName(tr("Picture Info"));
    MainWindow *window = mainWindow();
    if (!action || !window)
        return;
    // View ids are bits, so one test against a combined mask covers the Image View and the
    // slideshow.
    if (!(window->view() & ViewId::ImageOrSlideshow))
        return;
    const bool on = action->isChecked();
    Keys::ShowPictureInfo.write(on);
    if (PicView *view = window->findChild<PicView *>())
        view->setInfoShown(on);
}

// Works from the check mark as togglePictureInfo() does, but in every view.
void MainActions::toggleMetadataPanel()
{
    QAction *action = ActionFactory::actionByName(tr("Metadata Panel"));
    if (!action || !metadata)
        return;
    const bool on = action->isChecked();
    Keys::ShowMetadataPanel.write(on);
    metadata->setVisible(on);
}

// Puts the check mark on the action of the given tool. An id outside the four leaves the marks as
// they are.
void MainActions::checkToolAction(int tool)
{
    const char *name = nullptr;
    switch (tool) {
    case ToolId::Crop:
        name = "Crop Tool";
        break;
    case ToolId::Move:
        name = "Move Tool";
        break;
    case ToolId::Zoom:
        name = "Zoom Tool";
        break;
    case ToolId::Rotate:
        name = "Rotate Tool";
        break;
    default:
        return;
    }
    // setChecked() emits toggled() but not triggered(), so marking the action does not count as
    // choosing the command.
    if (QAction *action = ActionFactory::actionByName(tr(name)))
        action->setChecked(true);
}

void MainActions::execContextMenu(const QPoint &globalPos, int menuKind)
{
    ActionFactory::execContextMenu(globalPos, menuKind);
}

// Makes the updater once; a second call returns at once. create() may give none, so the other
// users of updater must reckon with null, as before this call.
void MainActions::startUpdater()
{
    if (updater)
        return;
    updater.reset(AutoUpdater::create());
    if (updater)
        updater->checkIfDue();
}

// Returns true when the text starts a check. "Check for Beta update" becomes "CheckforBetaupdate",
// matches the second trigger and starts the full check; with " background" added, the rest after
// the trigger holds that word and the quick check runs instead. Without an updater no text
// matches.
bool MainActions::startHiddenUpdate(const QString &leftover)
{
    if (!updater)
        return false;
    // simplified() first turns tabs and line breaks into plain spaces, so that removing spaces
    // afterwards takes out all white space.
    QString text = leftover.simplified();
    text.remove(QLatin1Char(' '));
    for (const char *trigger : updateTriggers) {
        const QLatin1String word(trigger);
        if (!text.startsWith(word, Qt::CaseInsensitive))
            continue;
        // The word may stand anywhere after the trigger, not just next to it.
        if (text.mid(word.size()).contains(QLatin1String("background"), Qt::CaseInsensitive))
            updater->checkForUpdates(true, false); // quick check, regular server
        else
            updater->checkForUpdates(false, true); // full check, beta server
        return true;
    }
    return false;
}

// The scene when the Image View shows a picture, otherwise null. Edits, copying, printing and
// chosenFiles() all rest on this test; the slideshow does not pass it, since the view must be
// exactly Image.
PicScene *MainActions::shownPicture() const
{
    MainWindow *window = mainWindow();
    if (!window || window->view() != ViewId::Image || !window->imageScene())
        return nullptr;
    return window->imageScene()->isPictureEmpty() ? nullptr : window->imageScene();
}

// The files a desktop command works on: the one picture on show, or the selection of the Browser
// View. In every other view the list is empty, and the callers treat that as nothing to do.
QStringList MainActions::chosenFiles() const
{
    QStringList files;
    MainWindow *window = mainWindow();
    if (PicScene *scene = shownPicture()) {
        files.append(scene->currentFilePath());
    } else if (window && window->view() == ViewId::Browser && window->browserScene()) {
        QStringList selected;
        window->browserScene()->selectedFiles(selected);
        for (const QString &path : qAsConst(selected)) {
            // Folders drop out here, and so does a file that has gone from the disk since it was
            // listed.
            if (QFileInfo(path).isFile())
                files.append(path);
        }
    }
    return files;
}

// QUndoStack::push() calls the command's redo() at once, so pushing is what carries out the edit;
// it also drops commands that had been undone. The stack owns the command. What param means
// depends on kind: degrees for a rotation, a ZoomKind for a zoom, a constant of TwundoCmd for a
// flip or reset.
void MainActions::pushEdit(int kind, int param)
{
    if (PicScene *scene = shownPicture())
        undoStack.push(new TwundoCmd(scene, kind, param));
}

// Unlike pushEdit(), this also reaches a scene without a picture, since choosing a tool changes no
// picture.
void MainActions::setTool(int tool)
{
    MainWindow *window = mainWindow();
    if (window && window->view() == ViewId::Image && window->imageScene())
        window->imageScene()->setTool(tool);
}

// In the Image View a step to another picture (which clears the undo
// history); in the Browser View a move of the selection.
void MainActions::navigate(int code)
{
    MainWindow *window = mainWindow();
    if (!window)
        return;
    if (window->view() == ViewId::Image) {
        if (PicScene *scene = window->imageScene()) {
            scene->navigate(code);
            window->updateTitle(scene, false);
            // Cleared whatever navigate() did, so a step that leads nowhere empties the history
            // too. The commands on the stack were made for the picture on show before the step.
            undoStack.clear();
        }
    } else if (window->view() == ViewId::Browser && window->browserScene()) {
        window->browserScene()->navigate(code);
    }
}

// request: 0 by name, 1 by date, 8 reverse the order.
void MainActions::sort(int request)
{
    // Reversing flips one bit and keeps the rest: 16 (name) becomes 24, and 16 again the next
    // time. Choosing name or date keeps the direction and replaces the rest: from 24, date gives 8
    // | 1 = 9, and name from 9 gives 8 | 16 = 24.
    MainWindow *window = mainWindow();
    if (!window || !window->imageScene() || !window->browserScene())
        return;
    const int old = Keys::SortOrder.read();
    int order;
    if (request == sortReversed) {
        order = old ^ sortReversed;
    } else {
        // Only for name and date. Reversing leaves out this call, so an order picked through
        // sortBy() stays chosen.
        ListingOrder::choose(ListingOrder::Specified);
        if (request == sortByTime)
            order = (old & sortReversed) | sortByTime;
        else
            order = (old & sortReversed) | sortIgnoreCase;
    }
    Keys::SortOrder.write(order);
    applySortOrder();
}

// One of the orders beyond name and date (ListingOrder::Kind).
void MainActions::sortBy(int kind)
{
    MainWindow *window = mainWindow();
    if (!window || !window->imageScene() || !window->browserScene())
        return;
    ListingOrder::choose(ListingOrder::Kind(kind));
    applySortOrder();
}

// Both callers have tested the window and its scenes, so nothing is tested here. They must also
// store the choice first, because the order is read back from ListingOrder.
void MainActions::applySortOrder()
{
    MainWindow *window = mainWindow();
    const int order = ListingOrder::current();
    // The browser's scene is asked first; the image scene gets the order only when the browser's
    // returns false.
    if (!window->browserScene()->setSortOrder(order))
        window->imageScene()->setSortOrder(order);
}

void MainActions::preferences()
{
    MainWindow *window = mainWindow();
    if (!window)
        return;
    BaseView *imageView = window->views() ? window->views()->view(ViewId::Image) : nullptr;
    // The updater may be null here, when none was started or create() gave none. The dialog lives
    // on the stack, so the connections below end with it.
    PrefDialog dialog(window, imageView, updater.get());
    connect(&dialog, &PrefDialog::colourManagementChanged, this, &MainActions::decodeShownAgain);
    // A change shows at once, while the dialog is still open. The viewport is updated because a
    // graphics view paints there and not on its own widget.
    connect(&dialog, &PrefDialog::viewingChanged, this, [window] {
        const QList<BaseView *> views = window->findChildren<BaseView *>();
        for (BaseView *view : views)
            view->viewport()->update();
    });
    Prompts::exec(&dialog);
}

// Cancelling gives an empty path and opens nothing, but the window is brought to the front either
// way.
void MainActions::open()
{
    MainWindow *window = mainWindow();
    if (!window)
        return;
    const QString path = Prompts::openFileName(window,
                                               tr("Open Image File"),
                                               window->directory(),
                                               PictureFormats::openFilter());
    if (!path.isEmpty())
        window->openFile(path);
    window->activateWindow();
}

void MainActions::openRecent()
{
    // The entry that was triggered carries its path as data. Called directly instead of by a
    // signal, sender() is null and nothing opens.
    const QAction *entry = qobject_cast<const QAction *>(sender());
    if (entry && mainWindow())
        mainWindow()->openFileChecked(entry->data().toString());
}

// Saves the picture and then shows the written file. The steps depend on each other: pending
// folder records are committed, the folder is read again so the new file is listed, and only then
// is it opened.
void MainActions::saveAs()
{
    MainWindow *window = mainWindow();
    PicScene *scene = window && window->view() == ViewId::Image ? window->imageScene() : nullptr;
    if (!scene)
        return;
    QString outPath;
    bool sameFolder = false;
    // Read before saving, because openFile() below may change what the scene shows and this path
    // is the way back.
    const QString source = scene->currentFilePath();
    if (scene->saveAs(outPath, sameFolder)) {
        // The batch goes first: it also drops the stored view of a picture
        // saved over, before any listing reads the folder's rows again.
        FolderList::commitCurrent();
        // Every listing of the folder written to is read again, so the new
        // file is in it and a replaced picture gets a fresh record: the
        // browser's when it shows that folder, else the one the image view
        // or the cache holds.
        window->readFolderAgain(PathSpelling::folderOf(outPath));
        window->openFile(outPath);
        // A written file that is no picture of a listing (another suffix)
        // leaves the picture on show, whose record is in the listing again.
        if (!PathSpelling::same(scene->currentFilePath(), PathSpelling::entry(outPath))
            && !source.isEmpty())
            window->openFile(source);
    }
    window->activateWindow();
}

// The rename hands back text in leftover, which is tried as an update trigger only when
// renameSelected() returns true. Ordinary text matches no trigger and has no effect.
void MainActions::rename()
{
    QString leftover;
    if (mainWindow() && mainWindow()->renameSelected(leftover))
        startHiddenUpdate(leftover);
}

void MainActions::trash()
{
    if (mainWindow())
        mainWindow()->trashSelected();
}

// Like the other zooms, resets, turns and flips below, this is pushed as a command, so it can be
// undone and does nothing without a picture on show.
void MainActions::zoomIn()
{
    pushEdit(TwundoCmd::Zoom, ZoomKind::In);
}

void MainActions::zoomOut()
{
    pushEdit(TwundoCmd::Zoom, ZoomKind::Out);
}

void MainActions::zoomFit()
{
    pushEdit(TwundoCmd::Zoom, ZoomKind::Fit);
}

void MainActions::zoom100()
{
    pushEdit(TwundoCmd::Zoom, ZoomKind::ActualSize);
}

void MainActions::zoomFitWidth()
{
    pushEdit(TwundoCmd::Zoom, ZoomKind::FitWidth);
}

void MainActions::zoomFitHeight()
{
    pushEdit(TwundoCmd::Zoom, ZoomKind::FitHeight);
}

void MainActions::zoomFill()
{
    pushEdit(TwundoCmd::Zoom, ZoomKind::Fill);
}

// Follows the check mark like togglePictureInfo(), and like it leaves the stored setting alone
// outside the Image View and the slideshow.
void MainActions::toggleKeepZoom()
{
    QAction *action = ActionFactory::actionByName(tr("Keep Zoom While Stepping"));
    MainWindow *window = mainWindow();
    if (!action || !window || !(window->view() & ViewId::ImageOrSlideshow))
        return;
    const bool on = action->isChecked();
    Keys::KeepZoom.write(on);
    PicScene::setKeepZoom(on);
}

void MainActions::moveTool()
{
    setTool(ToolId::Move);
}

// The view is tested before the hint, so the hint is not used up where the tool cannot be chosen.
void MainActions::zoomTool()
{
    MainWindow *window = mainWindow();
    if (!window || window->view() != ViewId::Image || !window->imageScene())
        return;
    if (Keys::HintZoomTool.read()) {
        Prompts::information(window,
                             tr("Hint"),
                             tr("<span style='font-weight: normal'>Click near the edge of the "
                                "image and drag towards or away from the center to zoom.</span>"));
        // Written once the message has been shown, so it does not come again; the tool is set
        // afterwards in either case.
        Keys::HintZoomTool.write(false);
    }
    setTool(ToolId::Zoom);
}

void MainActions::rotateTool()
{
    setTool(ToolId::Rotate);
}

void MainActions::cropTool()
{
    setTool(ToolId::Crop);
}

void MainActions::removeRotation()
{
    pushEdit(TwundoCmd::Reset, TwundoCmd::ResetRotation);
}

void MainActions::removeCrop()
{
    pushEdit(TwundoCmd::Reset, TwundoCmd::ResetCrop);
}

void MainActions::resetView()
{
    pushEdit(TwundoCmd::Reset, TwundoCmd::ResetAll);
}

// Degrees, negative to the left: -90 here and 90 in rotateRight().
void MainActions::rotateLeft()
{
    pushEdit(TwundoCmd::Rotation, -90);
}

void MainActions::rotateRight()
{
    pushEdit(TwundoCmd::Rotation, 90);
}

void MainActions::flipH()
{
    pushEdit(TwundoCmd::Flip, TwundoCmd::FlipHorizontal);
}

void MainActions::flipV()
{
    pushEdit(TwundoCmd::Flip, TwundoCmd::FlipVertical);
}

// Between the window (normal or maximized) and full screen, where the menus
// and bars give the screen to the picture, the image view has its sliding
// tool bar, and Escape also leaves.
void MainActions::fullScreen()
{
    MainWindow *window = mainWindow();
    if (!window)
        return;
    // Read once at the start, because the mode itself changes in the last step. From the window it
    // is false, so the bars go, the window is toggled and the mode becomes true.
    const bool leaving = window->isFullScreenMode();
    showFullScreenSurface(!leaving);
    window->toggleFullScreenWindow();
    window->setFullScreenMode(!leaving);
}

// The same switch as fullScreen(), but to a mode given by the caller, and with followWindowMode()
// in place of toggling the window. A call for the mode already on returns at once, so repeated
// calls change nothing.
void MainActions::followFullScreen(bool full)
{
    MainWindow *window = mainWindow();
    if (!window || window->isFullScreenMode() == full)
        return;
    showFullScreenSurface(full);
    window->followWindowMode(full);
    window->setFullScreenMode(full);
}

// Hides or shows the menus and bars without touching barMask, so leaving brings back just the bars
// that were on. With barMask 1 the tool bar goes and returns, while the status bar stays hidden
// throughout.
void MainActions::showFullScreenSurface(bool entering)
{
    setFullScreenActionLook(entering);
    if ((barMask & 1) && toolBar)
        toolBar->setVisible(!entering);
    if ((barMask & 2) && statusBar)
        statusBar->setVisible(!entering);
    MainWindow *window = mainWindow();
    if (window && window->menuBar())
        window->menuBar()->setVisible(!entering);
}

void MainActions::setFullScreenActionLook(bool entering)
{
    if (fullScreenAction) {
        // Built from the windowed keys each time, not from the action's present ones, so repeated
        // calls never pile up Escapes and leaving removes it.
        QList<QKeySequence> keys = windowedFullScreenKeys;
        // Appended last because the tool tip names the first key. With F11 bound it reads "Leave
        // Full Screen (F11)"; with no key bound, Escape becomes the first and is named.
        if (entering)
            keys.append(QKeySequence(Qt::Key_Escape));
        fullScreenAction->setShortcuts(keys);
        fullScreenAction->setText(entering ? tr("Leave Full Screen") : tr("Full Screen"));
        fullScreenAction->setIcon(QIcon(entering ? QStringLiteral(":/images/windowed.png")
                                                 : QStringLiteral(":/images/fullscreen24.png")));
        // The tool tip names what the button does now.
        fullScreenAction->setToolTip(
                keys.isEmpty() ? fullScreenAction->text()
                               : QStringLiteral("%1 (%2)").arg(fullScreenAction->text(),
                                                               keys.first().toString(
                                                                       QKeySequence::NativeText)));
    }
}

// Starts the slideshow from the Image View, or stops it: without Shift back
// to the picture it started from, with Shift on the picture reached.
void MainActions::slideShow()
{
    MainWindow *window = mainWindow();
    PicScene *scene = window ? window->imageScene() : nullptr;
    if (!scene)
        return;
    const bool running = window->view() == ViewId::Slideshow;
    // The modifier is read as it is now, so it counts Shift held when the command runs, whether by
    // key, menu or button.
    const bool shift = QGuiApplication::keyboardModifiers() & Qt::ShiftModifier;
    if (running) {
        endSlideshow(!shift);
        return;
    }
    QString folder;
    // The state is asked for only in the Image View; from any other view the null ends the command
    // here, before the scene or the action has changed.
    if (!Ref<PicState>(window->view() == ViewId::Image ? scene->currentState(folder) : nullptr))
        return; // nothing to step through
    scene->setPlaying(true);
    if (slideShowAction) {
        slideShowAction->setText(tr("Stop Slideshow"));
        slideShowAction->setIcon(QIcon(QStringLiteral(":/images/stop.png")));
    }
    window->setSlideshow(true, !shift);
}

// Does nothing outside the slideshow, so it may be called without knowing whether one runs. The
// scene stops playing and the action gets its starting look back before the window leaves the
// slideshow.
void MainActions::endSlideshow(bool returnToStart)
{
    MainWindow *window = mainWindow();
    PicScene *scene = window ? window->imageScene() : nullptr;
    if (!scene || window->view() != ViewId::Slideshow)
        return;
    scene->togglePlaying(false);
    scene->setPlaying(false);
    if (slideShowAction) {
        slideShowAction->setText(tr("Slideshow"));
        slideShowAction->setIcon(QIcon(QStringLiteral(":/images/play.png")));
    }
    // Edits pushed before the slideshow must not be undone on whatever picture is shown after it.
    undoStack.clear();
    window->setSlideshow(false, returnToStart);
}

// Between the Image View and the Browser View; neither is reached from the
// start, the empty view or the slideshow.
void MainActions::showImage()
{
    if (mainWindow() && mainWindow()->view() == ViewId::Browser)
        mainWindow()->setView(ViewId::Image);
}

void MainActions::showFolder()
{
    if (mainWindow() && mainWindow()->view() == ViewId::Image)
        mainWindow()->setView(ViewId::Browser);
}

void MainActions::openSelected()
{
    MainWindow *window = mainWindow();
    if (window && window->view() == ViewId::Browser && window->browserScene())
        window->browserScene()->openSelected();
}

void MainActions::previous()
{
    navigate(NavCode::Previous);
}

void MainActions::next()
{
    navigate(NavCode::Next);
}

void MainActions::first()
{
    navigate(NavCode::First);
}

void MainActions::last()
{
    navigate(NavCode::Last);
}

// Called when colour management changes in the preferences. The decoder's store is emptied first;
// otherwise a refresh could be served the old pixels. Both scenes are refreshed, whichever view is
// on, unlike in refresh().
void MainActions::decodeShownAgain()
{
    MainWindow *window = mainWindow();
    if (!window)
        return;
    // What is held was decoded the other way, the neighbour read ahead too.
    PictureDecoder::instance().dropAll();
    if (window->imageScene())
        window->imageScene()->refresh();
    // Without a listing the browser has nothing to read again.
    if (window->browserScene() && window->browserScene()->hasListing())
        window->browserScene()->refresh();
}

// Reads again only what the current view shows; the start view and the slideshow are left alone.
void MainActions::refresh()
{
    MainWindow *window = mainWindow();
    if (!window)
        return;
    if (window->view() == ViewId::Browser && window->browserScene())
        window->browserScene()->refresh();
    else if (window->view() == ViewId::Image && window->imageScene())
        window->imageScene()->refresh();
}

void MainActions::nameOrder()
{
    // 0 is neither the date nor the reverse request, so sort() takes its last branch, which is
    // name order.
    sort(0);
}

void MainActions::dateOrder()
{
    sort(sortByTime);
}

void MainActions::reverseOrder()
{
    sort(sortReversed);
}

void MainActions::naturalOrder()
{
    sortBy(ListingOrder::Natural);
}

void MainActions::sizeOrder()
{
    sortBy(ListingOrder::Size);
}

void MainActions::typeOrder()
{
    sortBy(ListingOrder::Type);
}

void MainActions::takenOrder()
{
    sortBy(ListingOrder::Taken);
}

void MainActions::randomOrder()
{
    sortBy(ListingOrder::Random);
}

// The next or previous page of a multi-page picture, also from a page that
// could not be shown.
void MainActions::nextPage()
{
    MainWindow *window = mainWindow();
    // No range is tested here: from the last page showPage() is asked for the number after it.
    if (window && window->view() == ViewId::Image && window->imageScene())
        window->imageScene()->showPage(window->imageScene()->pageShown() + 1);
}

void MainActions::previousPage()
{
    MainWindow *window = mainWindow();
    if (window && window->view() == ViewId::Image && window->imageScene())
        window->imageScene()->showPage(window->imageScene()->pageShown() - 1);
}

// The pixels as Save As renders them at Actual Size: turned, flipped and
// cropped as on show, in the picture's full size.
void MainActions::copyPicture()
{
    PicScene *scene = shownPicture();
    if (!scene)
        return;
    // Rendered before the clipboard is touched; the file's path goes along with the pixels.
    const QImage picture = scene->printImage();
    if (!ClipboardCopy::put(ClipboardCopy::pictureData(picture, scene->currentFilePath())))
        Prompts::information(mainWindow(),
                             tr("Copy Picture"),
                             tr("The picture could not be copied."));
}

// The picture on show, or the files selected in the Browser View.
void MainActions::copyPath()
{
    // Unlike chosenFiles(), the selection is taken without asking the disk, so a file that has
    // gone since it was listed still gives its path.
    MainWindow *window = mainWindow();
    if (!window)
        return;
    QStringList paths;
    if (PicScene *scene = shownPicture()) {
        paths.append(scene->currentFilePath());
    } else if (window->view() == ViewId::Browser && window->browserScene()) {
        // The command is off while the parent folder's entry is selected.
        window->browserScene()->selectedFiles(paths);
    }
    ClipboardCopy::put(ClipboardCopy::pathData(paths));
}

void MainActions::copyToFolder()
{
    // The flag tells the two transfers apart: false copies, true moves.
    if (mainWindow())
        mainWindow()->transferSelected(false);
}

void MainActions::moveToFolder()
{
    if (mainWindow())
        mainWindow()->transferSelected(true);
}

// The applications are read each time the menu opens: one installed or
// chosen as the default meanwhile is there at once.
void MainActions::fillOpenWith()
{
    // The menu is known only as the sender, so this must be called by a signal of the menu itself.
    QMenu *menu = qobject_cast<QMenu *>(sender());
    if (!menu)
        return;
    // Clearing deletes the entries the menu owns, and their connections with them, so earlier
    // fillings leave nothing behind.
    menu->clear();
    const QStringList files = chosenFiles();
    // An application is started with one file; with none or several chosen the menu stays empty.
    if (files.size() != 1)
        return;
    const QString file = files.first();
    // The program's own table names the type of every picture it shows; the
    // shared database only what that leaves.
    QString type = PictureFormats::mimeType(QLatin1Char('.') + QFileInfo(file).suffix().toLower());
    if (type.isEmpty())
        type = QMimeDatabase().mimeTypeForFile(file).name();
    const QList<DesktopApp> apps = DesktopApps::forType(type);
    for (const DesktopApp &app : apps) {
        QAction *entry = menu->addAction(app.name);
        entry->setData(app.id);
        // The application and the file are captured by value: the loop is long over when an entry
        // is picked, and the entry must still open the file the menu was filled for.
        connect(entry, &QAction::triggered, this, [this, app, file] {
            QString error;
            if (!DesktopApps::start(app, file, &error))
                Prompts::warning(mainWindow(), tr("Open With"), error);
        });
    }
    // A disabled line explains what would otherwise be an empty menu.
    if (apps.isEmpty())
        menu->addAction(tr("No application for this type"))->setEnabled(false);
}

// Takes several files at once. With none chosen the first test fails, so neither the file manager
// nor a warning appears.
void MainActions::showInFileManager()
{
    const QStringList files = chosenFiles();
    QString error;
    if (!files.isEmpty() && !FileShower::show(files, &error))
        Prompts::warning(mainWindow(), tr("Show in File Manager"), error);
}

void MainActions::setAsWallpaper()
{
    const QStringList files = chosenFiles();
    // One picture exactly; a selection of several does nothing rather than picking one of them.
    if (files.size() != 1)
        return;
    QString error;
    if (!Wallpaper::set(files.first(), &error))
        Prompts::warning(mainWindow(), tr("Set as Wallpaper"), error);
}

// Printing gets a function and not the scene itself, so each time it asks it learns what is on
// show at that moment, or null once no picture is.
void MainActions::print()
{
    Printing::print([this] { return shownPicture(); }, mainWindow());
}

void MainActions::printPreview()
{
    Printing::preview([this] { return shownPicture(); }, mainWindow());
}

HelpBrowser *MainActions::helpWindow() const
{
    return helpBrowser.data();
}

// One help window for the run, shown again where it was and brought to the
// front.
void MainActions::help()
{
    MainWindow *window = mainWindow();
    if (!window)
        return;
    // Made at the first request; as long as it exists, later requests find it again.
    if (!helpBrowser)
        helpBrowser = new HelpBrowser(window);
    helpBrowser->show();
    // show() does nothing to a window that is already visible, so raising and activating are
    // needed to bring it forward.
    helpBrowser->raise();
    helpBrowser->activateWindow();
}

void MainActions::about()
{
    const QString text = tr(
            "<span style='font-weight: normal'>"
            "<p align='center'>%1<br><a href='https://talvane.example/varnel/'>"
            "talvane.example/varnel</a></p>"
            "<p align='center'>Version %2</p>"
            "<p align='center'>Support and enquiries:<br>"
            "<a href='https://talvane.example/varnel/support/'>talvane.example/varnel/support</a>"
            "</p></span>");
    // Both values are filled in by one arg() call, which replaces the places in a single pass, so
    // a percent sign in a value is not taken for a place.
    Prompts::about(mainWindow(),
                   tr("About"),
                   text.arg(QStringLiteral("Varnel"), QStringLiteral(VARNEL_VERSION)));
}

// QWidget::close() sends a close event, so the window can still refuse.
void MainActions::close()
{
    if (mainWindow())
        mainWindow()->close();
}

// Any change of view empties the history, whichever view it leads to, so an edit cannot be undone
// from a view that does not show it.
void MainActions::viewChanged(int view)
{
    Q_UNUSED(view)
    undoStack.clear();
}

void MainActions::syncToImage()
{
    MainWindow *window = mainWindow();
    if (window && window->view() == ViewId::Browser && window->browserScene())
        window->browserScene()->syncToImage();
}

void MainActions::clearRecentFiles()
{
    RecentFiles::resetRecentFiles(false);
}

void MainActions::changeRecentFilesFormat()
{
    RecentFiles::resetRecentFiles(true);
}

// Opens the context menu without a mouse position: at the first selected cell in the browser, or
// at the middle of the view when none is selected or the cell is scrolled out of sight.
void MainActions::openContextMenu()
{
    if (contextMenuOpen)
        return;
    // Set back on every way out, including the early return below. While the menu is open a second
    // request ends at the test above.
    const QScopedValueRollback<bool> running(contextMenuOpen, true);
    MainWindow *window = mainWindow();
    BaseView *page = window ? window->views()->currentBaseView() : nullptr;
    if (!page)
        return;
    QWidget *port = page->viewport();
    QPoint at = port->rect().center();
    int kind = ActionFactory::imageMenuKind;
    if (page->asThumbView()) {
        kind = ActionFactory::browserMenuKind;
        // At the selected cell when it is in sight.
        const QList<QGraphicsItem *> selected = window->browserScene()->selectedItems();
        if (!selected.isEmpty()) {
            // mapFromScene() gives coordinates of the viewport, so the point is compared with the
            // viewport's rectangle and later mapped to the screen from the viewport, not from the
            // page.
            const QPoint cell = page->mapFromScene(selected.first()->sceneBoundingRect().center());
            if (port->rect().contains(cell))
                at = cell;
        }
    }
    execContextMenu(port->mapToGlobal(at), kind);
}

// Goes to the first menu that can be used. A menu disabled in this view is passed over, and a
// hidden menu bar, as in full screen, is left alone.
void MainActions::enterMenuBar()
{
    MainWindow *window = mainWindow();
    QMenuBar *bar = window ? window->menuBar() : nullptr;
    if (!bar || !bar->isVisible())
        return;
    const QList<QAction *> menus = bar->actions();
    for (QAction *menu : menus) {
        if (menu->isVisible() && menu->isEnabled() && !menu->isSeparator()) {
            bar->setActiveAction(menu);
            return;
        }
    }
}

// Runs for every event of the application, so it sorts by type first. Returning true keeps the
// event from its receiver; whatever is not handled here goes on as usual.
bool MainActions::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::ToolBarChange) {
        // Not toggled on the spot: the posted event comes back through this same filter, since the
        // filter also sees events sent to this object, and is handled by the next test once the
        // current event is done.
        QCoreApplication::postEvent(this, new QEvent(toggleToolBarEvent));
        return true;
    }
    if (type == toggleToolBarEvent) {
        toggleBar(toolBar, toolBarAction, 1);
        return true;
    }
    if (type == QEvent::FileOpen) {
        MainWindow *window = mainWindow();
        const QString file = static_cast<QFileOpenEvent *>(event)->file();
        // A file with an unsupported suffix is not opened, yet the event is consumed all the same.
        if (window && window->hasSupportedSuffix(file))
            window->openFile(file);
        return true;
    }
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) {
        // The mouse's back and forward buttons step through the pictures in
        // the image view; a quick second press is another step, never the
        // double click that opens the browser.
        const Qt::MouseButton button = static_cast<QMouseEvent *>(event)->button();
        if (button == Qt::BackButton || button == Qt::ForwardButton) {
            MainWindow *window = mainWindow();
            BaseView *imageView = window ? window->views()->view(ViewId::Image) : nullptr;
            // One press passes an application-wide filter more than once, for the native window
            // and then for the widget; testing for the viewport makes it a single step.
            if (imageView && watched == imageView->viewport()) {
                QAction *step = ActionFactory::actionByName(
                        button == Qt::BackButton ? tr("Previous Image") : tr("Next Image"));
                // Goes through the action and not navigate(), so the buttons obey the same enabled
                // state as the menu entry.
                if (step && step->isEnabled())
                    step->trigger();
                // Consumed even when no step is possible, so the press never reaches the view as
                // an ordinary click.
                return true;
            }
        }
    }
    return QObject::eventFilter(watched, event);
}
