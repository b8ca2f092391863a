#pragma once

#include <QStringList>

// Moves files and folders to the recycle bin (the desktop's trash off
// Windows), from where the user can put them back. One implementation per
// platform: recyclebin_win.cpp through the Windows shell, recyclebin_xdg.cpp
// after the freedesktop.org trash layout.
//
// True only when every path was moved and the user did not cancel; when it
// is false nothing has moved (off Windows, the files already moved are put
// back). Nothing is ever deleted instead of moved. With "Prefs/ConfirmDelete"
// set the user is asked once for the whole list. A move that fails is told
// to the user (off Windows, where the shell shows its own message): the file
// and why, and that nothing was moved.
bool moveToRecycleBin(const QStringList &filePaths);

namespace RecycleBin {
// The one question asked before the files go: the number of items, or the
// name of the only one. True when the user agreed.
bool confirm(const QStringList &filePaths);
// The box for a file that could not go: its name and the reason in plain words.
void tellFailure(const QString &filePath, const QString &reason);
} // namespace RecycleBin
