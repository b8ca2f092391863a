#pragma once

#include <QKeySequence>
#include <QString>
#include <QStringList>

class EnAction;
class QAction;
class QMainWindow;
class QMenu;
class QObject;
class QPoint;
class QToolBar;
class QUndoStack;
class QWidget;

// What the menu-building functions work on while one menu is filled.
struct MenuBuilder
{
    // Every action is also added to the window, so that its shortcut works
    // while menus and tool bars are hidden.
    QMainWindow *window;
    QObject *actionParent; // parent of actions outside an exclusive group
    QObject *receiver;     // whose slots the actions trigger
    QMenu *menu;           // receives the next actions
};

// The command vocabulary of the main window: the factory that makes each
// action from its whole description, the process-wide table of actions by
// name, the two context menus, and the catalogue itself (every menu, the
// main tool bar, the context menus and the extra shortcuts), built once by
// MainActions::setup. Actions, menus and groups belong to the main window's
// object tree; the table's pointers go null with it.
namespace ActionFactory {

// Kinds of execContextMenu().
constexpr int imageMenuKind = 1;
constexpr int browserMenuKind = 2;

// Icons are ":/images" + icon name, e.g. "/open.png"; each has a "24.png" twin.
QString imagePrefix();

QMenu *beginMenu(MenuBuilder &builder, const QString &title);
// Makes menu the builder's menu; returns the one it was.
QMenu *swapMenu(MenuBuilder &builder, QMenu *menu);
// Makes an EnAction, connects it to slot (a SLOT) of the receiver and to the
// window's view and state signals its masks depend on, sets it up and enters
// it in the table under text. groupToggle opens an exclusive group that the
// following actions join, or closes the open one (this action then joins none).
EnAction *addAction(MenuBuilder &builder,
                    const QString &text,
                    const QString &iconName,
                    const QKeySequence &shortcut,
                    const char *slot,
                    int viewMask,
                    int stateMask,
                    bool separatorAfter,
                    bool groupToggle);
// Shortcut, icon with its 24-pixel twin, tool tip with the shortcut, the
// action added to the window and the builder's menu (with a separator after
// it when asked), and its entry in the table under name.
void setupAction(MenuBuilder &builder,
                 QAction *action,
                 const QString &name,
                 const QString &iconName,
                 const QKeySequence &shortcut,
                 bool separatorAfter);
// A checked, checkable action of every view and state without icon or key.
QAction *addToggleAction(MenuBuilder &builder, const QString &text, const char *slot);

QAction *actionByName(const QString &name);
// Every name in the table.
QStringList actionNames();
// Fills toolBar, or else the context menu of menuKind (made with menuParent
// when it does not exist yet), with the actions named; "" is a separator and
// a name not in the table adds nothing.
void addActionsByName(const QStringList &names,
                      int menuKind,
                      QWidget *menuParent,
                      QToolBar *toolBar);
QMenu *contextMenu(int menuKind);
// Pops up the browser's context menu for kind 2, else the image view's.
void execContextMenu(const QPoint &globalPos, int menuKind);

// The names on the main tool bar and, without "&Open" and the separator
// after it, on the full-screen tool bar.
QStringList mainToolBarNames();
QStringList fullScreenToolBarNames();

// File, Edit, View (with Sort Order), Image and Tools menus, the context
// menus and the tool bar's contents, then the Help menu. The builder's
// receiver gets the commands; Undo and Redo come from undoStack. Every
// command enters KeyBindings with its keys, the window's own keys as fixed
// rows, and the keys the user stored are read (applyKeys binds them).
void buildCatalogue(MenuBuilder &builder, QUndoStack *undoStack, QToolBar *toolBar);
// Gives every action of the catalogue the keys KeyBindings holds for it now
// (the defaults, or the user's), with the first key in the tool tip of the
// actions that have an icon.
void applyKeys();
// The shortcuts that no menu item carries: tool swapping, Return and Enter
// in the image view, and the context-menu key. window: the MainWindow;
// receiver: MainActions.
void buildExtraShortcuts(QMainWindow *window, QObject *receiver);

} // namespace ActionFactory
