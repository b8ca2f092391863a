#pragma once

// Registers the program's embedded resources (icons, cursors, help page),
// which live in the core library. Call once, after the application object.
void initResources();
