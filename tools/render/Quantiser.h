#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <vector>

/** Turns float samples into the integers of a fixed-point file: rounds to the
    nearest step (ties to even), optionally after adding TPDF dither (two uniform values,
    together one step peak each way), and clamps at full scale. The dither
    noise starts from the same seed in every file, so a render repeats to the
    bit. */
class Quantiser
{
public:
    Quantiser (int bits, bool dither, int numChannels);

    /** Writes `n` samples as the left-justified 32-bit integers JUCE's writers
        take. Returns how many samples were past full scale. */
    int convert (const float* in, int* out, int n, int channel);

private:
    static constexpr int lanes = 8; // independent generators, so the loop vectorises

    double scale;
    int shift;
    bool dither;
    std::vector<std::array<juce::uint32, lanes>> state; // one xorshift32 per lane and channel
};
