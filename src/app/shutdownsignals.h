#pragma once

#include <QObject>

// Ends the program in order when the session ends it. The signals of a
// logout or shutdown (SIGTERM), of Ctrl+C (SIGINT) and of a closed terminal
// (SIGHUP) reach the event loop through a self-pipe and a socket notifier and
// close the windows as the user would, so the main window saves its settings
// and commits every remembered view before the process exits. The session
// manager's commit-data request commits the views at once. Installed once by
// the entry point, after the application object; owned by the application.
class ShutdownSignals : public QObject
{
    Q_OBJECT

public:
    static void install();
    // Records the view on show and writes every pending remembered view.
    static void commitNow();

private slots:
    void signalled();

private:
    explicit ShutdownSignals(QObject *parent);

    bool quitting = false;
};
