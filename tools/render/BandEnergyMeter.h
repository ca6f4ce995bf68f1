#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

/** Measures the mean power of the input and the output of a render in the
    sibilance band and in everything below it, with 4th-order Linkwitz-Riley
    splits at the band edges (two Butterworth sections each), so the same
    meter on both shows what a setting took away.

    The four signals (input and output, left and right) run side by side in
    one vector register. The first `wholeSeconds` of a file are measured
    sample by sample; after that, a window of `windowSeconds` every
    `periodSeconds`, each after a warm-up from silence long enough for the
    filters to forget it (so the figures of a long file are those of about
    one part in twelve of it, spread evenly over it; the input and the output
    are always measured over the same samples). */
class BandEnergyMeter
{
public:
    static constexpr double wholeSeconds = 30.0, windowSeconds = 0.02, warmUpSeconds = 0.006,
                            periodSeconds = 0.32;

    /** Band edges above 0.45 times the sample rate are pulled below it; a
        band reaching that high has no upper edge. */
    BandEnergyMeter (double sampleRate, int numChannels, float bandLowHz, float bandHighHz);

    /** The same frames of the input and the output, in file order. */
    void add (const juce::AudioBuffer<float>& before, const juce::AudioBuffer<float>& after, int numSamples);

    /** The edges measured, after any pull below the Nyquist frequency. */
    float lowHz() const { return low; }
    float highHz() const { return high; }

    enum class Side { input = 0, output = 1 };

    /** Mean power as dB relative to full scale (a full-scale square wave reads
        0 dB); minus infinity for digital silence. */
    double bandDb (Side s) const { return toDb (bandSum[(size_t) s]); }
    double belowDb (Side s) const { return toDb (belowSum[(size_t) s]); }

    /** Frames that went into the figures (for tests and the bench). */
    juce::int64 framesMeasured() const { return measured; }

private:
    struct Section
    {
        float b0, b1, b2, a1, a2;
    };

    void run (const float* const* in, const float* const* out, int start, int n, bool count);
    double toDb (double sum) const;

    int numChannels;
    float low, high;
    bool bandHasTop;
    Section belowSection {}, bandHighPass {}, bandLowPass {};
    // Two sections per filter, four lanes each: z1 and z2.
    std::array<float, 4> state[3][2][2] {};

    juce::int64 position = 0, measured = 0;
    juce::int64 wholeFrames, windowFrames, warmUpFrames, periodFrames;
    std::array<double, 2> bandSum {}, belowSum {};
};
