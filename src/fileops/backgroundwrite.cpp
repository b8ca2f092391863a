#include "backgroundwrite.h"

#include <QApplication>
#include <QEventLoop>
#include <QFutureWatcher>
#include <QProgressDialog>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent>

#include <memory>

namespace {
std::function<void(const QString &)> hook;

QThreadPool &writers()
{
    static QThreadPool pool;
    pool.setMaxThreadCount(1);
    pool.setExpiryTimeout(-1);
    return pool;
}
} // namespace

int BackgroundWrite::run(const std::function<int()> &work, const QString &what)
{
    QFuture<int> done = QtConcurrent::run(&writers(), [work, what] {
        if (hook)
            hook(what);
        return work();
    });
    if (!done.isFinished()) {
        QEventLoop loop;
        QFutureWatcher<int> watcher;
        QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
        watcher.setFuture(done);
        std::unique_ptr<QProgressDialog> progress;
        QTimer later;
        later.setSingleShot(true);
        QObject::connect(&later, &QTimer::timeout, [&] {
            // Not modal: the window stays in use while the file is made.
            progress = std::make_unique<QProgressDialog>(what,
                                                         QString(),
                                                         0,
                                                         0,
                                                         QApplication::activeWindow());
            progress->setWindowTitle(QApplication::applicationDisplayName());
            progress->setMinimumDuration(0);
            progress->show();
        });
        later.start(progressDelayMs);
        if (!done.isFinished())
            loop.exec();
    }
    done.waitForFinished();
    return done.result();
}

void BackgroundWrite::setHook(std::function<void(const QString &)> next)
{
    hook = std::move(next);
}
