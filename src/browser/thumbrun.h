#pragma once

#include <QAtomicInt>
#include <QFuture>
#include <QFutureInterface>
#include <QList>

#include <functional>
#include <memory>

class DecodeQueue;
class QThreadPool;
class Thumb;

// The workers of one thumbnail run: as many tasks as the pool has threads,
// each taking the next place from the run's queue and decoding that item
// until the queue has nothing more to give or the run is cancelled. They
// run on the browser's own pool, never on the global one: Qt splits a large
// image conversion on the GUI thread into pieces on the global pool and
// waits for them, so a run there would hold the window until it ended.
// The browser scene owns the run and keeps items and the queue unchanged
// while it goes; future() ends when the last worker has stopped.
class ThumbRun
{
public:
    // items: the run's thumbnails in decoding order; limit: how many of that
    // order are decoded (negative: all), the items put first come on top.
    // resultsWaiting is called on a pool thread whenever a result lands in
    // Thumb's empty inbox, so that the GUI thread takes it at once.
    ThumbRun(const QList<Thumb *> *items, int limit, std::function<void()> resultsWaiting);
    // Cancels and waits for the workers.
    ~ThumbRun();
    ThumbRun(const ThumbRun &) = delete;
    ThumbRun &operator=(const ThumbRun &) = delete;

    // The browser's pool, as many threads as the global pool has.
    static QThreadPool &pool();

    void start();
    DecodeQueue &queue() { return *places; }
    QFuture<void> future() { return ended.future(); }
    // Asks the workers to stop after the items they are decoding, and waits.
    void stop();

private:
    void work();

    const QList<Thumb *> *items;
    std::unique_ptr<DecodeQueue> places;
    std::function<void()> resultsWaiting;
    QFutureInterface<void> ended;
    QAtomicInt workers {0};
};
