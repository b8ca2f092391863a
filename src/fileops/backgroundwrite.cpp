/*
 * Runs a function object on a pool with a single thread and keeps the caller in a nested event
 * loop until it ends. The shorter overload forwards to the longer one, which queues the work, arms
 * a one-shot timer for the dialog and leaves the loop when the future's watcher reports the end.
 * The result returns through a shared block of atomics, while counts and cancelling go through the
 * caller's Progress.
 */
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

// The single thread takes queued work in turn, and an expiry of -1 keeps it alive between works.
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
    return run(work, what, nullptr);
}

int BackgroundWrite::run(const std::function<int()> &work, const QString &what, Progress *counted)
{
    // The result crosses back through an atomic, not the future's own
    // storage, whose locks the thread checker cannot see.
    struct Outcome
    {
        std::atomic<int> result {0};
        std::atomic<bool> over {false};
    };
    // Shared with the lambda's copy, so the block lives as long as either side needs it.
    const auto outcome = std::make_shared<Outcome>();
    QFuture<void> done = QtConcurrent::run(&writers(), [work, what, outcome] {
        if (hook)
            hook(what);
        outcome->result.store(work(), std::memory_order_relaxed);
        outcome->over.store(true, std::memory_order_release);
    });
    if (!done.isFinished()) {
        QEventLoop loop;
        QFutureWatcher<void> watcher;
        // Connected before setFuture, so an end that comes at once still reaches the loop.
        QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
        watcher.setFuture(done);
        std::unique_ptr<QProgressDialog> progress;
        QTimer later;
        later.setSingleShot(true);
        QTimer count;
        count.setInterval(100);
        QObject::connect(&later, &QTimer::timeout, [&] {
            // Not modal: the window stays in use while the file is made.
            progress = std::make_unique<QProgressDialog>(
                    what,
                    counted ? QApplication::translate("BackgroundWrite", "Cancel") : QString(),
                    0,
                    counted ? counted->total : 0,
                    QApplication::activeWindow());
            progress->setWindowTitle(QApplication::applicationDisplayName());
            progress->setMinimumDuration(0);
            // With the defaults the dialog would reset and close at 5 of 5 files, although the
            // work may not have returned yet.
            progress->setAutoReset(false);
            progress->setAutoClose(false);
            if (counted) {
                progress->setValue(counted->done.load());
                // Cancel only raises the flag; the loop keeps waiting until work itself returns.
                QObject::connect(progress.get(), &QProgressDialog::canceled, [counted] {
                    counted->cancelled.store(true);
                });
                count.start();
            }
            progress->show();
        });
        QObject::connect(&count, &QTimer::timeout, [&] {
            if (progress && counted)
                progress->setValue(counted->done.load());
        });
        later.start(progressDelayMs);
        if (!done.isFinished())
            loop.exec();
    }
    // A loop left early blocks here, since work may still use what the caller owns.
    done.waitForFinished();
    // Pairs with the release above: what the work wrote is seen from here on.
    const bool over = outcome->over.load(std::memory_order_acquire);
    Q_ASSERT(over);
    Q_UNUSED(over)
    return outcome->result.load(std::memory_order_relaxed);
}

void BackgroundWrite::setHook(std::function<void(const QString &)> next)
{
    hook = std::move(next);
}
