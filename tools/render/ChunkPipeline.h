#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>

/** Takes a file's audio through a render's three stages, chunk by chunk in
    file order: reading and decoding, the signal path (with the meters), and
    encoding and writing. Threaded, the reading and the writing run on
    threads of their own around the caller's, which runs the signal path;
    the chunks travel between them in a few buffers made beforehand, so one
    file keeps two cores busy. Unthreaded, each chunk goes through the three
    stages in turn on the caller's thread. Every stage sees the same chunks
    in the same order either way: the output is the same to the bit. */
class ChunkPipeline
{
public:
    struct Chunk
    {
        juce::int64 pos = 0;
        int n = 0;
        int numChannels = 0;
        /** The chunk's own buffer, unless the reading stage points them elsewhere
            (at the file held in memory). */
        float* channels[2] {};

        juce::AudioBuffer<float> audio() const { return { channels, numChannels, n }; }
    };

    /** Works on one chunk; a failure stops the render. */
    using Stage = std::function<juce::Result (Chunk&)>;

    /** Buffers in flight when threaded: one being read, one processed, one
        written and one spare to even out their pace. */
    static constexpr int buffers = 4;
    /** Chunks per buffer: a thread hands over this many at once, since waking
        another thread costs about 0.1 ms on a virtual machine, close to what
        one chunk's stage takes. */
    static constexpr int chunksPerBuffer = 4;

    ChunkPipeline (int numChannels, int chunkFrames, juce::int64 length);

    /** Runs the stages over the whole file; `write` may be null. When a stage
        fails, the chunks before the failing one still go through the later
        stages and the failure of the earliest chunk is returned, as the
        unthreaded order would meet them. */
    juce::Result run (bool threaded, const Stage& read, const Stage& process, const Stage& write);

private:
    /** A buffer's chunks, in file order; `count` of them go on to the next stage. */
    struct Group
    {
        juce::AudioBuffer<float> storage;
        std::vector<Chunk> chunks;
        int count = 0;
    };

    juce::Result runThreaded (const Stage& read, const Stage& process, const Stage& write);
    Chunk& prepare (Group&, int index, juce::int64 pos);

    int numChannels, chunkFrames;
    juce::int64 length;
    std::vector<Group> groups;
};
