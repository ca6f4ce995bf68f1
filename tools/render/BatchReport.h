#pragma once

#include "tools/render/BatchPlan.h"

#include <vector>

/** What became of each file of a batch, as lines for people and one JSON
    document for scripts. */
struct BatchReport
{
    enum class Status
    {
        notRendered, // interrupted before it was finished
        rendered,
        skipped,
        failed
    };

    struct Entry
    {
        BatchJob job;
        Status status = Status::notRendered;
        juce::String message; // why it failed
        double audioSeconds = 0, renderSeconds = 0;
        juce::String outputFormat, dither;
        juce::StringArray notes; // what the render left out or changed (metadata, bit depth)
        bool thresholdAuto = false;
        double thresholdDb = 0; // the threshold --threshold auto chose
        bool hasLoudness = false; // --loudness: IN and OUT, minus infinity for silence
        double loudnessIn = 0, loudnessOut = 0, truePeakIn = 0, truePeakOut = 0;
    };

    std::vector<Entry> entries;
    double wallSeconds = 0;
    int jobs = 0, shardIndex = 1, shardCount = 1;
    bool interrupted = false;

    int count (Status s) const;
    double audioSecondsRendered() const;

    /** One line per file, then the total. */
    juce::String toText() const;
    juce::String totalLine() const;
    juce::String toJson() const;

    static juce::String nameOf (Status s);
};
