#pragma once

#include <QString>
#include <QTemporaryDir>

// A private home for one test process: HOME and the XDG folders point into a
// temporary folder made before the application object exists, so settings,
// the picture database, the trash and config files never touch the real
// user's. reset() empties it between test functions.
class TestHome
{
public:
    TestHome();
    ~TestHome();

    static TestHome *instance() { return self; }
    QString path() const { return dir.path(); }
    QString dataHome() const;   // XDG_DATA_HOME
    QString configHome() const; // XDG_CONFIG_HOME
    QString cacheHome() const;  // XDG_CACHE_HOME (the shared thumbnail cache lives there)

    // Application names, resources, non-native dialogs and the prompt log;
    // call right after the application object is constructed.
    static void prepareApplication();
    // Back to an empty home: listings released, the picture store closed and
    // forgotten, settings cleared, data and config folders emptied, prompt log
    // cleared, the preference values, tools and window mode as at start, and
    // no update checker maker, the platform's association store.
    static void reset();

    // How long the window waits for a folder's listing in the tests, in ms.
    static constexpr int listingPatience = 30000;

private:
    QTemporaryDir dir;
    static inline TestHome *self = nullptr;
};
