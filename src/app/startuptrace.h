#pragma once

// Marks along the way from main() to the first picture on screen, printed to
// standard error when VARNEL_STARTUP_TRACE is set (one line each: the mark and
// the monotonic clock in milliseconds, which an outside watcher that noted the
// clock when it started the process can set against its own figures). With
// the variable unset a mark costs one test of a flag. GUI thread only.
namespace StartupTrace {

bool enabled();
void mark(const char *what);
// Also marks the first expose of a window and the first paint of each kind
// of widget, until the start-up has settled.
void watchEvents();

} // namespace StartupTrace
