#include "thumbrun.h"

#include "decode/decodequeue.h"
#include "thumb.h"

#include <QThread>
#include <QThreadPool>

ThumbRun::ThumbRun(const QList<Thumb *> *items, int limit, std::function<void()> resultsWaiting)
    : items(items)
    , places(std::make_unique<DecodeQueue>(items->size(), limit))
    , resultsWaiting(std::move(resultsWaiting))
{
    ended.reportStarted();
}

ThumbRun::~ThumbRun()
{
    stop();
}

QThreadPool &ThumbRun::pool()
{
    static QThreadPool threads;
    static const bool sized = [] {
        threads.setMaxThreadCount(QThread::idealThreadCount());
        return true;
    }();
    Q_UNUSED(sized)
    return threads;
}

void ThumbRun::start()
{
    const int wanted = qMax(0, qMin(pool().maxThreadCount(), items->size()));
    if (wanted == 0) {
        ended.reportFinished();
        return;
    }
    // Counted before any starts, so that the first to stop is not taken
    // for the last; the release publishes the run to the workers.
    workers.storeRelease(wanted);
    for (int i = 0; i < wanted; ++i)
        pool().start([this] { work(); });
}

void ThumbRun::work()
{
    // Sees the run as the GUI thread made it.
    workers.loadAcquire();
    while (!ended.isCanceled()) {
        const int place = places->take();
        if (place < 0)
            break;
        if (items->at(place)->load() && resultsWaiting)
            resultsWaiting();
    }
    if (workers.fetchAndSubOrdered(1) == 1)
        ended.reportFinished();
}

void ThumbRun::stop()
{
    ended.cancel();
    ended.waitForFinished();
    // Whatever the workers did happens before the run is let go.
    workers.loadAcquire();
}
