/*
 * Queues the callbacks given to run() between begin() and end() and calls them directly at other
 * times; end() leaves the queued ones to a zero-delay timer, which runs them in order.
 */
#include "startupidle.h"

#include <QCoreApplication>
#include <QTimer>

#include <vector>

namespace {
bool startingUp = false;
std::vector<std::function<void()>> &held()
{
    static std::vector<std::function<void()>> work;
    return work;
}
} // namespace

namespace StartupIdle {

void begin()
{
    startingUp = true;
}

void end()
{
    startingUp = false;
    if (held().empty())
        return;
    // From the event loop, after what start-up posted (the picture's paint).
    QTimer::singleShot(0, QCoreApplication::instance(), [] {
        // Swapped out first, so a step that calls run() cannot alter the vector being walked.
        std::vector<std::function<void()>> work;
        work.swap(held());
        for (const std::function<void()> &step : work)
            step();
    });
}

bool isStartingUp()
{
    return startingUp;
}

void run(std::function<void()> work)
{
    if (startingUp)
        held().push_back(std::move(work));
    else
        work();
}

} // namespace StartupIdle
