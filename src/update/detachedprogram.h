#pragma once

#include <QObject>
#include <QStringList>

class QSocketNotifier;
class QWinEventNotifier;

// Runs a program that outlives the viewer: it is started on its own (not as a
// child the viewer would end when it exits), with input, output and errors on
// the null device so nothing of it is ever held in the viewer's memory, and
// its end is still noticed (finished()). Destroying this object stops the
// watching, never the program. The parent owns it.
class DetachedProgram : public QObject
{
    Q_OBJECT

public:
    explicit DetachedProgram(QObject *parent = nullptr);
    ~DetachedProgram() override;

    // Starts program (an absolute path, never looked up on PATH) in its own
    // folder. False when it could not be started; call once.
    bool start(const QString &program, const QStringList &arguments);
    bool isRunning() const { return running; }
    qint64 processId() const { return pid; }

signals:
    // The program has ended (its exit status is not known here).
    void finished();

private:
    void ended();

    bool running = false;
    qint64 pid = 0;
#ifdef Q_OS_WIN
    void *handle = nullptr; // the process handle, waited on
    QWinEventNotifier *notifier = nullptr;
#else
    // Read end of a pipe whose only write end the program inherited: it
    // reads end-of-file once the program (and whatever kept the end) is gone.
    int endOfProgram = -1;
    QSocketNotifier *notifier = nullptr;
#endif
};
