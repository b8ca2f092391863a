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
    // Whether there is an updater program to run. Where there is none (no
    // checker was made, or it found no program), the program is updated by
    // the system's package manager and the preferences say so.
    virtual bool isAvailable() const { return true; }

    // Makes the program's update checker, or null while no maker is
    // installed (tests install one that records the calls).
    using Maker = std::function<AutoUpdater *()>;
    static AutoUpdater *create();
    static void setMaker(Maker maker);
};
