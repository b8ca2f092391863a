#pragma once

#include <QPointF>

// Angle tracking for the Rotate tool. The angle a drag step sweeps and the
// dial value that decides which way the pointer went are both measured about
// the drag origin (the picture's centre on screen), so a clockwise sweep
// turns clockwise wherever the picture is scrolled to.
class RotationDial
{
public:
    void begin(const QPointF &origin, const QPointF &point);
    // Degrees swept since the last step, positive clockwise on the screen.
    double step(const QPointF &point);

    // Dial value of a view point: 0 straight below the origin, increasing
    // clockwise, in [minimum, maximum] (tenths of a degree).
    int valueAt(const QPointF &point) const;
    int wrap(int value) const;
    // Euclidean distance, but 1 for coincident points so that it can divide.
    static double distance(const QPointF &p, const QPointF &q);

    int turnDirection() const { return direction; }

private:
    QPointF origin;
    QPointF previous;
    QPointF current;
    int direction = 1;
    int previousValue = 0;
    int value = 0;
    int minimum = 0;
    int maximum = 3599;
};
