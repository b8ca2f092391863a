#pragma once

#include <QPoint>
#include <Qt>

class QWidget;

// Real input for views: mouse events that carry the held buttons (QTest's
// mouseMove does not), and wheel events whose modifiers the application
// sees, as it does for the user's own.
namespace Input {

void press(QWidget *viewport,
           const QPoint &pos,
           Qt::MouseButton button = Qt::LeftButton,
           Qt::KeyboardModifiers modifiers = Qt::NoModifier);
void move(QWidget *viewport,
          const QPoint &pos,
          Qt::MouseButtons buttons = Qt::NoButton,
          Qt::KeyboardModifiers modifiers = Qt::NoModifier);
void release(QWidget *viewport,
             const QPoint &pos,
             Qt::MouseButton button = Qt::LeftButton,
             Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// Press at from, `steps` moves along the line to `to` with the button held, release at to.
void drag(QWidget *viewport,
          const QPoint &from,
          const QPoint &to,
          int steps = 4,
          Qt::MouseButton button = Qt::LeftButton);
void doubleClick(QWidget *viewport, const QPoint &pos, Qt::MouseButton button = Qt::LeftButton);
// One wheel turn of angleDeltaY eighths of a degree (120 = one notch away from the user).
void wheel(QWidget *viewport,
           const QPoint &pos,
           int angleDeltaY,
           Qt::KeyboardModifiers modifiers = Qt::NoModifier);

} // namespace Input
