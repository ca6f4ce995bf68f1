#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <vector>

/** Gated integrated loudness (LUFS) of a mono or stereo signal as ITU-R
    BS.1770-4 and EBU R128 define it: K-weighting (a high shelf and a
    high-pass, designed from their analog prototypes for any sample rate),
    mean squares over 400 ms blocks every 100 ms, an absolute gate at
    -70 LUFS and a relative one 10 LU below the loudness of the blocks above
    the first.

    The filters are recursive, so one channel's samples go through them one
    after another at the speed of one multiply and one add per sample. To
    use a whole vector register instead, four 100 ms steps of both channels
    run side by side in eight lanes, twice: first each from silence, which
    gives the state each step ends in apart from the part its start state
    contributes; then, with the start states worked out from those (in
    double: the start state's share after one step is the step's own
    transition matrix applied to it), the real run whose squares are summed.
    The result is the one sample-by-sample filtering gives, to the rounding
    of single precision, which is far below what a loudness figure shows. */
class IntegratedLoudness
{
public:
    /** @param dualMono  lufs() counts a mono signal as both channels of a
                         stereo one (3 dB louder) */
    IntegratedLoudness (double sampleRate, int numChannels, bool dualMono = false);

    /** One or two channels, as given to the constructor. */
    void add (const float* const* channels, int numSamples);

    /** Minus infinity when every block is gated out (silence, quieter than
        -70 LUFS, or shorter than one block). */
    double lufs() const { return lufs (dualMono); }

    /** The same with a mono signal counted as both channels of a stereo one
        (the same as lufs() for stereo). */
    double dualMonoLufs() const { return lufs (true); }

    /** The K-weighting as two biquads (b0, b1, b2, a1, a2; a0 is 1): the
        shelf, then the high-pass. */
    struct Biquad
    {
        double b0, b1, b2, a1, a2;
    };
    static std::array<Biquad, 2> kWeighting (double sampleRate);

    static constexpr int stepsAtOnce = 4, lanes = 2 * stepsAtOnce;
    using State = std::array<double, 4>; // z1 and z2 of the shelf, then of the high-pass

private:
    double lufs (bool asDualMono) const;
    void runSteps (int count);
    void endStep (double weightedSum);
    double gatedLufs (bool asDualMono) const;

    int channels;
    bool dualMono;
    double weights[2];
    int stepFrames;
    std::array<Biquad, 2> filter;
    std::array<State, 4> stepTransition {}; // rows: what a start state becomes after one step without input

    // Frames of up to four steps, lane-interleaved: frame i of step s, channel c at [i * lanes + 2 * s + c].
    std::vector<float> pending;
    int framesPending = 0;
    State start[2] {}; // per channel, at the first pending frame

    double lastSteps[3] {}; // the channel-weighted sums of squares of the three steps before
    int stepsDone = 0;
    std::vector<double> blocks; // mean squares of the blocks, a mono signal's counted once
};
