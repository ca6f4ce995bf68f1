#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

/** Reads the samples of a 16- or 24-bit integer WAV file straight from its
    bytes to floats in one pass, for the long sequential reads of a render;
    JUCE's reader goes through a second buffer of 32-bit integers. The floats
    are the same as JUCE's to the bit. */
class PcmWavReader
{
public:
    /** Null unless `file` is a WAV file of 16- or 24-bit integers whose
        audio starts where its header says, as `description` read it. */
    static std::unique_ptr<PcmWavReader> open (const juce::File& file, const juce::AudioFormatReader& description);

    /** Reads `n` frames from the current position onwards into `buffer`. */
    bool read (juce::AudioBuffer<float>& buffer, int n);

private:
    PcmWavReader (std::unique_ptr<juce::FileInputStream> stream, int bytesPerSample, int numChannels);

    std::unique_ptr<juce::FileInputStream> stream;
    int bytesPerSample, numChannels;
    juce::HeapBlock<juce::uint8> bytes;
    size_t capacity = 0;
};
