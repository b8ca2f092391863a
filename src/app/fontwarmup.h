#pragma once

#include <thread>

// Reads the fonts' configuration (fontconfig's files and caches, a few
// milliseconds) on a thread of its own while the program starts, so that the
// first text the window lays out (the status and menu bars) finds it loaded
// instead of reading it on the GUI thread. Qt's font database then takes
// the configuration already made. The thread is joined when the object goes;
// without fontconfig nothing happens.
class FontWarmUp
{
public:
    FontWarmUp();
    ~FontWarmUp();
    FontWarmUp(const FontWarmUp &) = delete;
    FontWarmUp &operator=(const FontWarmUp &) = delete;

private:
    std::thread reader;
};
