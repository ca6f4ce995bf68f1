/*
 * Pushes a file's audio through the three stages, chunkFrames at a time. run sizes the groups: one
 * group of one chunk when unthreaded, and buffers groups of chunksPerBuffer chunks when threaded.
 * Threaded, slot numbers travel from empty to the reader, then through filled to the caller's
 * process loop, then through processed to the writer and back to empty. Each group is therefore
 * held by one thread at a time. Failures from any thread go through fail, which keeps the one at
 * the earliest file position.
 */
#include "tools/render/ChunkPipeline.h"

#include "tools/render/ChunkQueue.h"

#include <limits>
#include <mutex>
#include <thread>

ChunkPipeline::ChunkPipeline (int c, int f, juce::int64 l) : numChannels (c), chunkFrames (f), length (l) {}

ChunkPipeline::Chunk& ChunkPipeline::prepare (Group& g, int index, juce::int64 pos)
{
    auto& c = g.chunks[(size_t) index];
    c.pos = pos;
    // The last chunk may be short: a length of 10000 with chunkFrames 4096 gives 4096, 4096 and
    // 1808.
    c.n = (int) std::min<juce::int64> (chunkFrames, length - pos);
    c.numChannels = numChannels;
    // numChannels must be at most 2, the size of Chunk::channels.
    for (int ch = 0; ch < numChannels; ++ch)
        c.channels[ch] = g.storage.getWritePointer (ch, index * chunkFrames);
    return c;
}

juce::Result ChunkPipeline::run (bool threaded, const Stage& read, const Stage& process, const Stage& write)
{
    const int perGroup = threaded ? chunksPerBuffer : 1;
    groups.resize ((size_t) (threaded ? buffers : 1));
    for (auto& g : groups)
    {
        // Storage is sized here once, before any stage runs.
        g.storage.setSize (numChannels, chunkFrames * perGroup, false, false, true);
        g.chunks.resize ((size_t) perGroup);
    }

    if (threaded)
        return runThreaded (read, process, write);

    for (juce::int64 pos = 0; pos < length; pos += chunkFrames)
    {
        auto& c = prepare (groups[0], 0, pos);
        // Each chunk passes all three stages before the next is read. A null stage is skipped, and
        // the first failure returns at once, so later chunks are never read.
        for (const auto* stage : { &read, &process, &write })
            if (*stage != nullptr)
                if (auto result = (*stage) (c); result.failed())
                    return result;
    }
    return juce::Result::ok();
}

juce::Result ChunkPipeline::runThreaded (const Stage& read, const Stage& process, const Stage& write)
{
    ChunkQueue empty, filled, processed;
    // All slots fit in a queue at once, so no push waits.
    static_assert (buffers <= ChunkQueue::capacity);
    for (int i = 0; i < buffers; ++i)
        empty.push (i);

    std::mutex failureLock;
    juce::int64 failedAt = std::numeric_limits<juce::int64>::max();
    auto failure = juce::Result::ok();
    const auto fail = [&] (const Chunk& c, const juce::Result& result)
    {
        const std::lock_guard<std::mutex> lock (failureLock);
        // The earliest position wins. If process fails at 16384 and the writer then fails at 8192,
        // the writer's failure is returned.
        if (c.pos < failedAt)
        {
            failedAt = c.pos;
            failure = result;
        }
    };

    std::thread reader (
        [&]
        {
            juce::int64 pos = 0;
            for (int slot = 0; pos < length && empty.pop (slot);)
            {
                auto& g = groups[(size_t) slot];
                bool failed = false;
                // On a failed read, count stays at the chunks read successfully, so the failing
                // chunk is not passed on.
                for (g.count = 0; g.count < (int) g.chunks.size() && pos < length && ! failed; pos += chunkFrames)
                {
                    auto& c = prepare (g, g.count, pos);
                    if (auto result = read (c); result.failed())
                    {
                        fail (c, result);
                        failed = true;
                    }
                    else
                        ++g.count;
                }
                filled.push (slot); // the chunks read before a failure still go on
                if (failed)
                    break;
            }
            filled.close();
        });

    std::thread writer (
        [&]
        {
            for (int slot = 0; processed.pop (slot);)
            {
                auto& g = groups[(size_t) slot];
                for (int i = 0; i < g.count; ++i)
                    if (write != nullptr)
                        if (auto result = write (g.chunks[(size_t) i]); result.failed())
                        {
                            fail (g.chunks[(size_t) i], result);
                            // Every chunk still on its way comes later in the file.
                            empty.stop();
                            filled.stop();
                            processed.stop();
                            return;
                        }
                empty.push (slot);
            }
        });

    for (int slot = 0; filled.pop (slot);)
    {
        auto& g = groups[(size_t) slot];
        bool failed = false;
        for (int i = 0; i < g.count && ! failed; ++i)
            if (auto result = process (g.chunks[(size_t) i]); result.failed())
            {
                fail (g.chunks[(size_t) i], result);
                g.count = i; // what was processed is still written
                failed = true;
            }
        processed.push (slot);
        if (failed)
        {
            // Stopping empty ends the reader. processed is only closed, so the writer still writes
            // what was processed.
            empty.stop(); // no more reading
            break;
        }
    }
    // Closing after the loop lets the writer drain the queued groups before its pop returns false.
    processed.close();

    reader.join();
    writer.join();
    return failure;
}
