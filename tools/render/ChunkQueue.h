#pragma once

#include <array>
#include <condition_variable>
#include <mutex>

/** Hands the numbers of a render's chunk buffers from one thread to the next,
    in order. A render has fewer buffers than the queue has room for, so a
    push never waits. */
class ChunkQueue
{
public:
    void push (int slot)
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            items[(head + count) % items.size()] = slot;
            ++count;
        }
        changed.notify_one();
    }

    /** Waits for the next slot; false once the queue is closed and empty, or stopped. */
    bool pop (int& slot)
    {
        std::unique_lock<std::mutex> lock (mutex);
        changed.wait (lock, [this] { return count > 0 || closed || stopped; });
        if (stopped || count == 0)
            return false;
        slot = items[head];
        head = (head + 1) % items.size();
        --count;
        return true;
    }

    /** Nothing more will come: pop() hands out what is left, then says so. */
    void close() { set (closed); }

    /** pop() says there is nothing more at once, whatever is left. */
    void stop() { set (stopped); }

    static constexpr int capacity = 8;

private:
    void set (bool& flag)
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            flag = true;
        }
        changed.notify_all();
    }

    std::mutex mutex;
    std::condition_variable changed;
    std::array<int, capacity> items {};
    size_t head = 0, count = 0;
    bool closed = false, stopped = false;
};
