#pragma once

#include "plugin/DeEsser.h"
#include "tools/render/BandEnergyMeter.h"
#include "tools/render/LoudnessMeter.h"
#include "tools/render/RenderSummary.h"

/** --threshold auto: measures IN's loudness and its sibilance band, then
    says where Threshold goes, or why it keeps its value. */
class AutoThreshold
{
public:
    /** Where Threshold goes for the demo's voice at its level: integrated
        loudness (dual mono for mono files) plus this. */
    static constexpr double aboveLoudness = 5.85;
    /** A sibilance band this far below the loudness counts as none. */
    static constexpr double noSibilanceBelowLoudness = 40.0;

    /** @param edges     the band the render's meters measure
        @param truePeak  measure IN's true peak too, for the summary */
    AutoThreshold (double sampleRate, int numChannels, DeEsser::Bands edges, bool truePeak);

    /** IN's audio, in file order. */
    void add (const juce::AudioBuffer<float>& audio, int numSamples);

    /** Fills the summary's figures and returns the threshold to set, within
        Threshold's range; `current` is kept when IN is silent or has no
        sibilance. What the user should know goes into `notes`. */
    double choose (double offset, float current, RenderSummary& summary, juce::StringArray& notes);

    /** IN's loudness and true peak, for the summary; call after choose(). */
    std::unique_ptr<LoudnessMeter> takeLoudness() { return std::move (level); }

private:
    std::unique_ptr<LoudnessMeter> level;
    BandEnergyMeter band;
};
