#pragma once

#include "tools/render/RenderOptions.h"

#include <vector>

/** One input of a batch and where its output goes. */
struct BatchJob
{
    juce::File input, output;
    juce::String name; // the input's path under its folder, as reports show it
    juce::String problem; // set when the job cannot be run at all
};

/** Turns the inputs of a batch (files, and folders walked for audio files)
    into jobs: sorted by name so every machine sees the same order, cut to
    the shard asked for, each with its output under the output folder. */
struct BatchPlan
{
    static std::vector<BatchJob> make (const RenderOptions& options);

    /** The extensions a folder is searched for. */
    static juce::StringArray audioExtensions();
};
