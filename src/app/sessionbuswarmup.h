#pragma once

#include <thread>

// Connects to the desktop's session bus on a thread of its own while the
// window is built. The platform theme (asking whether the desktop shows
// menus in a global menu bar) and the accessibility bridge (asking for
// assistive technology) both connect to that bus on the GUI thread before
// the first frame; where no bus address is set, the connection even starts
// a helper program to look for one. Made here beforehand, the connection is
// shared with them, and what they ask stays as it was. After the
// application object; the destructor waits for the thread.
class SessionBusWarmUp
{
public:
    SessionBusWarmUp();
    ~SessionBusWarmUp();
    SessionBusWarmUp(const SessionBusWarmUp &) = delete;
    SessionBusWarmUp &operator=(const SessionBusWarmUp &) = delete;

private:
    std::thread connector;
};
