#pragma once

#include "prefvalue.h"

#include <QDialog>

// The preferences window, and the preference values that live for the whole
// run: they are loaded at start-up by initPrefs and change only there and
// when the dialog applies.
class PrefDialog : public QDialog
{
    Q_OBJECT

public:
    // Loads the process-wide values; run once while the main window is built.
    static void initPrefs();

    // Tool id given to every picture shown; 0 = the most recently used.
    static int sceneDefaultTool() { return defaultToolId; }
    // Slideshow delay in milliseconds.
    static int slideIntervalMs() { return slideMs; }

    static inline PrefValue defaultTool;
    static inline PrefValue slideInterval;  // seconds
    static inline PrefValue updateInterval; // days; negative = automatic checks off

private:
    static inline int defaultToolId = 0;
    static inline int slideMs = 2000;
};
