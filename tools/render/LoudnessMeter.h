#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>
#include <vector>

#include <ebur128.h>

#include "tools/render/IntegratedLoudness.h"

/** Integrated loudness (LUFS) and true peak (dBTP) of a mono or stereo
    signal per ITU-R BS.1770 / EBU R128.

    The integrated loudness is IntegratedLoudness over every sample. The true peak
    runs libebur128's 4x (at 96 kHz and above 2x) oversampling only where it
    can matter: no interpolated value can exceed the largest sample within
    the interpolation filter's reach times the sum of its taps' magnitudes
    (below 2.31 for every rate libebur128 oversamples), so a block of 512
    frames whose samples, with 16 on each side, stay below the largest true
    peak found so far divided by 2.5 is left out; the others are measured
    with 64 frames of the signal before and after them. The result is the
    one libebur128 gives over the whole signal. */
class LoudnessMeter
{
public:
    /** @param dualMono  count a mono signal as both channels of a stereo one
                         (3 dB louder), as a level that should not depend
                         on the channel count wants */
    LoudnessMeter (double sampleRate, int numChannels, bool truePeak, bool dualMono = false);
    ~LoudnessMeter();

    void add (const juce::AudioBuffer<float>& audio, int numSamples);

    /** Call once after the last add(). */
    void finish();

    /** Minus infinity when every block is gated out (silence, or quieter than -70 LUFS). */
    double integratedLufs() const;
    /** Minus infinity for digital silence. */
    double truePeakDbtp() const;

    /** Frames the true-peak oversampling ran on (for tests and the bench). */
    juce::int64 truePeakFrames() const { return truePeakMeasured; }

private:
    void measureTruePeak (bool final);

    struct Deleter
    {
        void operator() (ebur128_state*) const;
    };
    IntegratedLoudness integrated;
    std::unique_ptr<ebur128_state, Deleter> peak;
    int channels;
    std::vector<float> interleaved;

    // True peak: interleaved frames kept from `kept` on, blocks measured up to `next`.
    std::vector<float> pending;
    size_t next = 0;
    double truePeak = 0, samplePeak = 0;
    juce::int64 truePeakMeasured = 0;
};
