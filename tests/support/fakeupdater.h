#pragma once

#include "update/autoupdater.h"

#include <QStringList>

// An update checker that only records what it was asked, in one log shared
// by every instance ("checkIfDue", "checkForUpdates quick=1 beta=0").
class FakeUpdater : public AutoUpdater
{
public:
    FakeUpdater() { ++made; }
    ~FakeUpdater() override { ++destroyed; }

    void checkIfDue() override { calls.append(QStringLiteral("checkIfDue")); }
    void checkForUpdates(bool quickCheck, bool betaServer) override
    {
        calls.append(QStringLiteral("checkForUpdates quick=%1 beta=%2")
                             .arg(int(quickCheck))
                             .arg(int(betaServer)));
    }
    bool available() const override { return present; }

    // Makes the program create fake updaters; clears the log and counts.
    static void install()
    {
        reset();
        AutoUpdater::setMaker([] { return new FakeUpdater; });
    }
    static void reset()
    {
        calls.clear();
        made = 0;
        destroyed = 0;
        present = true;
    }

    static inline QStringList calls;
    static inline int made = 0;
    static inline int destroyed = 0;
    static inline bool present = true; // what available() answers
};
