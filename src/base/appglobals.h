#pragma once

#include <QStringList>

class MainWindow;
class MainActions;
class QUndoStack;

// The few process-wide pointers the shell publishes. None of them owns what it
// points at; the main window's object tree does.
namespace AppGlobals {

// Set by the MainActions constructor from its parent; valid until the window dies.
inline MainWindow *mainWindow = nullptr;
// Set by the MainWindow constructor; the image scene ticks tool actions through it.
inline MainActions *mainActions = nullptr;
// Points at MainWindow::nameFilters; folder listings are empty while it is null.
inline const QStringList *nameFilters = nullptr;
// Points at the undo stack inside MainActions; view edits are pushed onto it.
inline QUndoStack *undoStack = nullptr;

} // namespace AppGlobals
