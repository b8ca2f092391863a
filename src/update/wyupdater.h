#pragma once

#include "autoupdater.h"

#include <QDate>
#include <QObject>
#include <QString>

#include <functional>

class DetachedProgram;

// The update checker of the program: it decides when a check is due and then
// runs the external updater program found beside the executable, which does
// the checking, downloading and installing with its own windows. One updater
// runs at a time; it is never ended by the viewer, not even when the viewer
// exits in the middle of an installation. MainActions owns it.
class WyUpdater : public QObject, public AutoUpdater
{
    Q_OBJECT

public:
    explicit WyUpdater(QObject *parent = nullptr);
    ~WyUpdater() override;

    void checkIfDue() override;
    void checkForUpdates(bool quickCheck, bool betaServer) override;
    bool available() const override;

    // An updater started by this checker is still running.
    bool isRunning() const { return process != nullptr; }

    // "wyUpdate.exe" on Windows, "wyUpdate" elsewhere.
    static QString programName();
    // The program beside the executable, or else in the folder "includes" two
    // folders above it; "" when neither is a regular, executable file. PATH
    // is never searched. The path returned has its links resolved.
    static QString findProgram();
    // The argument that sends the updater to the beta server.
    static QString betaServerArgument();

    // Where the executable lies and what day it is; tests point them at a
    // folder with a script of their own and at fixed dates.
    static inline std::function<QString()> applicationDir;
    static inline std::function<QDate()> today;
    static void resetSeams();

private slots:
    void processFinished();

private:
    void runUpdater();

    DetachedProgram *process = nullptr; // the updater of the current check; null when idle
    bool quickCheck = false;            // pass "/quickcheck"
    bool betaServer = false;            // pass the beta server option
};
