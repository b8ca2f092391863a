#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariantList>

class QUrl;

// Everything the desktop commands (Open With, Show in File Manager, Set as
// Wallpaper) ask of the world outside the program: programs started on
// their own or run to their end, always with an argument list and never
// through a shell; calls on the session bus; URLs handed to the desktop.
// One process-wide instance; tests put a recorder in its place, so no test
// ever changes the user's desktop.
class DesktopRunner
{
public:
    virtual ~DesktopRunner() = default;

    // Starts program (a path) on its own; false when it could not start.
    virtual bool startDetached(const QString &program, const QStringList &arguments) = 0;
    // Runs program to its end (a few seconds at most). True when it ended
    // with 0; output gets its standard output, error why it failed (its
    // error output or that it did not start).
    virtual bool run(const QString &program,
                     const QStringList &arguments,
                     QByteArray *output,
                     QString *error)
            = 0;
    // Whether the session bus has the service.
    virtual bool hasService(const QString &service) = 0;
    // Calls method on the session bus and waits for its answer; false with
    // error when there is none or it is an error.
    virtual bool call(const QString &service,
                      const QString &path,
                      const QString &interface,
                      const QString &method,
                      const QVariantList &arguments,
                      QString *error)
            = 0;
    virtual bool openUrl(const QUrl &url) = 0;
    // The program called name on PATH, "" when there is none.
    virtual QString findProgram(const QString &name) = 0;

    static DesktopRunner &instance();
    // Tests: the runner to use from now on (not owned); null: the system's.
    static void setInstance(DesktopRunner *runner);
};
