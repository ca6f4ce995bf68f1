#pragma once

#include "tools/render/ChunkPipeline.h"
#include "tools/render/RenderOptions.h"
#include "tools/render/RenderSummary.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>

class ZeriZaRirodAudioProcessor;
class InputMemory;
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

    /** Whether one file's reading, signal path and writing run on three
        threads (the default when this process has two cores or more), or
        all on the caller's. The output is the same to the bit. */
    void setThreaded (bool t) { threaded = t; }

    /** --threshold auto measures IN before rendering it. A file that must
        be decoded (FLAC, Ogg Vorbis, MP3) and whose samples as floats take
        at most this much memory is decoded once: the measuring pass keeps
        the samples and the render reads them from there. 384 MiB holds 17
        minutes of stereo at 48 kHz and stays well within the memory per
        core of shared machines and cluster nodes (a batch renders one file
        per core); longer files are decoded twice. WAV and AIFF files are
        always read twice: the second read comes from the page cache. */
    static constexpr juce::int64 defaultMemoryLimit = (juce::int64) 384 << 20;
    void setMemoryLimit (juce::int64 bytes) { memoryLimit = bytes; }

private:
    /** WAV or AIFF: samples stored as they are, not decoded. */
    static bool isUncompressed (const juce::AudioFormatReader&);

    std::unique_ptr<ZeriZaRirodAudioProcessor> createProcessor() const;
    juce::Result checkOutputs() const;
    juce::Result chooseDepth();
    juce::Result finishFile (const juce::File& written);

    /** --threshold auto: the first pass over IN, which sets the threshold
        (or leaves the default, with a note). When `memory` has room for
        IN, it keeps what was read. */
    juce::Result chooseThreshold (ZeriZaRirodAudioProcessor&, ChunkPipeline&, InputMemory* memory,
                                  const std::function<bool (double)>& progress);

    /** Loudness and true peak are measured where they are shown: always in a
        summary or JSON of one file, with --loudness on a batch's line per file. */
    bool measuresLoudness() const;

    /** The whole audio pass, from `memory` when it holds IN; `meters` is null when nothing is measured. */
    juce::Result process (ZeriZaRirodAudioProcessor&, ChunkPipeline&, const InputMemory* memory,
                          juce::AudioFormatWriter&, RenderMeters*, const std::function<bool (double)>& progress);

    RenderOptions options;
    bool measure;
    bool threaded;
    juce::int64 memoryLimit = defaultMemoryLimit;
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
