#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** Room for a whole file's samples as floats, for --threshold auto to decode
    IN once. It is taken in huge pages where the system gives them: in 4 KiB
    pages, the first touch of a 10-minute stereo file's floats (56,000 page
    faults) took 0.65-0.8 s on a virtual machine, about what decoding the
    file again costs. */
class InputMemory
{
public:
    /** isEmpty() when the memory cannot be had. */
    InputMemory (int numChannels, juce::int64 frames);
    ~InputMemory();

    InputMemory (const InputMemory&) = delete;
    InputMemory& operator= (const InputMemory&) = delete;

    bool isEmpty() const { return base == nullptr; }

    /** Where frame `pos` of a channel is kept. */
    float* at (int channel, juce::int64 pos) const { return start + channel * frames + pos; }

private:
    void* base = nullptr;
    size_t bytes = 0;
    float* start = nullptr;
    juce::int64 frames;
};
