#pragma once

#include "plugin/base/Parameters.h"

#include <map>

/** What one zeri-render command line asks for. */
struct RenderOptions
{
    juce::File input, output;
    juce::File presetFile, plotFile, jsonFile; // empty when not given

    // The de-essing events: a CSV file and an Audacity label track. With -o
    // they are asked for without a name and go beside each output.
    juce::File eventsFile, labelsFile;
    bool eventsBeside = false, labelsBeside = false;
    double eventAboveDb = 1.0, eventJoinMs = 50.0;
    std::map<Param, float> values; // explicit --<id> options, real units
    // --threshold auto[OFFSET]: Threshold follows the input's loudness.
    bool thresholdAuto = false;
    double thresholdOffset = 0;
    bool loudness = false; // --loudness: LUFS and true peak of IN and OUT

    int blockSize = 512;
    bool quiet = false;
    bool helpRequested = false;

    /** Output depth: 0 follows the input; 32 means 32-bit float. */
    int bits = 0;
    bool dither = true; // TPDF on integer outputs

    // Many files: given by -o DIR, with the inputs (files or folders) in `inputs`.
    juce::File outputDir;
    juce::Array<juce::File> inputs;
    juce::String outputFormat; // "wav", "aiff", "flac"; empty keeps each input's
    int jobs = 0; // 0: one per core
    int shardIndex = 1, shardCount = 1; // --shard K/N, K from 1
    bool overwrite = false;

    bool isBatch() const { return outputDir != juce::File(); }
    bool wantsEvents() const
    {
        return eventsFile != juce::File() || labelsFile != juce::File() || eventsBeside || labelsBeside;
    }

    /** Reads the arguments after the program name. Relative paths are taken
        from the current folder. On failure returns a one-line message and
        leaves the options half-filled. */
    juce::String parse (const juce::StringArray& args);

    static juce::String usage();

    static constexpr int maxBlockSize = 65536;
};

/** A value with as many decimals as it needs: 0.05, 12000, -36.5. */
juce::String formatNumber (double value);
