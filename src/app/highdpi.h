#pragma once

// Scaling for screens of more than 96 dpi. Widgets are laid out in logical
// pixels and drawn at the screen's device pixel ratio (1, 1.25, 1.5, 2...),
// which is kept exact rather than rounded to a whole number; pixmaps and
// icons are asked for at device size. The picture view works in device
// pixels where it matters: Actual Size is one picture pixel per device pixel.
class HighDpi
{
public:
    // Before the application object exists: the attributes are read when it
    // is made.
    static void enable();
};
