#include "sessionbuswarmup.h"

#ifdef VARNEL_HAVE_DBUS
#include <QDBusConnection>
#endif
#include <QGuiApplication>

SessionBusWarmUp::SessionBusWarmUp()
{
#ifdef VARNEL_HAVE_DBUS
    // Only where the platform asks the bus itself (X11, Wayland); the
    // offscreen and minimal platforms of the tests never do.
    const QString platform = QGuiApplication::platformName();
    if (platform != QLatin1String("xcb") && !platform.startsWith(QLatin1String("wayland")))
        return;
    // QtDBus makes and keeps the connection on its own thread; any thread
    // may ask for it, and later callers get the same one.
    connector = std::thread([] { QDBusConnection::sessionBus(); });
#endif
}

SessionBusWarmUp::~SessionBusWarmUp()
{
    if (connector.joinable())
        connector.join();
}
