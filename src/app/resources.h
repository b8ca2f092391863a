#pragma once

// Registers the program's embedded resources (icons, cursors, help page),
// which live in the core library. Call once, after the application object.
void initResources();

class QIcon;
class QPixmap;
class QString;

// The program's own icon at every size it is drawn in (title bars, task
// bars, the window switcher; on X11 the window carries them all).
QIcon applicationIcon();

// A PNG file of the program's or Qt's own resources, read as PNG and nothing
// else. A reader left to find the format asks every installed image plugin
// in turn, loading each with its codec libraries, which costs more than the
// first frame of the window.
QPixmap readPng(const QString &file);
