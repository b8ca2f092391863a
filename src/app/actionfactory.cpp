/*
 * Turns static tables of menu rows into the window's menus, context menus, tool bar and key map.
 * buildCatalogue hands each table to buildMenu, which makes an action for most rows through
 * addAction and setupAction and files it under its translated text. The context menus and the tool
 * bar are then filled by looking those texts up, so the menus they draw on must be built first.
 * Each command with changeable keys is also entered in the key map under an untranslated id, and
 * applyKeys later uses that id to put the map's keys on the action.
 */
#include "actionfactory.h"

#include "base/keybindings.h"
#include "base/prompts.h"
#include "base/settingskeys.h"
#include "browser/listingorder.h"
#include "enaction.h"
#include "enmenu.h"
#include "enshortcut.h"
#include "mainwindow.h"
#include "recentfiles.h"
#include "twiniconengine.h"
#include "viewids.h"

#include <QActionGroup>
#include <QCoreApplication>
#include <QFileInfo>
#include <QHash>
#include <QIcon>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QShortcut>
#include <QToolBar>
#include <QUndoStack>

#include <initializer_list>
#include <vector>

namespace {

// The action table: a second entry under one name replaces the first.
QHash<QString, QPointer<QAction>> &actionTable()
{
    // The key is the translated text with its ampersand, as setupAction receives it. The QPointer
    // turns null when an action is destroyed with its window, so a stale entry reads as missing
    // instead of dangling.
    static QHash<QString, QPointer<QAction>> table;
    return table;
}

// The actions whose keys the user may change, by command id (KeyMap).
QHash<QString, QPointer<QAction>> &keyedActions()
{
    // Unlike the action table, this one is emptied at the start of each buildCatalogue, together
    // with the key map being built, so the two hold the same command ids.
    static QHash<QString, QPointer<QAction>> table;
    return table;
}

// The exclusive group new actions join, if one is open.
QPointer<QActionGroup> openGroup;
// Both are made on demand by addActionsByName and belong to the widget given there. When that
// widget is destroyed they turn null, and the next call makes new ones.
QPointer<QMenu> imageContextMenu;
QPointer<QMenu> browserContextMenu;

// The context must be the one named in the QT_TRANSLATE_NOOP marks of the tables. Storing an
// action and looking it up both go through this function, so the same literal gives the same table
// key in any language.
QString tr(const char *text)
{
    return QCoreApplication::translate("MainActions", text);
}

// One key of a shortcut list: a key code with its modifiers, or a standard
// key of the platform's table, of which only the first binding is taken.
// Taking every binding would, for example, move files to the trash on Ctrl+D
// where the table binds Delete to Del and Ctrl+D.
struct Key
{
    // Zero means that the key is given by the standard field instead.
    int code = 0;
    QKeySequence::StandardKey standard = QKeySequence::UnknownKey;

    // A code that is not zero wins. The StandardKey constructor of QKeySequence takes the
    // platform's primary binding, and gives an empty sequence where the platform has none.
    QKeySequence sequence() const { return code ? QKeySequence(code) : QKeySequence(standard); }
};

// Takes a key with its modifiers or-ed in, such as Qt::CTRL | Qt::Key_C. The code must not be 0,
// which sequence() reads as "use the standard key".
constexpr Key key(int code)
{
    return {code, QKeySequence::UnknownKey};
}

// The code stays 0 so that sequence() falls through to the platform's table.
constexpr Key standardKey(QKeySequence::StandardKey standard)
{
    return {0, standard};
}

// The kind of a row decides which of its other fields buildMenu reads. Undo and Redo take only the
// separator flag, since their names are fixed in the code; RecentFiles takes nothing; EndSubmenu
// takes only the separator flag. A new kind needs its own case in buildMenu.
enum class Entry {
    Action, // an EnAction made by addAction
    Toggle, // addToggleAction
    Undo,   // the undo stack's actions
    Redo,
    RecentFiles,   // the Recent Files submenu
    SortOrderMenu, // begins the Sort Order submenu
    EndSubmenu,    // back to the menu the submenu is in, separator after it
    Check,         // an EnAction with keys that is ticked on and off
    Submenu,       // an EnAction whose menu the slot fills each time it opens
};

// Readable names for the two trailing flags of a row. Both are plain true and the arguments are
// positional, so a row that sets sep must spell out its states first, and a row that sets group
// must also give the separator flag, as Filename does with false.
constexpr bool sep = true;
constexpr bool group = true;

// One row of the catalogue. The first key is the action's shortcut (and the
// one its tool tip shows); the others are added after it.
struct Command
{
    // Selects the case in buildMenu.
    Entry entry;
    // The untranslated text, ampersand included. It is translated when the menu is built, and
    // without its ampersand it is the command's id in the key map, so changing the wording here
    // changes that id too.
    const char *text;
    // A file name with a leading slash, appended to imagePrefix(), or "" for an action with no
    // icon.
    const char *icon;
    // May be empty. The order matters: the front key goes into the tool tip when the action is
    // made.
    std::vector<Key> keys;
    // A SLOT() string, connected to triggered() on the builder's receiver, or to aboutToShow() for
    // a Submenu row. Such strings are matched at run time, so a misspelt slot still compiles and
    // fails only with a warning from QObject::connect.
    const char *slot;
    // A mask of ViewId bits. Any value but AnyView makes addAction connect the action to the
    // window's viewChanged signal.
    int views;
    // The same for StateId bits and the stateChanged signal.
    int states;
    bool separatorAfter;
    // Flips the exclusive group rather than marking one member. With no group open, the row opens
    // one and is its first member; with one open, the row closes it and stays outside. In the Sort
    // Order rows, Filename opens the group, Date joins it, and Reverse Order closes it and remains
    // a separate tick.
    bool groupToggle;
};

// The usual row. The defaults give a command that works in any state, has no separator after it
// and leaves the exclusive group as it is.
Command action(const char *text,
               const char *icon,
               std::initializer_list<Key> keys,
               const char *slot,
               int views,
               int states = StateId::AnyState,
               bool separatorAfter = false,
               bool groupToggle = false)
{
    return {Entry::Action, text, icon, keys, slot, views, states, separatorAfter, groupToggle};
}

// Leaves the icon empty and the state mask open, and cannot ask for a separator or a group change.
// A row that needs one of those has to be written out or this helper extended.
Command check(const char *text, std::initializer_list<Key> keys, const char *slot, int views)
{
    return {Entry::Check, text, "", keys, slot, views, StateId::AnyState, false, false};
}

// Has no keys, and buildMenu does not enter such rows in the key map, so the user cannot give the
// submenu a key.
Command submenu(const char *text, const char *slot, int views, int states)
{
    return {Entry::Submenu, text, "", {}, slot, views, states, false, false};
}

// Here views comes before slot, the other way round from action(). The defaults let rows such as
// RecentFiles name nothing but their kind.
Command special(Entry entry,
                const char *text = "",
                int views = ViewId::AnyView,
                const char *slot = nullptr,
                bool separatorAfter = false)
{
    return {entry, text, "", {}, slot, views, StateId::AnyState, separatorAfter, false};
}

// A menu of the menu bar: its untranslated title and its rows from top to bottom. Submenus are not
// nested tables; they are marked by rows within the list.
struct Menu
{
    const char *title;
    std::vector<Command> commands;
};

using namespace ViewId;
using namespace StateId;

// The menus in menu order. F2, F5 and F11 are the keys users of other
// desktop programs reach for; each follows the keys of its own command.
const Menu &fileMenu()
{
    // The table is filled on the first call and then shared. It holds only untranslated text and
    // slot names, nothing that belongs to a window, so it can serve more than one build.
    static const Menu menu {QT_TRANSLATE_NOOP("MainActions", "&File"),
                            {
                                    action(QT_TRANSLATE_NOOP("MainActions", "&Open"),
                                           "/open.png",
                                           {standardKey(QKeySequence::Open)},
                                           SLOT(open()),
                                           AnyView),
                                    special(Entry::RecentFiles),
                                    action(QT_TRANSLATE_NOOP("MainActions", "Save &As..."),
                                           "",
                                           {key(Qt::CTRL | Qt::SHIFT | Qt::Key_S)},
                                           SLOT(saveAs()),
                                           Image),
                                    action(QT_TRANSLATE_NOOP("MainActions", "&Print..."),
                                           "",
                                           {standardKey(QKeySequence::Print)},
                                           SLOT(print()),
                                           Image),
                                    action(QT_TRANSLATE_NOOP("MainActions", "Print Preview..."),
                                           "",
                                           {},
                                           SLOT(printPreview()),
                                           Image,
                                           AnyState,
                                           sep),
                                    action(QT_TRANSLATE_NOOP("MainActions", "E&xit"),
                                           "",
                                           {standardKey(QKeySequence::Quit)},
                                           SLOT(close()),
                                           AnyView),
                            }};
    return menu;
}

const Menu &editMenu()
{
    // The Undo and Redo rows pass "" because buildMenu supplies their names. The state masks on
    // the other rows reach the EnAction, which hears of changes through stateChanged; rows without
    // a mask are not connected to that signal.
    static const Menu
            menu {QT_TRANSLATE_NOOP("MainActions", "&Edit"),
                  {
                          special(Entry::Undo),
                          special(Entry::Redo, "", AnyView, nullptr, sep),
                          action(QT_TRANSLATE_NOOP("MainActions", "Delete"),
                                 "",
                                 {standardKey(QKeySequence::Delete)},
                                 SLOT(trash()),
                                 ImageOrBrowser,
                                 DeleteMask),
                          action(QT_TRANSLATE_NOOP("MainActions", "Rename..."),
                                 "",
                                 {key(Qt::Key_F2)},
                                 SLOT(rename()),
                                 ImageOrBrowser,
                                 RenameMask,
                                 sep),
                          action(QT_TRANSLATE_NOOP("MainActions", "Preferences..."),
                                 "",
                                 {standardKey(QKeySequence::Preferences)},
                                 SLOT(preferences()),
                                 AnyView,
                                 AnyState,
                                 sep),
                          // The clipboard: Ctrl+C as in every other viewer,
                          // Ctrl+Shift+C for the path as in file managers' "copy location".
                          action(QT_TRANSLATE_NOOP("MainActions", "Copy Picture"),
                                 "",
                                 {key(Qt::CTRL | Qt::Key_C)},
                                 SLOT(copyPicture()),
                                 Image),
                          action(QT_TRANSLATE_NOOP("MainActions", "Copy Path"),
                                 "",
                                 {key(Qt::CTRL | Qt::SHIFT | Qt::Key_C)},
                                 SLOT(copyPath()),
                                 ImageOrBrowser,
                                 CopyPathMask,
                                 sep),
                          // Into another folder: F8 copies, F7 moves, as in the
                          // viewers and file managers that have the two.
                          action(QT_TRANSLATE_NOOP("MainActions", "Copy to Folder..."),
                                 "",
                                 {key(Qt::Key_F8)},
                                 SLOT(copyToFolder()),
                                 ImageOrBrowser,
                                 TransferMask),
                          action(QT_TRANSLATE_NOOP("MainActions", "Move to Folder..."),
                                 "",
                                 {key(Qt::Key_F7)},
                                 SLOT(moveToFolder()),
                                 ImageOrBrowser,
                                 TransferMask,
                                 sep),
                          // The desktop's other programs.
                          submenu(QT_TRANSLATE_NOOP("MainActions", "Open With"),
                                  SLOT(fillOpenWith()),
                                  ImageOrBrowser,
                                  OnePictureMask),
                          action(QT_TRANSLATE_NOOP("MainActions", "Show in File Manager"),
                                 "",
                                 {},
                                 SLOT(showInFileManager()),
                                 ImageOrBrowser,
                                 TransferMask),
                          action(QT_TRANSLATE_NOOP("MainActions", "Set as Wallpaper"),
                                 "",
                                 {},
                                 SLOT(setAsWallpaper()),
                                 ImageOrBrowser,
                                 OnePictureMask),
                  }};
    return menu;
}

const Menu &viewMenu()
{
    // Rows between SortOrderMenu and EndSubmenu go into the submenu, and their order carries
    // meaning: the group is open from Filename up to Reverse Order. The further orders come after
    // it has closed and are put into it by joinOrderGroup. A key may appear twice where the views
    // differ: Down opens the browser from the Image view, while in the Browser view it is one of
    // the fixed keys that move the selection.
    static const Menu
            menu {QT_TRANSLATE_NOOP("MainActions", "&View"),
                  {
                          action(QT_TRANSLATE_NOOP("MainActions", "Full Screen"),
                                 "/fullscreen.png",
                                 {key(Qt::Key_F), key(Qt::Key_F11)},
                                 SLOT(fullScreen()),
                                 ImageSlideshowBrowser),
                          action(QT_TRANSLATE_NOOP("MainActions", "Image View"),
                                 "",
                                 {key(Qt::Key_I), key(Qt::ALT | Qt::Key_Right)},
                                 SLOT(showImage()),
                                 Browser),
                          action(QT_TRANSLATE_NOOP("MainActions", "Browser View"),
                                 "/thumbs.png",
                                 {key(Qt::Key_B), key(Qt::Key_Down), key(Qt::ALT | Qt::Key_Down)},
                                 SLOT(showFolder()),
                                 Image),
                          action(QT_TRANSLATE_NOOP("MainActions", "Open Selected Item"),
                                 "",
                                 {key(Qt::Key_Return), key(Qt::Key_Enter)},
                                 SLOT(openSelected()),
                                 Browser,
                                 OpenSelectedMask,
                                 sep),
                          action(QT_TRANSLATE_NOOP("MainActions", "Previous Image"),
                                 "/left.png",
                                 {key(Qt::Key_Left),
                                  key(Qt::Key_Backspace),
                                  key(Qt::SHIFT | Qt::Key_Space)},
                                 SLOT(previous()),
                                 Image),
                          action(QT_TRANSLATE_NOOP("MainActions", "Next Image"),
                                 "/right.png",
                                 {key(Qt::Key_Right), key(Qt::Key_Space)},
                                 SLOT(next()),
                                 Image,
                                 AnyState,
                                 sep),
                          action(QT_TRANSLATE_NOOP("MainActions", "First Image"),
                                 "",
                                 {key(Qt::Key_BracketLeft)},
                                 SLOT(first()),
                                 ImageOrBrowser),
                          action(QT_TRANSLATE_NOOP("MainActions", "Last Image"),
                                 "",
                                 {key(Qt::Key_BracketRight)},
                                 SLOT(last()),
                                 ImageOrBrowser,
                                 AnyState,
                                 sep),
                          action(QT_TRANSLATE_NOOP("MainActions", "Slideshow"),
                                 "/play.png",
                                 {key(Qt::Key_S), key(Qt::SHIFT | Qt::Key_S)},
                                 SLOT(slideShow()),
                                 ImageOrSlideshow,
                                 AnyState,
                                 sep),
                          special(Entry::SortOrderMenu,
                                  QT_TRANSLATE_NOOP("MainActions", "Sort Order"),
                                  Browser),
                          action(QT_TRANSLATE_NOOP("MainActions", "Filename"),
                                 "",
                                 {},
                                 SLOT(nameOrder()),
                                 AnyView,
                                 AnyState,
                                 false,
                                 group),
                          action(QT_TRANSLATE_NOOP("MainActions", "Date"),
                                 "",
                                 {},
                                 SLOT(dateOrder()),
                                 AnyView,
                                 AnyState,
                                 sep),
                          action(QT_TRANSLATE_NOOP("MainActions", "Reverse Order"),
                                 "",
                                 {},
                                 SLOT(reverseOrder()),
                                 AnyView,
                                 AnyState,
                                 sep,
                                 group),
                          // The orders beyond name and date (ListingOrder), in the
                          // group of Filename and Date (joinOrderGroup).
                          action(QT_TRANSLATE_NOOP("MainActions", "Natural Name"),
                                 "",
                                 {},
                                 SLOT(naturalOrder()),
                                 AnyView),
                          action(QT_TRANSLATE_NOOP("MainActions", "Size"),
                                 "",
                                 {},
                                 SLOT(sizeOrder()),
                                 AnyView),
                          action(QT_TRANSLATE_NOOP("MainActions", "Type"),
                                 "",
                                 {},
                                 SLOT(typeOrder()),
                                 AnyView),
                          action(QT_TRANSLATE_NOOP("MainActions", "Date Taken"),
                                 "",
                                 {},
                                 SLOT(takenOrder()),
                                 AnyView),
                          action(QT_TRANSLATE_NOOP("MainActions", "Random"),
                                 "",
                                 {},
                                 SLOT(randomOrder()),
                                 AnyView),
                          special(Entry::EndSubmenu, "", AnyView, nullptr, sep),
                          action(QT_TRANSLATE_NOOP("MainActions", "&Refresh"),
                                 "",
                                 {key(Qt::Key_F5)},
                                 SLOT(refresh()),
                                 ImageOrBrowser),
                          action(QT_TRANSLATE_NOOP("MainActions", "Sync To Current Image"),
                                 "",
                                 {key(Qt::SHIFT | Qt::Key_Return), key(Qt::SHIFT | Qt::Key_Enter)},
                                 SLOT(syncToImage()),
                                 Browser,
                                 AnyState,
                                 sep),
                          special(Entry::Toggle,
                                  QT_TRANSLATE_NOOP("MainActions", "ToolBar"),
                                  AnyView,
                                  SLOT(toggleToolBar())),
                          // What the picture is: a line over the picture and a dock.
                          check(QT_TRANSLATE_NOOP("MainActions", "Picture Info"),
                                {key(Qt::CTRL | Qt::Key_I)},
                                SLOT(togglePictureInfo()),
                                ImageOrSlideshow),
                          check(QT_TRANSLATE_NOOP("MainActions", "Metadata Panel"),
                                {key(Qt::Key_E)},
                                SLOT(toggleMetadataPanel()),
                                AnyView),
                          // The pages of a multi-page picture: Ctrl+Page Down and
                          // Ctrl+Page Up, as document viewers and tabbed programs turn pages.
                          action(QT_TRANSLATE_NOOP("MainActions", "Next Page"),
                                 "",
                                 {key(Qt::CTRL | Qt::Key_PageDown)},
                                 SLOT(nextPage()),
                                 Image),
                          action(QT_TRANSLATE_NOOP("MainActions", "Previous Page"),
                                 "",
                                 {key(Qt::CTRL | Qt::Key_PageUp)},
                                 SLOT(previousPage()),
                                 Image),
                  }};
    return menu;
}

const Menu &imageMenu()
{
    // Some rows list two characters that share a physical key on common layouts: Plus and Equal,
    // Greater and Period, Less and Comma. There the command answers with or without Shift. The
    // first one listed is the key shown in the tool tip, as for Zoom In, whose tip names Plus.
    static const Menu menu {QT_TRANSLATE_NOOP("MainActions", "&Image"),
                            {
                                    action(QT_TRANSLATE_NOOP("MainActions", "Zoom In"),
                                           "/zoomin.png",
                                           {key(Qt::Key_Plus),
                                            key(Qt::Key_Equal),
                                            standardKey(QKeySequence::ZoomIn)},
                                           SLOT(zoomIn()),
                                           Image),
                                    action(QT_TRANSLATE_NOOP("MainActions", "Zoom Out"),
                                           "/zoomout.png",
                                           {key(Qt::Key_Minus), standardKey(QKeySequence::ZoomOut)},
                                           SLOT(zoomOut()),
                                           Image,
                                           AnyState,
                                           sep),
                                    action(QT_TRANSLATE_NOOP("MainActions", "Actual Size"),
                                           "",
                                           {key(Qt::Key_Backslash)},
                                           SLOT(zoom100()),
                                           Image),
                                    action(QT_TRANSLATE_NOOP("MainActions", "Zoom to Fit"),
                                           "/zoomfit.png",
                                           {key(Qt::Key_0)},
                                           SLOT(zoomFit()),
                                           Image,
                                           AnyState,
                                           sep),
                                    action(QT_TRANSLATE_NOOP("MainActions", "Rotate Left"),
                                           "",
                                           {key(Qt::Key_L)},
                                           SLOT(rotateLeft()),
                                           Image),
                                    action(QT_TRANSLATE_NOOP("MainActions", "Rotate Right"),
                                           "",
                                           {key(Qt::Key_R)},
                                           SLOT(rotateRight()),
                                           Image,
                                           AnyState,
                                           sep),
                                    action(QT_TRANSLATE_NOOP("MainActions", "Flip Horizontal"),
                                           "",
                                           {key(Qt::Key_Greater), key(Qt::Key_Period)},
                                           SLOT(flipH()),
                                           Image),
                                    action(QT_TRANSLATE_NOOP("MainActions", "Flip Vertical"),
                                           "",
                                           {key(Qt::Key_Less), key(Qt::Key_Comma)},
                                           SLOT(flipV()),
                                           Image,
                                           AnyState,
                                           sep),
                                    // Zoom modes beyond Fit and the ratios: W, H and
                                    // Shift+W are free and the letters readers of
                                    // other viewers look for; K keeps the zoom.
                                    action(QT_TRANSLATE_NOOP("MainActions", "Fit Width"),
                                           "",
                                           {key(Qt::Key_W)},
                                           SLOT(zoomFitWidth()),
                                           Image),
                                    action(QT_TRANSLATE_NOOP("MainActions", "Fit Height"),
                                           "",
                                           {key(Qt::Key_H)},
                                           SLOT(zoomFitHeight()),
                                           Image),
                                    action(QT_TRANSLATE_NOOP("MainActions", "Fill Window"),
                                           "",
                                           {key(Qt::SHIFT | Qt::Key_W)},
                                           SLOT(zoomFill()),
                                           Image),
                                    check(QT_TRANSLATE_NOOP("MainActions",
                                                            "Keep Zoom While Stepping"),
                                          {key(Qt::Key_K)},
                                          SLOT(toggleKeepZoom()),
                                          ImageOrSlideshow),
                            }};
    return menu;
}

const Menu &toolsMenu()
{
    // Zoom Tool opens an exclusive group, and Rotate Tool, Crop Tool and Move Tool join it, so one
    // tool is ticked at a time. Remove Rotation closes it. Without that second mark, the commands
    // after it would become checkable members too, and so would those of the Help menu, which is
    // built next.
    static const Menu menu {QT_TRANSLATE_NOOP("MainActions", "&Tools"),
                            {
                                    action(QT_TRANSLATE_NOOP("MainActions", "Zoom Tool"),
                                           "/zoomtool.png",
                                           {key(Qt::Key_Z)},
                                           SLOT(zoomTool()),
                                           Image,
                                           AnyState,
                                           false,
                                           group),
                                    action(QT_TRANSLATE_NOOP("MainActions", "Rotate Tool"),
                                           "/rotatetool.png",
                                           {key(Qt::Key_X)},
                                           SLOT(rotateTool()),
                                           Image),
                                    action(QT_TRANSLATE_NOOP("MainActions", "Crop Tool"),
                                           "/croptool.png",
                                           {key(Qt::Key_C)},
                                           SLOT(cropTool()),
                                           Image),
                                    action(QT_TRANSLATE_NOOP("MainActions", "Move Tool"),
                                           "/movetool.png",
                                           {key(Qt::Key_V)},
                                           SLOT(moveTool()),
                                           Image,
                                           AnyState,
                                           sep),
                                    action(QT_TRANSLATE_NOOP("MainActions", "Remove Rotation"),
                                           "",
                                           {key(Qt::SHIFT | Qt::Key_X)},
                                           SLOT(removeRotation()),
                                           Image,
                                           AnyState,
                                           false,
                                           group),
                                    action(QT_TRANSLATE_NOOP("MainActions", "Remove Cropping"),
                                           "",
                                           {key(Qt::SHIFT | Qt::Key_C)},
                                           SLOT(removeCrop()),
                                           Image,
                                           AnyState,
                                           sep),
                                    action(QT_TRANSLATE_NOOP("MainActions", "Reset to Original"),
                                           "",
                                           {key(Qt::Key_O)},
                                           SLOT(resetView()),
                                           Image),
                            }};
    return menu;
}

const Menu &helpMenu()
{
    // Built after the context menus and the tool bar are filled, so on a first build these two
    // commands cannot be found by the name lists used there.
    static const Menu menu {QT_TRANSLATE_NOOP("MainActions", "&Help"),
                            {
                                    action(QT_TRANSLATE_NOOP("MainActions", "Varnel Help"),
                                           "",
                                           {standardKey(QKeySequence::HelpContents)},
                                           SLOT(help()),
                                           AnyView,
                                           AnyState,
                                           sep),
                                    action(QT_TRANSLATE_NOOP("MainActions", "About"),
                                           "",
                                           {},
                                           SLOT(about()),
                                           AnyView),
                            }};
    return menu;
}

// Translates a list of names for addActionsByName. Each literal must match the text of a catalogue
// row exactly, ampersand and dots included, as in "&Open" and "Rename...", since the result is
// used as a key into the action table.
QStringList names(std::initializer_list<const char *> list)
{
    QStringList out;
    // An empty name stands for a separator, so it is passed on as it is and not sent through the
    // translator.
    for (const char *name : list)
        out.append(*name ? tr(name) : QString());
    return out;
}

// The Sort Order menu's rows of the orders beyond name and date, by
// ListingOrder::Kind (from 1).
const char *const orderKindNames[] = {QT_TRANSLATE_NOOP("MainActions", "Natural Name"),
                                      QT_TRANSLATE_NOOP("MainActions", "Size"),
                                      QT_TRANSLATE_NOOP("MainActions", "Type"),
                                      QT_TRANSLATE_NOOP("MainActions", "Date Taken"),
                                      QT_TRANSLATE_NOOP("MainActions", "Random")};
// Kind 0 stands for the plain name and date orders and has no row here, hence the minus one. The
// check covers the number of rows but not their order: a new kind must be added at the matching
// position, because checkSortOrder takes row kind - 1.
static_assert(sizeof(orderKindNames) / sizeof(*orderKindNames) == ListingOrder::KindCount - 1,
              "one row per order kind");

// The further orders join the exclusive group of Filename and Date.
void joinOrderGroup()
{
    // The group is reached through one of its members, because openGroup was already reset when
    // the Reverse Order row closed it. If Filename is missing or has no group, nothing is changed.
    QAction *name = ActionFactory::actionByName(tr("Filename"));
    QActionGroup *orders = name ? name->actionGroup() : nullptr;
    if (!orders)
        return;
    for (const char *text : orderKindNames) {
        // These actions were made while no group was open, so addAction left them uncheckable.
        // They need to be checkable before the group can show one of them as the current choice.
        if (QAction *order = ActionFactory::actionByName(tr(text))) {
            order->setCheckable(true);
            orders->addAction(order);
        }
    }
}

// "SortOrder" bits: 1 by date, 8 reversed; the further order, if one is chosen.
void checkSortOrder()
{
    // Ticks the menu to match the stored settings. For example, a value of 9 is 1 + 8: with no
    // further order, Date and Reverse Order are ticked and Filename is not. Ticks are set with
    // setChecked, which emits toggled() and not triggered(), so the sorting slots do not run while
    // the menu is being built.
    const int order = Keys::SortOrder.read();
    const int kind = ListingOrder::kindOf(ListingOrder::current());
    // A further order overrules the date bit: with a kind set, Date and Filename are both
    // unticked, whatever bit 1 says.
    if (QAction *date = ActionFactory::actionByName(tr("Date")))
        date->setChecked(!kind && (order & 1));
    if (QAction *name = ActionFactory::actionByName(tr("Filename")))
        name->setChecked(!kind && !(order & 1));
    // Kinds count from 1 and the array from 0, so kind 4 picks row 3, "Date Taken".
    if (kind) {
        if (QAction *further = ActionFactory::actionByName(tr(orderKindNames[kind - 1])))
            further->setChecked(true);
    }
    if (QAction *reverse = ActionFactory::actionByName(tr("Reverse Order"))) {
        // Reverse Order closed the group and so was made as an ordinary action. It has to be made
        // checkable first, since an uncheckable action does not show as checked. Being outside the
        // group, its tick combines with whichever order is chosen.
        reverse->setCheckable(true);
        reverse->setChecked(order & 8);
    }
}

// Takes its own copy, since remove() edits the string in place. "Save &As..." becomes "Save
// As...". All ampersands go, so a doubled one, Qt's way of writing a literal ampersand, would
// vanish as well.
QString withoutMnemonic(QString text)
{
    return text.remove(QLatin1Char('&'));
}

// Enters a command of the catalogue in the key map, under its untranslated
// text, with the keys the catalogue gives it.
void registerKeys(QAction *action, const char *text, int views, const QList<QKeySequence> &keys)
{
    // The id comes from the untranslated text so that it is the same in every language, while the
    // label beside it is translated for display.
    const QString id = withoutMnemonic(QString::fromLatin1(text));
    KeyBindings::instance().building().add(id, withoutMnemonic(tr(text)), views, keys);
    // applyKeys walks this table and asks the key map for the keys of each id, so both inserts
    // must use the same id.
    keyedActions().insert(id, action);
}

// Keeps the order of the row, so the first sequence is the one a tool tip shows. A standard key
// that the platform leaves unbound is still added, as an empty sequence.
QList<QKeySequence> sequences(const std::vector<Key> &keys)
{
    QList<QKeySequence> out;
    for (const Key &k : keys)
        out.append(k.sequence());
    return out;
}

// The keys the window takes itself (buildExtraShortcuts, the views' and the
// crop rectangle's own keys, Escape in full screen): no command may have them
// in the views where they work. Shown on the Keyboard tab, not changeable.
struct FixedKeys
{
    // Untranslated like a command's text, and also the second half of the row's id in the key map.
    const char *text;
    // The views where the key is taken. The same key can still belong to a command in other views.
    int views;
    std::vector<Key> keys;
};

const std::vector<FixedKeys> &fixedKeys()
{
    // This table only describes the keys; it does not make them work. The shortcuts themselves are
    // set up elsewhere, some of them in buildExtraShortcuts, so a key added or changed there needs
    // its row changed here too. Return and Enter are listed for the Image view alone, which leaves
    // them free for Open Selected Item in the Browser view.
    static const std::vector<FixedKeys> table {
            {QT_TRANSLATE_NOOP("MainActions", "Next Tool"), AnyView, {key(Qt::Key_Tab)}},
            {QT_TRANSLATE_NOOP("MainActions", "Previous Tool"),
             AnyView,
             {key(Qt::SHIFT | Qt::Key_Tab)}},
            {QT_TRANSLATE_NOOP("MainActions", "Select in Browser View"),
             Image,
             {key(Qt::Key_Return), key(Qt::Key_Enter)}},
            {QT_TRANSLATE_NOOP("MainActions", "Context Menu"),
             AnyView,
             {key(Qt::Key_Menu), key(Qt::SHIFT | Qt::Key_F10)}},
            {QT_TRANSLATE_NOOP("MainActions", "Menu Bar"), AnyView, {key(Qt::Key_F10)}},
            {QT_TRANSLATE_NOOP("MainActions", "Leave Full Screen"),
             ImageSlideshowBrowser,
             {key(Qt::Key_Escape)}},
            {QT_TRANSLATE_NOOP("MainActions", "Crop from the Keyboard"), Image, {key(Qt::Key_N)}},
            {QT_TRANSLATE_NOOP("MainActions", "First or Last Picture"),
             ImageOrBrowser,
             {key(Qt::Key_Home), key(Qt::Key_End)}},
            {QT_TRANSLATE_NOOP("MainActions", "Move the Selection"),
             Browser,
             {key(Qt::Key_Up),
              key(Qt::Key_Down),
              key(Qt::Key_Left),
              key(Qt::Key_Right),
              key(Qt::SHIFT | Qt::Key_Up),
              key(Qt::SHIFT | Qt::Key_Down),
              key(Qt::SHIFT | Qt::Key_Left),
              key(Qt::SHIFT | Qt::Key_Right)}},
            {QT_TRANSLATE_NOOP("MainActions", "Select All"),
             Browser,
             {standardKey(QKeySequence::SelectAll)}},
    };
    return table;
}

void registerFixedKeys()
{
    for (const FixedKeys &fixed : fixedKeys()) {
        // The "fixed:" prefix keeps these ids apart from command ids, which are bare menu texts.
        // No action is put into keyedActions for them, so applyKeys passes them by.
        KeyBindings::instance().building().add(QLatin1String("fixed:") + QLatin1String(fixed.text),
                                               tr(fixed.text),
                                               fixed.views,
                                               sequences(fixed.keys),
                                               true);
    }
}

// Walks one table from top to bottom. The builder carries the current menu from row to row:
// beginMenu sets it, the Sort Order rows swap it for a while, and each action is appended to
// whatever it is at that moment. openGroup carries over in the same way, even from one menu to the
// next.
void buildMenu(MenuBuilder &builder, const Menu &menu, QUndoStack *undoStack)
{
    // Null when the builder's window is not a MainWindow. The menus are still built then, but
    // nothing follows changes of view.
    MainWindow *window = qobject_cast<MainWindow *>(builder.window);
    ActionFactory::beginMenu(builder, tr(menu.title));
    // The menu to return to at EndSubmenu. There is room for one, so submenus made of rows cannot
    // be nested, and each SortOrderMenu row needs its EndSubmenu.
    QMenu *outer = nullptr;
    for (const Command &c : menu.commands) {
        switch (c.entry) {
        case Entry::Action:
        case Entry::Check: {
            // Only the front key is passed on, because setupAction works with a single shortcut
            // for the tool tip. A row with no keys passes an empty sequence.
            EnAction *made = ActionFactory::addAction(builder,
                                                      tr(c.text),
                                                      QString::fromLatin1(c.icon),
                                                      c.keys.empty() ? QKeySequence()
                                                                     : c.keys.front().sequence(),
                                                      c.slot,
                                                      c.views,
                                                      c.states,
                                                      c.separatorAfter,
                                                      c.groupToggle);
            // setShortcuts replaces the key set a moment ago, so the list starts with the front
            // key again. Zoom In ends up with Plus, Equal and the platform's zoom key, in that
            // order.
            if (c.keys.size() > 1) {
                QList<QKeySequence> shortcuts;
                for (const Key &k : c.keys)
                    shortcuts.append(k.sequence());
                made->setShortcuts(shortcuts);
            }
            // The action starts unticked here. Clicking it flips the tick before triggered() is
            // emitted, so the slot sees the new state.
            if (c.entry == Entry::Check)
                made->setCheckable(true);
            // Gives the key map the full list, including for commands without keys, so that these
            // have an entry too.
            registerKeys(made, c.text, c.views, sequences(c.keys));
            break;
        }
        case Entry::Toggle:
            // Enters the command with an empty key list: it has no key of its own but is still in
            // the key map. The view mask goes to the key map only, as addToggleAction makes its
            // action for any view.
            registerKeys(ActionFactory::addToggleAction(builder, tr(c.text), c.slot),
                         c.text,
                         c.views,
                         {});
            break;
        case Entry::Submenu: {
            // The slot is withheld here because it has to run when the submenu is about to open,
            // not when an action is triggered.
            EnAction *made = ActionFactory::addAction(builder,
                                                      tr(c.text),
                                                      QString(),
                                                      QKeySequence(),
                                                      nullptr,
                                                      c.views,
                                                      c.states,
                                                      c.separatorAfter,
                                                      false);
            // The window is the parent and so the owner, as QAction::setMenu does not take
            // ownership.
            QMenu *sub = new QMenu(tr(c.text), builder.window);
            made->setMenu(sub);
            // aboutToShow() comes before each opening, so the slot can fill the menu with what
            // fits the current picture at that moment.
            QObject::connect(sub, SIGNAL(aboutToShow()), builder.receiver, c.slot);
            break;
        }
        case Entry::Undo:
        case Entry::Redo: {
            const bool undo = c.entry == Entry::Undo;
            // Kept apart from the action's text, which is not stable: the undo stack rewrites it
            // to the prefix followed by the name of the command to undo or redo. The table needs a
            // fixed name.
            const QString name = undo ? QCoreApplication::translate("MainActions", "Undo")
                                      : QCoreApplication::translate("MainActions", "Redo");
            // Actions made by the stack follow it by themselves, both in their text and in being
            // enabled, so no slot or mask is needed. They are plain QActions, which is why they
            // skip addAction and go straight to setupAction.
            QAction *made = undo ? undoStack->createUndoAction(builder.window, name)
                                 : undoStack->createRedoAction(builder.window, name);
            ActionFactory::setupAction(builder,
                                       made,
                                       name,
                                       QString(),
                                       undo ? QKeySequence(QKeySequence::Undo)
                                            : QKeySequence(QKeySequence::Redo),
                                       c.separatorAfter);
            // Must follow setupAction, which sets the shortcut read here. The texts are written
            // out because these rows have an empty one, which would give both commands the same
            // id.
            registerKeys(made, undo ? "Undo" : "Redo", AnyView, {made->shortcut()});
            break;
        }
        case Entry::RecentFiles:
            RecentFiles::buildRecentMenu(builder,
                                         SLOT(openRecent()),
                                         SLOT(clearRecentFiles()),
                                         SLOT(changeRecentFilesFormat()));
            break;
        case Entry::SortOrderMenu: {
            EnMenu *sub = new EnMenu(tr(c.text), builder.window, c.views);
            // The submenu goes into the outer menu before the swap below. After the swap
            // builder.menu is the submenu itself, and the following rows land in it.
            builder.menu->addMenu(sub);
            // The actions inside the submenu are made for any view; the limit to the Browser view
            // sits on the submenu, which learns of the current view through this signal.
            if (window)
                QObject::connect(window, &MainWindow::viewChanged, sub, &EnMenu::viewChanged);
            outer = ActionFactory::swapMenu(builder, sub);
            break;
        }
        case Entry::EndSubmenu:
            // By now all rows of the submenu exist, so the lookups by name can find them. The
            // orders join the group before the ticks are set, because a further order becomes
            // checkable only in joinOrderGroup.
            joinOrderGroup();
            checkSortOrder();
            // Swapped back before the separator is added, so that the line appears after the
            // submenu in the outer menu and not at the end of the submenu.
            ActionFactory::swapMenu(builder, outer);
            if (c.separatorAfter)
                builder.menu->addSeparator();
            break;
        }
    }
}

} // namespace

namespace ActionFactory {

// Icon names in the catalogue bring their own slash, so "/open.png" becomes ":/images/open.png" in
// the program's resources.
QString imagePrefix()
{
    return QStringLiteral(":/images");
}

// Appends a menu to the menu bar, so the order of calls is the order on screen. The window owns
// it, as QMenuBar::addMenu(QMenu *) does not take ownership.
QMenu *beginMenu(MenuBuilder &builder, const QString &title)
{
    QMenu *menu = new QMenu(title, builder.window);
    builder.window->menuBar()->addMenu(menu);
    // From here on, setupAction adds its actions to this menu until another beginMenu or swapMenu.
    builder.menu = menu;
    return menu;
}

// Redirects the rows that follow to another menu. The caller must keep the returned menu and swap
// it back in, since the builder does not remember it.
QMenu *swapMenu(MenuBuilder &builder, QMenu *menu)
{
    QMenu *previous = builder.menu;
    builder.menu = menu;
    return previous;
}

// Makes a catalogue action, connects it and hands it to setupAction for its place in the window
// and the menu. Membership in the exclusive group depends on the calls made before, so the order
// of calls matters.
EnAction *addAction(MenuBuilder &builder,
                    const QString &text,
                    const QString &iconName,
                    const QKeySequence &shortcut,
                    const char *slot,
                    int viewMask,
                    int stateMask,
                    bool separatorAfter,
                    bool groupToggle)
{
    // The flip comes before the action is made, so the row that opens a group is inside it and the
    // row that closes it is not. Closing only forgets the pointer; the group lives on under
    // actionParent with its members.
    if (groupToggle) {
        if (openGroup)
            openGroup = nullptr;
        else
            openGroup = new QActionGroup(builder.actionParent);
    }
    // A grouped action is a child of its group, and the group a child of actionParent, so the
    // actions are deleted with actionParent either way.
    EnAction *action = new EnAction(text,
                                    openGroup ? static_cast<QObject *>(openGroup.data())
                                              : builder.actionParent,
                                    viewMask,
                                    stateMask);
    // Members must be checkable for the exclusive group to keep a single one ticked.
    if (openGroup) {
        action->setCheckable(true);
        openGroup->addAction(action);
    }
    // Null for a Submenu row, whose action opens its menu and does nothing else.
    if (slot)
        QObject::connect(action, SIGNAL(triggered()), builder.receiver, slot);
    // An action for any view and any state has nothing to follow, so each signal is connected only
    // for a narrower mask. Under a window that is not a MainWindow, neither is connected.
    if (MainWindow *window = qobject_cast<MainWindow *>(builder.window)) {
        if (viewMask != ViewId::AnyView)
            QObject::connect(window, &MainWindow::viewChanged, action, &EnAction::viewChanged);
        if (stateMask != StateId::AnyState)
            QObject::connect(window, &MainWindow::stateChanged, action, &EnAction::stateChanged);
    }
    setupAction(builder, action, text, iconName, shortcut, separatorAfter);
    return action;
}

// The part shared by catalogue actions and the undo stack's own: shortcut, icon, tool tip, place
// in the menu and entry in the table. The builder must have a current menu by now.
void setupAction(MenuBuilder &builder,
                 QAction *action,
                 const QString &name,
                 const QString &iconName,
                 const QKeySequence &shortcut,
                 bool separatorAfter)
{
    action->setShortcut(shortcut);
    if (!iconName.isEmpty()) {
        // A missing file gives an empty icon.
        const QString file = imagePrefix() + iconName;
        QString twin = file;
        // Derives the name of the second picture: ":/images/open.png" gives ":/images/open24.png".
        // Only the first file is tested for existence below; the icon engine gets both names.
        twin.replace(QLatin1String(".png"), QLatin1String("24.png"), Qt::CaseSensitive);
        // The QIcon takes ownership of the engine, so it is not deleted here.
        if (QFileInfo::exists(file))
            action->setIcon(
                    QIcon(new TwinIconEngine(file, twin, TwinIconEngine::artworkFor(file))));
        // With no tip set, QAction::toolTip() is made from the text without its mnemonic, so
        // "&Open" on Ctrl+O becomes "Open (Ctrl+O)". Actions without an icon name keep the plain
        // tip.
        if (!shortcut.isEmpty())
            action->setToolTip(
                    QStringLiteral("%1 (%2)").arg(action->toolTip(),
                                                  shortcut.toString(QKeySequence::NativeText)));
    }
    // The window holds the action as well as the menu, so its shortcut does not depend on the
    // menu, for example while the menu bar is hidden.
    builder.window->addAction(action);
    builder.menu->addAction(action);
    if (separatorAfter)
        builder.menu->addSeparator();
    // Done for every action that passes here, and a repeated name takes over the entry. Two
    // commands therefore need different translated texts if both are to be found by name.
    actionTable().insert(name, action);
}

// A command that starts ticked. setCheckable must come before setChecked, and since setChecked
// does not emit triggered(), the slot is not run by this first tick.
QAction *addToggleAction(MenuBuilder &builder, const QString &text, const char *slot)
{
    QAction *action = addAction(builder,
                                text,
                                QString(),
                                QKeySequence(),
                                slot,
                                ViewId::AnyView,
                                StateId::AnyState,
                                false,
                                false);
    action->setCheckable(true);
    action->setChecked(true);
    return action;
}

// Expects the translated text with its ampersand, as in tr("&Open"). An unknown name and an action
// that has since been destroyed both give null, so callers must test the result.
QAction *actionByName(const QString &name)
{
    return actionTable().value(name).data();
}

QStringList actionNames()
{
    QStringList names;
    for (auto it = actionTable().cbegin(); it != actionTable().cend(); ++it) {
        // Entries whose action has been destroyed stay in the table and are left out here.
        if (it.value())
            names.append(it.key());
    }
    // A QHash has no fixed order, so the names are sorted to give the same list each time.
    names.sort();
    return names;
}

// Any kind other than browserMenuKind means the image menu. Null until addActionsByName has made
// the menu, and again after its parent has been destroyed.
QMenu *contextMenu(int menuKind)
{
    return menuKind == browserMenuKind ? browserContextMenu.data() : imageContextMenu.data();
}

// Fills either a tool bar or a context menu. With a tool bar, menuKind and menuParent are ignored;
// without one, they choose the menu and its owner.
void addActionsByName(const QStringList &names,
                      int menuKind,
                      QWidget *menuParent,
                      QToolBar *toolBar)
{
    QMenu *menu = nullptr;
    if (!toolBar) {
        // A reference, so that assigning the new menu below fills the file's own pointer and later
        // calls and contextMenu find it.
        QPointer<QMenu> &target
                = menuKind == browserMenuKind ? browserContextMenu : imageContextMenu;
        // A menu that is still alive is reused, and the names of a further call are appended to
        // it.
        if (!target) {
            target = new QMenu(menuParent);
            target->setObjectName(menuKind == browserMenuKind ? QStringLiteral("browserContextMenu")
                                                              : QStringLiteral("imageContextMenu"));
        }
        menu = target;
    }
    for (const QString &name : names) {
        // The empty strings kept by names() become separators here. A name with no action behind
        // it adds nothing and raises no error, so a literal that differs from its catalogue row
        // shows up only as a missing entry.
        if (name.isEmpty()) {
            if (toolBar)
                toolBar->addSeparator();
            else
                menu->addSeparator();
        } else if (QAction *action = actionByName(name)) {
            // The very same QAction is shared with the main menu, so its enabled state, tick and
            // shortcut are the same in every place it appears.
            if (toolBar)
                toolBar->addAction(action);
            else
                menu->addAction(action);
        }
    }
}

// Does nothing while the menu of that kind does not exist.
void execContextMenu(const QPoint &globalPos, int menuKind)
{
    if (QMenu *menu = contextMenu(menuKind))
        Prompts::popup(menu, globalPos);
}

// Empty strings are separators. The first two entries, "&Open" and the separator after it, are cut
// off by position in fullScreenToolBarNames, so a change at the head of this list must be matched
// there.
QStringList mainToolBarNames()
{
    return names({"&Open",
                  "",
                  "Browser View",
                  "Full Screen",
                  "Slideshow",
                  "",
                  "Zoom In",
                  "Zoom Out",
                  "Zoom to Fit",
                  "",
                  "Previous Image",
                  "Next Image",
                  "",
                  "Zoom Tool",
                  "Rotate Tool",
                  "Crop Tool",
                  "Move Tool"});
}

QStringList fullScreenToolBarNames()
{
    // Skips "&Open" and its separator, so the list starts with "Browser View" and the rest follows
    // the main tool bar.
    return mainToolBarNames().mid(2);
}

// The one place that fixes the order of the build: menus, then the lists that look actions up by
// name, then the Help menu, the fixed keys and the stored keys. The undo stack must exist, as the
// Edit menu asks it for its actions; the tool bar may be null.
void buildCatalogue(MenuBuilder &builder, QUndoStack *undoStack, QToolBar *toolBar)
{
    // Group rows flip the state, so the build has to start with no group open. With one left over,
    // Filename would close it instead of opening its own, and the orders would not exclude each
    // other.
    openGroup = nullptr;
    // The key map is built afresh along with the actions, so entries from an earlier build do not
    // remain.
    KeyBindings::instance().building().clear();
    keyedActions().clear();
    // The order here is the order in the menu bar; Help follows at the end.
    for (const Menu *menu : {&fileMenu(), &editMenu(), &viewMenu(), &imageMenu(), &toolsMenu()})
        buildMenu(builder, *menu, undoStack);

    // The texts repeat those of the catalogue rows, so renaming a row means changing it here, in
    // the image list below and in mainToolBarNames as well.
    addActionsByName(names({"Full Screen",
                            "Image View",
                            "Open Selected Item",
                            "",
                            "Delete",
                            "",
                            "Rename...",
                            "",
                            "Copy Path",
                            "",
                            "Copy to Folder...",
                            "Move to Folder...",
                            "",
                            "Open With",
                            "Show in File Manager",
                            "Set as Wallpaper"}),
                     browserMenuKind,
                     builder.window,
                     nullptr);
    addActionsByName(names({"Full Screen",
                            "Browser View",
                            "",
                            "First Image",
                            "Last Image",
                            "",
                            "Zoom to Fit",
                            "Actual Size",
                            "",
                            "Rotate Left",
                            "Rotate Right",
                            "",
                            "Flip Horizontal",
                            "Flip Vertical",
                            "",
                            "Zoom Tool",
                            "Rotate Tool",
                            "Crop Tool",
                            "Move Tool",
                            "",
                            "Remove Rotation",
                            "Remove Cropping",
                            "",
                            "Reset to Original",
                            "",
                            "Picture Info",
                            "Metadata Panel",
                            "",
                            "Copy Picture",
                            "Copy Path",
                            "",
                            "Copy to Folder...",
                            "Move to Folder...",
                            "",
                            "Open With",
                            "Show in File Manager",
                            "Set as Wallpaper"}),
                     imageMenuKind,
                     builder.window,
                     nullptr);
    // The kind and the parent are placeholders, since a tool bar makes addActionsByName ignore
    // them.
    if (toolBar)
        addActionsByName(mainToolBarNames(), 0, nullptr, toolBar);

    buildMenu(builder, helpMenu(), undoStack);
    registerFixedKeys();
    // Comes last, when every command and every fixed key already has its entry in the map.
    KeyBindings::instance().building().readStored();
}

// Puts the keys of the current map on the living actions. It changes shortcuts and tool tips only,
// so it can be called again whenever the map changes, without rebuilding any menu.
void applyKeys()
{
    const KeyMap &map = KeyBindings::instance().map();
    for (auto it = keyedActions().cbegin(); it != keyedActions().cend(); ++it) {
        QAction *action = it.value();
        // The pointer is null once the action has been destroyed with its window.
        if (!action)
            continue;
        const QList<QKeySequence> keys = map.keys(it.key());
        // Replaces all earlier keys. An empty list leaves the action without a shortcut, though it
        // can still be chosen from the menu.
        action->setShortcuts(keys);
        // Actions with an icon name their first key in the tool tip.
        if (!action->icon().isNull()) {
            // Starts from the action's text, because the tool tip may already name an earlier key.
            // With its keys taken away, the tip shrinks to the bare text; with several, it names
            // the first, such as "Full Screen (F)".
            const QString text = withoutMnemonic(action->text());
            action->setToolTip(
                    keys.isEmpty()
                            ? text
                            : QStringLiteral("%1 (%2)").arg(text,
                                                            keys.first().toString(
                                                                    QKeySequence::NativeText)));
        }
    }
}

// Makes the keys that have no menu row and cannot be changed by the user. The shortcuts are
// children of the window and go with it. Calling this twice for one window would make each key
// ambiguous, and Qt does not emit activated() for an ambiguous key.
void buildExtraShortcuts(QMainWindow *window, QObject *receiver)
{
    // This constructor connects the slot on the parent, so swapToolF() and swapToolB() must be
    // slots of the window, whereas the context-menu and menu-bar keys below are connected to the
    // receiver.
    new QShortcut(QKeySequence(Qt::Key_Tab),
                  window,
                  SLOT(swapToolF()),
                  nullptr,
                  Qt::WindowShortcut);
    new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_Tab),
                  window,
                  SLOT(swapToolB()),
                  nullptr,
                  Qt::WindowShortcut);
    MainWindow *mainWindow = qobject_cast<MainWindow *>(window);
    // Qt reports the main Return key and the keypad's Enter as different codes, so each gets its
    // own shortcut.
    for (const int code : {int(Qt::Key_Return), int(Qt::Key_Enter)}) {
        // Bound to the Image view, because in the Browser view the same two keys belong to Open
        // Selected Item. The viewChanged connection below is what tells the shortcut which view is
        // showing.
        EnShortcut *shortcut = new EnShortcut(QKeySequence(code),
                                              window,
                                              SLOT(showSyncedThumb()),
                                              ViewId::Image);
        if (mainWindow)
            QObject::connect(mainWindow,
                             &MainWindow::viewChanged,
                             shortcut,
                             &EnShortcut::viewChanged);
    }
    // The keyboard's context-menu key and Shift+F10 open the current view's
    // context menu, as a right click does.
    for (const int code : {int(Qt::Key_Menu), int(Qt::SHIFT | Qt::Key_F10)}) {
        // The codes are converted to int in the list because a plain key is an enum value and one
        // with a modifier is not, and the loop needs a single type.
        QShortcut *shortcut = new QShortcut(QKeySequence(code), window);
        QObject::connect(shortcut, SIGNAL(activated()), receiver, SLOT(openContextMenu()));
    }
    // F10 enters the menu bar, as in the desktop's other programs.
    QShortcut *menuBarKey = new QShortcut(QKeySequence(Qt::Key_F10), window);
    QObject::connect(menuBarKey, SIGNAL(activated()), receiver, SLOT(enterMenuBar()));
}

} // namespace ActionFactory
