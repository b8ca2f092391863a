/*
 * Prints clock-stamped marks to standard error while tracing is switched on. Callers set marks by
 * hand through mark(), and watchEvents() puts a filter on the application object that sets more
 * from the events passing through it. Both test the same cached switch.
 */
#include "startuptrace.h"

#include <QCoreApplication>
#include <QEvent>
#include <QSet>
#include <QString>
#include <QWidget>
#include <QWindow>

#include <cstdio>
#include <ctime>

namespace {

bool isOn()
{
    // Read once, at the first call: changing the variable later has no effect, and a variable set
    // to an empty value counts as unset.
    static const bool on = !qEnvironmentVariableIsEmpty("VARNEL_STARTUP_TRACE");
    return on;
}

double monotonicMs()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

class FirstEvents : public QObject
{
protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Expose && watched->isWindowType()) {
            if (!exposed) {
                exposed = true;
                StartupTrace::mark("first expose");
            }
        } else if (event->type() == QEvent::Paint && watched->isWidgetType()) {
            const QWidget *widget = static_cast<QWidget *>(watched);
            // Keyed by parent and own class, so buttons in a tool bar are marked once, as
            // QToolBar/QToolButton; a widget without a parent gives its own class twice.
            const QWidget *owner = widget->parentWidget() ? widget->parentWidget() : widget;
            const QByteArray kind = QByteArray(owner->metaObject()->className()) + '/'
                                    + widget->metaObject()->className();
            if (!painted.contains(kind)) {
                painted.insert(kind);
                StartupTrace::mark(QByteArray("first paint " + kind).constData());
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool exposed = false;
    QSet<QByteArray> painted;
};

} // namespace

namespace StartupTrace {

bool enabled()
{
    return isOn();
}

void mark(const char *what)
{
    if (!isOn())
        return;
    std::fprintf(stderr, "varnel-trace %.3f %s\n", monotonicMs(), what);
}

void watchEvents()
{
    if (!isOn() || !QCoreApplication::instance())
        return;
    QCoreApplication::instance()->installEventFilter(new FirstEvents);
}

} // namespace StartupTrace
