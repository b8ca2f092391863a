/*
 * Starts a program detached from the viewer and turns its end into one finished() signal. The
 * platforms differ in what is watched: on Windows the process handle, elsewhere a pipe that
 * reports end-of-file once its write end is closed everywhere. Either way a notifier leads to
 * ended(), so the thread that calls start() needs a running event loop.
 */
#include "detachedprogram.h"

#include <QFileInfo>
#include <QProcess>
#include <QTimer>

#ifdef Q_OS_WIN
#include <windows.h>
#include <QWinEventNotifier>
#else
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <QSocketNotifier>
#endif

DetachedProgram::DetachedProgram(QObject *parent)
    : QObject(parent)
{ }

DetachedProgram::~DetachedProgram()
{
#ifdef Q_OS_WIN
    // The notifier has no parent and still watches the handle, so it goes before the handle is
    // closed.
    delete notifier;
    if (handle)
        CloseHandle(handle);
#else
    delete notifier;
    if (endOfProgram >= 0)
        ::close(endOfProgram);
#endif
}

namespace {
bool startOnItsOwn(const QString &program, const QStringList &arguments, qint64 *pid)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setWorkingDirectory(QFileInfo(program).absolutePath());
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    return process.startDetached(pid);
}
} // namespace

bool DetachedProgram::start(const QString &program, const QStringList &arguments)
{
    // pid stays set after the program has ended, so an object that has run one program refuses a
    // second.
    if (running || pid)
        return false;
#ifdef Q_OS_WIN
    if (!startOnItsOwn(program, arguments, &pid))
        return false;
    running = true;
    handle = OpenProcess(SYNCHRONIZE, FALSE, DWORD(pid));
    // The zero timer delays ended() until start() has returned, because WyUpdater connects to
    // finished() only after that.
    if (!handle) {
        // Started, but it cannot be watched: counted as ended.
        QTimer::singleShot(0, this, &DetachedProgram::ended);
        return true;
    }
    notifier = new QWinEventNotifier(handle);
    connect(notifier, &QWinEventNotifier::activated, this, &DetachedProgram::ended);
    return true;
#else
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    // Only the program inherits the write end; ours is closed at once, so the
    // read end sees end-of-file when the program has gone.
    ::fcntl(ends[1], F_SETFD, 0);
    const bool started = startOnItsOwn(program, arguments, &pid);
    ::close(ends[1]);
    if (!started) {
        ::close(ends[0]);
        // With pid back at 0, the check at the top lets a later call try again.
        pid = 0;
        return false;
    }
    running = true;
    endOfProgram = ends[0];
    notifier = new QSocketNotifier(endOfProgram, QSocketNotifier::Read);
    connect(notifier, &QSocketNotifier::activated, this, [this] {
        char bytes[256];
        ssize_t got;
        do {
            got = ::read(endOfProgram, bytes, sizeof bytes);
        } while (got > 0 || (got < 0 && errno == EINTR));
        // A result of 0 is end-of-file; EAGAIN means the pipe is drained but its write end is
        // still open.
        if (got == 0 || errno != EAGAIN)
            ended();
    });
    return true;
#endif
}

void DetachedProgram::ended()
{
    if (!running)
        return;
    running = false;
    // A pipe at end-of-file stays readable, so an enabled notifier would fire again and again.
    if (notifier)
        notifier->setEnabled(false);
    emit finished();
}
