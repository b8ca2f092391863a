#include "decodequeue.h"

DecodeQueue::DecodeQueue(int count, int limit)
    : count(count > 0 ? count : 0)
    , orderLimit(limit < 0 || limit > this->count ? this->count : limit)
    , taken(new std::atomic<bool>[size_t(this->count)])
{
    for (int i = 0; i < this->count; ++i)
        taken[size_t(i)].store(false, std::memory_order_relaxed);
    // Everything the GUI thread wrote before the queue was made (the run's
    // list, its items) happens before what a pool thread reads after take().
    made.store(true, std::memory_order_release);
}

DecodeQueue::~DecodeQueue() = default;

int DecodeQueue::take()
{
    made.load(std::memory_order_acquire);
    // The items put first, from the list published last...
    if (Front *first = front.load(std::memory_order_acquire)) {
        for (;;) {
            const size_t at = first->cursor.fetch_add(1, std::memory_order_relaxed);
            if (at >= first->items.size())
                break;
            const int item = first->items[at];
            if (!taken[size_t(item)].exchange(true, std::memory_order_acq_rel))
                return item;
        }
    }
    // ...then the rest in order. Every place the cursor passed holds an item
    // taken by someone, so once it is past the limit, all of those are.
    for (;;) {
        const int item = cursor.fetch_add(1, std::memory_order_relaxed);
        if (item >= orderLimit)
            return -1;
        if (!taken[size_t(item)].exchange(true, std::memory_order_acq_rel))
            return item;
    }
}

void DecodeQueue::putFirst(const std::vector<int> &items)
{
    auto first = std::make_unique<Front>();
    first->items.reserve(items.size());
    for (int item : items) {
        if (item >= 0 && item < count && !isTaken(item))
            first->items.push_back(item);
    }
    front.store(first.get(), std::memory_order_release);
    fronts.push_back(std::move(first));
}

bool DecodeQueue::isTaken(int item) const
{
    return item >= 0 && item < count && taken[size_t(item)].load(std::memory_order_acquire);
}
