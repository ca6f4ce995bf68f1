#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <vector>

/** The true peak of a mono or stereo signal as ITU-R BS.1770-4 measures
    it: the largest magnitude of the signal oversampled 4 times (2 times at
    96 kHz and above, not at all from 192 kHz) by a 49-tap Hann-windowed
    sinc, the filter libebur128 uses, so the two agree.

    Each of the interpolated phases is a short FIR filter, computed for
    eight samples at once. Only blocks that can matter are oversampled: no
    interpolated value exceeds the largest sample within the filter's reach
    times the largest sum of one phase's tap magnitudes, so a block of 128
    frames whose reach stays below the largest peak found so far divided by
    that sum is left out (in speech, blocks of 512 left twice the frames
    to oversample). */
class TruePeakMeter
{
public:
    TruePeakMeter (double sampleRate, int numChannels);

    void add (const float* const* channels, int numSamples);

    /** The largest magnitude, as a linear value (0 for digital silence). */
    double peak() const { return std::max (truePeak, samplePeak); }

    /** Frames the oversampling ran on (for tests and the bench). */
    juce::int64 framesOversampled() const { return oversampled; }

    static constexpr int maxTaps = 24;

private:
    int channels, factor, taps;
    // Phases 1 to factor - 1; phase 0 is the signal itself.
    std::vector<std::array<float, maxTaps>> phases;
    float tapSumBound = 1;

    // Per channel: the last maxTaps - 1 samples before the block, then the block.
    std::vector<float> history[2];
    double truePeak = 0, samplePeak = 0;
    juce::int64 oversampled = 0;
};
