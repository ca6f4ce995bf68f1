#pragma once

#include "tools/render/ChunkPipeline.h"
#include "tools/render/Quantiser.h"

#include <juce_audio_formats/juce_audio_formats.h>

/** The last stage of a render: float WAV goes to the writer as it is, every
    other output through the quantiser (dither, rounding, clamping) as the
    writer's integers. */
class ChunkWriter
{
public:
    /** @param output  the file the user named, for the message when writing fails */
    ChunkWriter (juce::AudioFormatWriter& writer, const juce::File& output, bool outputFloat, int bits, bool dither,
                 int numChannels, int chunkFrames);

    juce::Result operator() (ChunkPipeline::Chunk& chunk);

    /** Samples past full scale, clamped on the way to integers. */
    juce::int64 clippedSamples() const { return clipped; }

private:
    juce::AudioFormatWriter& writer;
    juce::File output;
    bool outputFloat;
    Quantiser quantiser;
    juce::HeapBlock<int> integers;
    int chunkFrames;
    juce::int64 clipped = 0;
};
