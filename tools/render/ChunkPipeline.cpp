#include "tools/render/ChunkPipeline.h"

#include "tools/render/ChunkQueue.h"

#include <limits>
#include <mutex>
#include <thread>

ChunkPipeline::ChunkPipeline (int c, int f, juce::int64 l) : numChannels (c), chunkFrames (f), length (l) {}

ChunkPipeline::Chunk& ChunkPipeline::prepare (int slot, juce::int64 pos)
{
    auto& c = chunks[(size_t) slot];
    c.pos = pos;
    c.n = (int) std::min<juce::int64> (chunkFrames, length - pos);
    c.numChannels = numChannels;
    for (int ch = 0; ch < numChannels; ++ch)
        c.channels[ch] = storage[(size_t) slot].getWritePointer (ch);
    return c;
}

juce::Result ChunkPipeline::run (bool threaded, const Stage& read, const Stage& process, const Stage& write)
{
    const int slots = threaded ? buffers : 1;
    storage.assign ((size_t) slots, juce::AudioBuffer<float> (numChannels, chunkFrames));
    chunks.assign ((size_t) slots, Chunk());

    if (threaded)
        return runThreaded (read, process, write);

    for (juce::int64 pos = 0; pos < length; pos += chunkFrames)
    {
        auto& c = prepare (0, pos);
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
    static_assert (buffers <= ChunkQueue::capacity);
    for (int i = 0; i < buffers; ++i)
        empty.push (i);

    std::mutex failureLock;
    juce::int64 failedAt = std::numeric_limits<juce::int64>::max();
    auto failure = juce::Result::ok();
    const auto fail = [&] (const Chunk& c, const juce::Result& result)
    {
        const std::lock_guard<std::mutex> lock (failureLock);
        if (c.pos < failedAt)
        {
            failedAt = c.pos;
            failure = result;
        }
    };

    std::thread reader (
        [&]
        {
            int slot = 0;
            for (juce::int64 pos = 0; pos < length && empty.pop (slot); pos += chunkFrames)
            {
                auto& c = prepare (slot, pos);
                if (auto result = read (c); result.failed())
                {
                    fail (c, result);
                    break;
                }
                filled.push (slot);
            }
            filled.close(); // the chunks read so far still go on
        });

    std::thread writer (
        [&]
        {
            for (int slot = 0; processed.pop (slot);)
            {
                if (write != nullptr)
                    if (auto result = write (chunks[(size_t) slot]); result.failed())
                    {
                        fail (chunks[(size_t) slot], result);
                        // Every chunk still on its way comes later in the file.
                        empty.stop();
                        filled.stop();
                        processed.stop();
                        break;
                    }
                empty.push (slot);
            }
        });

    for (int slot = 0; filled.pop (slot);)
    {
        if (auto result = process (chunks[(size_t) slot]); result.failed())
        {
            fail (chunks[(size_t) slot], result);
            empty.stop(); // no more reading; what was processed is still written
            break;
        }
        processed.push (slot);
    }
    processed.close();

    reader.join();
    writer.join();
    return failure;
}
