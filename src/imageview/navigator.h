#pragma once

#include <QPixmap>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QTransform>

class PicView;
class QPainter;

// The navigator of the image view: a small overview of the whole picture as
// shown (turned, flipped, cropped) with the part the view shows marked, in a
// corner of the viewport while the picture is larger than the view. It
// never covers the crop handles: it takes the first corner (bottom-right,
// top-right, top-left, bottom-left) clear of them, or none. Owned by the
// view, which decides when it shows and hands it the mouse while it is
// dragged. All rectangles and points here are in viewport pixels unless
// named scene points. The overview is made only when first painted for a
// picture and view of another shape, so that it costs nothing while hidden.
class Navigator
{
public:
    static constexpr int maxSide = 160; // view pixels
    static constexpr int margin = 10;   // from the viewport's edges
    // How long it stays after the view last moved, ms.
    static constexpr int hideDelayMs = 1500;

    explicit Navigator(PicView *view);

    // The picture runs past the view on some side.
    bool isNeeded() const;
    // Where the overview goes, or an empty rectangle where no corner is free.
    QRect frame() const;
    // The part of the picture the view shows, within frame().
    QRectF marked() const;
    // The scene point the overview shows at a viewport position.
    QPointF scenePointAt(const QPointF &pos) const;
    void paint(QPainter *painter);
    // Drops the overview (another picture is shown).
    void clear() { overview = QPixmap(); }
    bool hasOverview() const { return !overview.isNull(); }

private:
    // From scene units to the overview's pixels at frame's origin: the
    // view's flips, then the scale that fits the scene rectangle.
    QTransform sceneToOverview(const QRect &at) const;
    QSize overviewSize() const;
    void makeOverview(const QSize &size);

    PicView *view;
    QPixmap overview;
    // What the overview was made from.
    qint64 madeFrom = 0;
    QTransform madeWith;
    QRectF madeFor;
    QSize madeSize;
    int madeBackdrop = 0;
};
