/*
 * Builds mouse and wheel events by hand and hands them to a viewport through the application
 * object. Presses, moves and releases share one helper that works out the global position; drags
 * and double clicks are sequences of them. Delivery is synchronous, so the handlers have run when
 * a call returns and the events can live on the stack.
 */
#include "input.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWidget>
#include <QtTest/qtestspontaneevent.h>

namespace Input {

namespace {
// Spontaneous events update the application's idea of the held modifiers and
// buttons, as events from the window system do.
void deliver(QWidget *receiver, QEvent *event)
{
    QSpontaneKeyEvent::setSpontaneous(event);
    qApp->notify(receiver, event);
}

void mouse(QWidget *viewport,
           QEvent::Type type,
           const QPoint &pos,
           Qt::MouseButton button,
           Qt::MouseButtons buttons,
           Qt::KeyboardModifiers modifiers)
{
    const QPointF local(pos);
    const QPointF global(viewport->mapToGlobal(pos));
    QMouseEvent event(type, local, local, global, button, buttons, modifiers);
    deliver(viewport, &event);
}
} // namespace

void press(QWidget *viewport,
           const QPoint &pos,
           Qt::MouseButton button,
           Qt::KeyboardModifiers modifiers)
{
    mouse(viewport, QEvent::MouseButtonPress, pos, button, button, modifiers);
}

void move(QWidget *viewport,
          const QPoint &pos,
          Qt::MouseButtons buttons,
          Qt::KeyboardModifiers modifiers)
{
    mouse(viewport, QEvent::MouseMove, pos, Qt::NoButton, buttons, modifiers);
}

void release(QWidget *viewport,
             const QPoint &pos,
             Qt::MouseButton button,
             Qt::KeyboardModifiers modifiers)
{
    // Qt reports the buttons held after the event, so the released one is no longer among them.
    mouse(viewport, QEvent::MouseButtonRelease, pos, button, Qt::NoButton, modifiers);
}

void drag(
        QWidget *viewport, const QPoint &from, const QPoint &to, int steps, Qt::MouseButton button)
{
    press(viewport, from, button);
    for (int i = 1; i <= steps; ++i) {
        // Multiplying first keeps the fraction until the division, which rounds: 0 to 10 in 4
        // steps gives 3, 5, 8, 10. The last move lands on the end point; with steps at 0 the loop
        // is skipped and nothing is divided.
        const QPoint at = from + (to - from) * i / steps;
        move(viewport, at, button);
    }
    release(viewport, to, button);
}

void doubleClick(QWidget *viewport, const QPoint &pos, Qt::MouseButton button)
{
    press(viewport, pos, button);
    release(viewport, pos, button);
    // The double-click event takes the place of the second press, as in Qt's own sequence.
    mouse(viewport, QEvent::MouseButtonDblClick, pos, button, button, Qt::NoModifier);
    release(viewport, pos, button);
}

void wheel(QWidget *viewport, const QPoint &pos, int angleDeltaY, Qt::KeyboardModifiers modifiers)
{
    const QPointF local(pos);
    const QPointF global(viewport->mapToGlobal(pos));
    QWheelEvent event(local,
                      global,
                      QPoint(),
                      QPoint(0, angleDeltaY),
                      Qt::NoButton,
                      modifiers,
                      Qt::NoScrollPhase,
                      false);
    deliver(viewport, &event);
}

} // namespace Input
