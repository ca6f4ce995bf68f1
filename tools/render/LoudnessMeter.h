#pragma once

#include "tools/render/IntegratedLoudness.h"
#include "tools/render/TruePeakMeter.h"

#include <memory>

/** Integrated loudness (LUFS) and true peak (dBTP) of a mono or stereo
    signal per ITU-R BS.1770 / EBU R128, over every sample. */
class LoudnessMeter
{
public:
    /** @param dualMono  count a mono signal as both channels of a stereo one
                         (3 dB louder), as a level that should not depend
                         on the channel count wants */
    LoudnessMeter (double sampleRate, int numChannels, bool truePeak, bool dualMono = false);

    void add (const juce::AudioBuffer<float>& audio, int numSamples);

    /** Call once after the last add(). */
    void finish() {}

    /** Minus infinity when every block is gated out (silence, or quieter than -70 LUFS). */
    double integratedLufs() const { return integrated.lufs(); }
    /** The same with a mono signal counted as both channels of a stereo one. */
    double dualMonoLufs() const { return integrated.dualMonoLufs(); }
    /** Minus infinity for digital silence. */
    double truePeakDbtp() const;

    /** Frames the true-peak oversampling ran on (for tests and the bench). */
    juce::int64 truePeakFrames() const { return peak != nullptr ? peak->framesOversampled() : 0; }

private:
    IntegratedLoudness integrated;
    std::unique_ptr<TruePeakMeter> peak;
};
