#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

// What shows through the transparent parts of a picture, in the Image View
// and in the thumbnails: the view's own background (nothing is painted, the
// default), a checkerboard of checkSide view pixels, or a colour of the
// user's. Process-wide values, read at start-up and when the preferences
// are applied; GUI thread only.
class Backdrop
{
public:
    enum Mode { ViewBackground = 0, Checkerboard = 1, Colour = 2 };
    static constexpr int checkSide = 8; // view pixels
    static constexpr QRgb lightCheck = 0xffcccccc;
    static constexpr QRgb darkCheck = 0xff999999;

    // Reads the two preferences.
    static void load();
    static void set(int mode, QRgb colour);
    static int mode() { return current; }
    static QColor colour() { return QColor::fromRgb(chosen); }
    // True when a picture with transparent parts gets something behind them.
    static bool isActive() { return current != ViewBackground; }

    // Paints the backdrop over rect (the painter's coordinates, under any
    // scale, turn or flip), its checks square on the screen and running
    // from the rectangle's top-left corner there, so that they move with
    // the picture. Nothing while the mode is ViewBackground.
    static void paint(QPainter *painter, const QRectF &rect);

private:
    static inline int current = ViewBackground;
    static inline QRgb chosen = 0xff808080;
};
