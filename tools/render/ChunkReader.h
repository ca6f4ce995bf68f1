#pragma once

#include "tools/render/ChunkPipeline.h"
#include "tools/render/PcmWavReader.h"

class InputMemory;

/** The reading stage of a render: IN's audio from the start onwards, 16- and
    24-bit WAV straight from its bytes, everything else through the format's
    own reader. Given room for the whole file, it reads each chunk into its
    place there (so later passes need not read the file again) and points
    the chunk at it. */
class ChunkReader
{
public:
    ChunkReader (const juce::File& file, juce::AudioFormatReader& reader, InputMemory* memory = nullptr);

    juce::Result operator() (ChunkPipeline::Chunk& chunk);

    /** The reading stage of a pass over a file that `memory` already holds. */
    static ChunkPipeline::Stage fromMemory (const InputMemory& memory);

private:
    juce::File file;
    juce::AudioFormatReader& reader;
    std::unique_ptr<PcmWavReader> pcm;
    InputMemory* memory;
};
