#pragma once

// The program's own accessibility interfaces, given to Qt once before the
// first window: combo boxes named by their labels, the Image View naming
// its picture and zoom, the Browser View's thumbnails as a list, and names
// for Qt's own tool-bar and menu-bar overflow buttons. Safe to call again.
namespace AccessibleFactory {
void install();
} // namespace AccessibleFactory
