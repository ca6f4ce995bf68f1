#pragma once

#include "tools/render/RenderOptions.h"
#include "tools/render/RenderSummary.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>

class ZeriZaRirodAudioProcessor;
struct RenderMeters;

/** Runs the real processor over an audio file the way a host renders a track,
    and writes OUT (and the plot and JSON when asked) only once each is complete. */
class Renderer
{
public:
    /** @param measure  also take the figures of the summary (band energies,
                        gain reduction, plot); without it only the audio is made. */
    Renderer (const RenderOptions& options, bool measure);
    ~Renderer();

    /** Checks the input, the preset and every output before anything is written. */
    juce::Result open();

    /** Renders into temporary files beside the outputs, then moves them into
        place. `progress` is called with 0..1 and returns false to abandon the
        render, which leaves every earlier output untouched. */
    juce::Result render (const std::function<bool (double)>& progress);

    const RenderSummary& getSummary() const { return summary; }

    /** Notes for the user, e.g. a bit depth the output format cannot hold. */
    const juce::StringArray& getNotes() const { return notes; }

    /** Reads a preset file through the plug-in's own reader, or says why not. */
    static juce::Result readPresetFile (const juce::File& file, juce::ValueTree& state);

private:
    std::unique_ptr<ZeriZaRirodAudioProcessor> createProcessor() const;
    juce::Result checkOutputs() const;
    juce::Result chooseDepth();
    juce::Result finishFile (const juce::File& written);

    /** --threshold auto: the first pass over IN, which sets the threshold
        (or leaves the default, with a note). */
    juce::Result chooseThreshold (ZeriZaRirodAudioProcessor&, const std::function<bool (double)>& progress);

    /** Loudness and true peak are measured where they are shown: always in a
        summary or JSON of one file, with --loudness on a batch's line per file. */
    bool measuresLoudness() const;

    /** The whole audio pass; `meters` is null when nothing is measured. */
    juce::Result process (ZeriZaRirodAudioProcessor&, juce::AudioFormatWriter&, RenderMeters*,
                          const std::function<bool (double)>& progress);

public:
    /** Where --threshold auto puts Threshold for the demo's voice at its
        level: integrated loudness (dual mono for mono files) plus this. */
    static constexpr double autoThresholdAboveLoudness = 5.85;
    /** A sibilance band this far below the loudness counts as none. */
    static constexpr double noSibilanceBelowLoudness = 40.0;

private:

    RenderOptions options;
    bool measure;
    juce::AudioFormatManager formats;
    std::unique_ptr<juce::AudioFormatReader> reader;
    juce::AudioFormat* outputFormat = nullptr;
    int outputBits = 0;
    bool outputFloat = false;
    juce::StringPairArray metadata;
    juce::ValueTree presetState;
    RenderSummary summary;
    std::unique_ptr<class LoudnessMeter> loudness[2]; // IN and OUT, measured with the render
    std::unique_ptr<class LoudnessMeter> firstPassLoudness; // IN, when --threshold auto's pass measured it
    juce::StringArray notes;
};
