#include "shutdownsignals.h"

#include "base/appglobals.h"
#include "browser/folderlist.h"
#include "imageview/picscene.h"
#include "mainwindow.h"

#include <QApplication>
#include <QPointer>
#include <QSessionManager>

#ifdef Q_OS_UNIX
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace {
#ifdef Q_OS_UNIX
// The self-pipe: the handler writes the signal's number to [1], the event
// loop reads it from [0]. A handler may do next to nothing safely; writing
// one byte is among what it may do.
int signalPipe[2] = {-1, -1};

// The signals that end a session: logout and shutdown send SIGTERM, Ctrl+C
// in a terminal SIGINT, a closed terminal SIGHUP.
const int sessionSignals[] = {SIGTERM, SIGINT, SIGHUP};

extern "C" void onSessionSignal(int number)
{
    const int saved = errno;
    const char byte = char(number);
    // The pipe does not block: when it is full, a quit is on its way already.
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
    errno = saved;
}

bool setFlag(int fd, int getCommand, int setCommand, int flag)
{
    const int flags = ::fcntl(fd, getCommand);
    return flags != -1 && ::fcntl(fd, setCommand, flags | flag) != -1;
}
#endif
} // namespace

ShutdownSignals::ShutdownSignals(QObject *parent)
    : QObject(parent)
{ }

void ShutdownSignals::install()
{
    // One per application object; it dies with it.
    static QPointer<ShutdownSignals> installed;
    if (installed || !qApp)
        return;
    installed = new ShutdownSignals(qApp);
    // Saving the session (logout) writes the views at once; the windows are
    // closed afterwards as the session manager decides.
    connect(qApp, &QGuiApplication::commitDataRequest, installed, [](QSessionManager &) {
        commitNow();
    });

#ifdef Q_OS_UNIX
    if (signalPipe[0] == -1) {
        if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0)
            return;
        for (int fd : signalPipe)
            setFlag(fd, F_GETFD, F_SETFD, FD_CLOEXEC); // not inherited by programs started
        setFlag(signalPipe[1], F_GETFL, F_SETFL, O_NONBLOCK);
    }
    auto *notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, installed);
    connect(notifier, &QSocketNotifier::activated, installed, &ShutdownSignals::signalled);

    struct sigaction action = {};
    action.sa_handler = onSessionSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int number : sessionSignals) {
        // A signal ignored when the program started (nohup) stays ignored.
        struct sigaction old = {};
        if (::sigaction(number, nullptr, &old) == 0 && old.sa_handler == SIG_IGN)
            continue;
        ::sigaction(number, &action, nullptr);
    }
#endif
}

void ShutdownSignals::commitNow()
{
    if (MainWindow *window = AppGlobals::mainWindow) {
        if (PicScene *scene = window->imageScene())
            scene->recordCurrent();
    }
    FolderList::commitCurrent();
}

void ShutdownSignals::signalled()
{
#ifdef Q_OS_UNIX
    char bytes[16];
    [[maybe_unused]] const ssize_t got = ::read(signalPipe[0], bytes, sizeof bytes);
#endif
    if (quitting)
        return;
    quitting = true;
    // As if the user closed every window: dialogs give their answer
    // (cancel), the main window saves its settings; the queued quit ends the
    // event loop once it runs, and the window's destructor commits the views.
    QApplication::closeAllWindows();
    QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
}
