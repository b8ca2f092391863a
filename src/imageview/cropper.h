#pragma once

#include <QGraphicsItem>
#include <QPointF>
#include <QRectF>

class PicScene;

// The crop rectangle of the picture on show, as an item of the image scene
// that draws it. Cropping never changes the picture: while the Crop tool is
// current the rectangle is edited over the whole picture (editing mode); once
// another tool is chosen the scene rectangle becomes the crop rectangle and
// everything visible outside it is painted black (cropped mode). Created and
// owned by the image scene. Every rectangle and point here is in scene units,
// the pixel coordinates of the turned picture.
//
// A press outside the rectangle starts a new one only once the pointer moves
// beyond the drag threshold (the view decides), so a click or a double click
// leaves the crop as it was. From the keyboard (PicView::cropStartKey) a
// rectangle starts in the middle of the view; while it is edited the view
// takes the arrows, Return and Escape before the window's commands (a
// ShortcutOverride), and the mouse or another picture ends the keyboard edit.
class Cropper : public QGraphicsItem
{
public:
    enum Mode { NoCrop = 0, Editing = 1, Cropped = 2 };

    // Edge flags of `hover`: under the pointer or being dragged.
    enum Edge { Top = 1, Bottom = 2, Left = 4, Right = 8, Inside = 15, Outside = 16 };

    explicit Cropper(PicScene *scene);

    // The turned picture's rectangle changed (a new picture, a rotation).
    void setBounds(const QRectF &rect);
    QRectF pictureBounds() const { return bounds; }
    void setMode(int newMode, QGraphicsItem *picture);
    int mode() const { return cropMode; }
    // An empty rectangle (width or height not above 0) removes the crop.
    void setCrop(const QRectF &rect, QGraphicsItem *picture);
    // The crop rectangle with the shift the picture still owes (see setBounds).
    QRectF cropRect() const;
    QPointF owedShift() const { return offset; }
    // Handles stay 8 pixels on screen at view scale s.
    void setHandleScale(double s);
    double handleSide() const { return handleSize; }

    // Editing with the mouse while the Crop tool is current, called by the
    // view with scene positions. A press outside the rectangle starts a new
    // one, a press inside moves it, a press on a handle resizes it; a
    // rectangle smaller than minimumSide on either side at the release is
    // dropped. mousePress pulls a point outside the picture to its edge and
    // returns true when it did (the view then moves the pointer there).
    void hoverMove(const QPointF &p);
    bool mousePress(QPointF &p);
    void mouseMove(const QPointF &p);
    void mouseRelease();
    // A press outside the rectangle waits for the pointer to move before it
    // starts a new one; the view decides when a move is a drag.
    bool awaitsDrag() const { return awaitingDrag; }
    // Removes the rectangle being edited.
    void reset();

    // Editing from the keyboard while the Crop tool is current. keyStart puts
    // a new rectangle of half the visible part of the picture (`visible`)
    // around `centre`; keyMove moves it by (dx, dy) and keyResize moves its
    // right and bottom edges by (dx, dy), as far as the picture allows and
    // never below minimumSide (or the whole picture when that is smaller).
    // keyFinish keeps the rectangle, as a mouse release does, or drops it.
    // Each returns false when it changed nothing. A keyboard edit runs from
    // keyStart to keyFinish, or until the mouse or a new picture takes over.
    bool keyStart(const QPointF &centre, const QRectF &visible);
    bool keyMove(double dx, double dy);
    bool keyResize(double dx, double dy);
    void keyFinish(bool keep);
    bool isKeyEditing() const { return keyEditing; }

    // Edge flags under the pointer or being dragged.
    int hoverFlags() const { return hover; }
    // The handle rectangles for the rectangle and handle size as they are now,
    // in the order of the corners (top-left, top-right, bottom-right,
    // bottom-left) and then the edges (top, right, bottom, left).
    static constexpr int handleCount = 8;
    QRectF handleRect(int index) const;

    // Smallest width and height (scene units) a rectangle keeps at the release.
    static constexpr double minimumSide = 30;

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

protected:
    void hoverLeaveEvent(QGraphicsSceneHoverEvent *event) override;

private:
    void invalidateBounds();
    // The hint on how to see the crop, shown once per settings.
    void showHintOnce();
    // The smallest side a keyboard rectangle keeps along a picture side of
    // `length` scene units.
    static double keySide(double length) { return qMin(minimumSide, length); }
    // The pointer pressed outside the rectangle moved: the new one starts.
    void startNewRectangle();
    void layoutHandles();
    QPointF clamped(const QPointF &p) const;

    PicScene *picScene;
    QRectF bounds {0, 0, 0, 0};
    QPointF anchor {0, 0}; // fixed point of a drag; exactly (0, 0) when none runs
    QPointF moving {0, 0}; // the dragged corner or edge point
    QRectF crop {0, 0, 0, 0};
    QRectF lastRect {0, 0, 0, 0};
    // Shift the picture owes while cropped: a turn under a fixed crop window
    // does not move the picture; the shift is paid when cropped mode is left.
    QPointF offset {0, 0};
    QRectF handles[8];
    double handleSize = 10.0; // scene units
    int hover = 0;            // Edge flags
    int cropMode = NoCrop;
    // A drag runs from mousePress to mouseRelease. Kept apart from `anchor`,
    // which is exactly (0, 0) for a rectangle started at the picture's
    // top-left corner (a press outside it is pulled there).
    bool dragging = false;
    // A press outside the rectangle has not moved far enough yet to give it
    // up for a new one; hoverAtPress is the hover to go back to.
    bool awaitingDrag = false;
    int hoverAtPress = 0;
    // A rectangle started from the keyboard is being edited (keyStart).
    bool keyEditing = false;
};
