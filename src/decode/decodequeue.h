#pragma once

#include <atomic>
#include <memory>
#include <vector>

// The order in which the pool threads of a decoding run take its items,
// changeable while the run goes: each pool thread takes the first item that
// nobody has taken yet (take), and the GUI thread may put any items first
// (putFirst), the cells that came into view, say. Items are the numbers
// 0..count-1, in that order to begin with. Of that order only the first
// limit items are taken; the items put first are taken wherever they lie,
// so a run can follow the view through a folder larger than its budget.
//
// Lock-free: every item has a taken flag that one exchange claims, and the
// items put first are an immutable list published with one atomic store.
// Lists published earlier stay alive, since a pool thread may still be
// reading one, until the queue is destroyed, which the GUI thread does only
// once the run is over.
class DecodeQueue
{
public:
    // limit: how many items of the order are taken (at most count; a
    // negative limit means all of them).
    explicit DecodeQueue(int count, int limit = -1);
    ~DecodeQueue();
    DecodeQueue(const DecodeQueue &) = delete;
    DecodeQueue &operator=(const DecodeQueue &) = delete;

    int size() const { return count; }
    int limit() const { return orderLimit; }
    // Pool thread: claims the next item, or -1 when every item put first
    // and the first limit items of the order are taken.
    int take();
    // GUI thread: these items first, in this order (those taken already are
    // passed over); after them everything else as before.
    void putFirst(const std::vector<int> &items);
    bool isTaken(int item) const;

private:
    struct Front
    {
        std::vector<int> items;
        std::atomic<size_t> cursor {0};
    };

    const int count;
    const int orderLimit;
    std::unique_ptr<std::atomic<bool>[]> taken;
    std::atomic<int> cursor {0}; // into 0..count-1
    std::atomic<bool> made {false};
    std::atomic<Front *> front {nullptr};
    std::vector<std::unique_ptr<Front>> fronts; // GUI thread: all ever published
};
