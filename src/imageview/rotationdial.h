#pragma once

#include <QPointF>
#include <QSize>

// Angle tracking for the Rotate tool. The angle a drag step sweeps is
// measured about the drag origin (the picture's centre on screen); the dial
// value, in tenths of a degree from the bottom of the view clockwise, only
// decides which way the pointer went.
class RotationDial
{
public:
    void begin(const QSize &area, const QPointF &origin, const QPointF &point);
    // Degrees swept since the last step, positive clockwise on the screen.
    double step(const QPointF &point);

    // Dial value of a view point: 0 straight below the area's centre,
    // increasing clockwise, in [minimum, maximum].
    int valueAt(const QPointF &point) const;
    int wrap(int value) const;
    // Euclidean distance, but 1 for coincident points so that it can divide.
    static double distance(const QPointF &p, const QPointF &q);

    int turnDirection() const { return direction; }

private:
    QPointF origin;
    QPointF previous;
    QPointF current;
    int width = -1;
    int height = -1;
    int direction = 1;
    int previousValue = 0;
    int value = 0;
    int minimum = 0;
    int maximum = 3599;
};
