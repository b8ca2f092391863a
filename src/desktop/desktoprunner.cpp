/*
 * Carries out the desktop commands' outside work with Qt: QProcess for programs, the session bus
 * where D-Bus is built in, and QDesktopServices for URLs. Callers reach it through instance(),
 * which gives the runner set by setInstance() or, failing that, the system's own. run() and call()
 * block the calling thread, with a time limit on each wait, while startDetached() does not wait
 * for the program to end.
 */
#include "desktoprunner.h"

#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#ifdef VARNEL_HAVE_DBUS
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#endif

namespace {

// How long a program run to its end may take (ms): the settings tools
// answer at once; one that hangs must not hold the window for long.
constexpr int runPatience = 5000;

class SystemRunner : public DesktopRunner
{
public:
    bool startDetached(const QString &program, const QStringList &arguments) override
    {
        return QProcess::startDetached(program, arguments);
    }

    bool run(const QString &program,
             const QStringList &arguments,
             QByteArray *output,
             QString *error) override
    {
        QProcess process;
        process.start(program, arguments);
        // Starting and finishing have a limit each, so one call can block for 5 + 5 seconds, and
        // another second after a kill.
        if (!process.waitForStarted(runPatience)) {
            *error = process.errorString();
            return false;
        }
        // A program that reads its standard input now meets the end of it instead of waiting for
        // data that never comes.
        process.closeWriteChannel();
        if (!process.waitForFinished(runPatience)) {
            process.kill();
            // Lets the killed process end before the QProcess object is destroyed.
            process.waitForFinished(1000);
            *error = QStringLiteral("%1 did not answer").arg(program);
            return false;
        }
        // Filled before the exit code is looked at, so output is handed over for a failed run as
        // well.
        if (output)
            *output = process.readAllStandardOutput();
        if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
            *error = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
            // Some programs fail without a word; the exit code then serves as the reason, so error
            // is not left empty.
            if (error->isEmpty())
                *error = QStringLiteral("%1 ended with %2").arg(program).arg(process.exitCode());
            return false;
        }
        return true;
    }

    bool hasService(const QString &service) override
    {
#ifdef VARNEL_HAVE_DBUS
        // interface() is null when there is no connection to the bus, which counts as not having
        // the service.
        QDBusConnectionInterface *bus = QDBusConnection::sessionBus().interface();
        return bus && bus->isServiceRegistered(service).value();
#else
        Q_UNUSED(service)
        return false;
#endif
    }

    bool call(const QString &service,
              const QString &path,
              const QString &interface,
              const QString &method,
              const QVariantList &arguments,
              QString *error) override
    {
#ifdef VARNEL_HAVE_DBUS
        QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
        message.setArguments(arguments);
        const QDBusMessage reply
                = QDBusConnection::sessionBus().call(message, QDBus::Block, runPatience);
        if (reply.type() == QDBusMessage::ErrorMessage) {
            *error = reply.errorMessage();
            return false;
        }
        return true;
#else
        Q_UNUSED(service)
        Q_UNUSED(path)
        Q_UNUSED(interface)
        Q_UNUSED(method)
        Q_UNUSED(arguments)
        *error = QStringLiteral("no session bus");
        return false;
#endif
    }

    bool openUrl(const QUrl &url) override
    {
        return QDesktopServices::openUrl(url);
    }

    QString findProgram(const QString &name) override
    {
        return QStandardPaths::findExecutable(name);
    }
};

DesktopRunner *installed = nullptr;

} // namespace

DesktopRunner &DesktopRunner::instance()
{
    // Built on the first call and kept to the end of the program, so references to it stay valid.
    static SystemRunner system;
    return installed ? *installed : system;
}

void DesktopRunner::setInstance(DesktopRunner *runner)
{
    installed = runner;
}
