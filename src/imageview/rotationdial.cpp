#include "rotationdial.h"

#include <QtMath>

namespace {
// Degrees per radian as the tool has always used it.
constexpr double degreesPerRadian = 57.2958;
// A jump of the dial value by more than this (tenths of a degree) is a pass
// through the 0 point, not a turn the other way.
constexpr int wrapJump = 2700;
} // namespace

void RotationDial::begin(const QPointF &originPoint, const QPointF &point)
{
    origin = originPoint;
    current = point;
    previous = current;
    value = previousValue = valueAt(point);
}

int RotationDial::valueAt(const QPointF &point) const
{
    const double y = origin.y() - point.y();
    const double x = point.x() - origin.x();
    double angle = (x == 0 && y == 0) ? 0.0 : qAtan2(y, x);
    if (angle < -M_PI / 2)
        angle += 2 * M_PI;
    const double v = minimum + 0.5 + (1.5 * M_PI - angle) * (maximum - minimum) / (2 * M_PI);
    return wrap(int(v));
}

int RotationDial::wrap(int v) const
{
    if (v >= minimum && v <= maximum)
        return v;
    const int r = (v - minimum) % (maximum - minimum);
    return r < 0 ? r + maximum : r + minimum;
}

double RotationDial::distance(const QPointF &p, const QPointF &q)
{
    const double dx = p.x() - q.x();
    const double dy = p.y() - q.y();
    const double squared = dx * dx + dy * dy;
    return squared > 0 ? qSqrt(squared) : 1.0;
}

double RotationDial::step(const QPointF &point)
{
    previous = current;
    current = point;
    previousValue = value;
    value = valueAt(current);

    const double da = distance(previous, origin);
    const double db = distance(current, origin);
    const double dc = distance(current, previous);
    const double cosine = qBound(-1.0, (da * da + db * db - dc * dc) / (2 * da * db), 1.0);
    const double angle = qAcos(cosine);

    const int d = value - previousValue;
    if (d > wrapJump || (d >= -(wrapJump - 1) && d < 0))
        direction = -1;
    else if ((d > 0 && d <= wrapJump) || d < -(wrapJump - 1))
        direction = 1;
    return angle * direction * degreesPerRadian;
}
