#pragma once

#include <QString>

#include <atomic>
#include <functional>

// Runs the making of a file (a Save As, a print job) on the one writing
// thread while the GUI thread's event loop goes on: the window repaints and
// takes input meanwhile, and a progress dialog names the work once it takes
// longer than a moment. One thread for all of them, so a second save of a
// file waits for the first and the later one is the one that stays.
//
// work runs on the writing thread and must touch only what it owns or what
// nothing else touches until run() returns (plain data, QImages, a printer
// the caller keeps): no widget, pixmap or scene. run() returns work's result
// once it is over; the program's end leaves the wait early, and the work is
// still finished before run() returns.
namespace BackgroundWrite {

// Time work may take before the progress dialog shows (ms).
constexpr int progressDelayMs = 300;

int run(const std::function<int()> &work, const QString &what);

// Work made of steps that can be counted (files copied): the dialog shows
// done out of total and has a Cancel button, which sets cancelled for the
// work to notice between steps. The work counts done up.
struct Progress
{
    std::atomic<int> done {0};
    int total = 0;
    std::atomic<bool> cancelled {false};
};
int run(const std::function<int()> &work, const QString &what, Progress *progress);

// A test's seam: called with what on the writing thread before each work
// (to hold it while the test looks at the window). Set it while nothing runs.
void setHook(std::function<void(const QString &what)> hook);

} // namespace BackgroundWrite
