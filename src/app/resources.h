#pragma once

// Registers the program's embedded resources (icons, cursors, help page),
// which live in the core library. Call once, after the application object.
void initResources();

class QIcon;

// The program's own icon at every size it is drawn in (title bars, task
// bars, the window switcher). The files are read only when a size is drawn.
QIcon applicationIcon();
