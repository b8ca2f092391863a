#pragma once

#include <functional>

// The update checker as the commands and the preferences see it. The program
// makes one after its window has opened (MainActions::startUpdater), owns it
// through this interface and deletes it with the command catalogue.
class AutoUpdater
{
public:
    virtual ~AutoUpdater() = default;

    // The check at start-up; runs only when the update interval has passed.
    virtual void checkIfDue() = 0;
    // Records today as the last check and runs the external updater, with a
    // quick check and/or against the beta server.
    virtual void checkForUpdates(bool quickCheck, bool betaServer) = 0;
    // Whether an updater program is there to run, looked up at each call (it
    // may be installed while the viewer runs). Where there is none, as on most
    // Linux systems, whose package manager updates the viewer, checks do
    // nothing and the preferences say where updates come from.
    virtual bool available() const = 0;

    // Makes the program's update checker, or null while no maker is
    // installed (main() installs the real one; tests install a recording
    // fake or a real checker pointed at a script).
    using Maker = std::function<AutoUpdater *()>;
    static AutoUpdater *create();
    static void setMaker(Maker maker);
};
