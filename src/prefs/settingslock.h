#pragma once

// The settings store's lock file ("<settings file>.lock"). A process killed
// between creating the lock and writing its owner into it leaves an empty
// lock behind, and the settings library then holds every settings write of
// the next run until that lock is 30 s old: a window that freezes after a
// restart. Such an abandoned lock is removed at start-up.
namespace SettingsLock {

// Seconds an empty lock must have stood before it counts as abandoned: a
// live process writes its owner right after creating the file.
constexpr int abandonedAfterSeconds = 5;

// Removes the settings lock when it is empty and older than
// abandonedAfterSeconds; true when it removed one. A lock with an owner is
// left to the settings library, which knows whether its process lives.
bool removeAbandoned();

} // namespace SettingsLock
