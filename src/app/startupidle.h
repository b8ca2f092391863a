#pragma once

#include <functional>

// Work that the first picture on screen does not need: while the program
// starts (from main until the start-up step has opened its picture), it is
// held, and run from the event loop once that picture's first paint is
// queued; at any other time it runs at once. Settings writes are the kind:
// the picture must not wait for them, and the session loses nothing, since
// closing the window writes them again. GUI thread only.
namespace StartupIdle {

// The start-up step begins and ends (MainWindow::mainWindowOpened).
void begin();
void end();
bool isStartingUp();
// Runs work now, or when start-up has ended.
void run(std::function<void()> work);

} // namespace StartupIdle
