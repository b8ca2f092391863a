#pragma once

#include <QList>
#include <QString>

class QAction;
class QMenu;
struct MenuBuilder;

// The list of recently viewed pictures, newest first, kept only in the
// settings store ("RecentFileList"), and the "Recent Files" submenu of the
// File menu that shows it. The submenu is rebuilt from the store after every
// change. Its actions live in the main window's object tree.
class RecentFiles
{
public:
    // Most entries kept after an insertion, and entry actions in the menu.
    static constexpr int limit = 12;

    // Adds the submenu to the builder's menu (the File menu) with its entry
    // actions, "Show Location" and "Clear Menu", connected to the three slots
    // of the builder's receiver, then a separator after it.
    static void buildRecentMenu(MenuBuilder &builder,
                                const char *openSlot,
                                const char *clearSlot,
                                const char *formatSlot);
    // Shows the first entries of the stored list (file names, or full paths
    // with "Show Location"); the submenu is enabled only with entries.
    static void updateRecentMenu();
    // Removes the first entry equal to path; with add, puts path at the front
    // and trims the list to the limit. Then updates the menu.
    static void addRecentFile(const QString &path, bool add);
    // toggleFormat false: empties the list ("Clear Menu"); true: switches
    // between file names and full paths ("Show Location").
    static void resetRecentFiles(bool toggleFormat);
    // A file or folder was renamed: the entry naming it, and every entry below
    // it, takes the new path. Paths are compared in the program's one
    // spelling; /p/Trip2/x.jpg is not below /p/Trip. Then updates the menu.
    static void renamePath(const QString &oldPath, const QString &newPath);
    // The paths are gone (moved to the trash): their entries leave the list.
    static void removePaths(const QStringList &paths);

    // The text of entry index (0 = newest) for path; "&" in the label is
    // doubled so that it is shown, not taken as a mnemonic.
    static QString entryText(int index, const QString &path, bool showPaths);

    // The submenu and its actions, null before the menu is built and after
    // the window is gone.
    static QMenu *menu();
    static QList<QAction *> entryActions();
    static QAction *showLocationAction();
    static QAction *clearMenuAction();
};
