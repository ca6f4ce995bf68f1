/*
 * Reads a render's input chunk by chunk. Reading goes through a PcmWavReader when one opened for
 * the file, and otherwise through the format's reader at each chunk's position. With InputMemory,
 * each chunk is first pointed into the in-memory copy, so the read fills that copy.
 */
#include "tools/render/ChunkReader.h"

#include "tools/render/InputMemory.h"
#include "tools/render/OutputFile.h"

namespace
{
void pointAt (ChunkPipeline::Chunk& c, const InputMemory& memory)
{
    for (int ch = 0; ch < c.numChannels; ++ch)
        c.channels[ch] = memory.at (ch, c.pos);
}
} // namespace

ChunkReader::ChunkReader (const juce::File& f, juce::AudioFormatReader& r, InputMemory* m)
    : file (f), reader (r), pcm (PcmWavReader::open (f, r)), memory (m)
{
}

juce::Result ChunkReader::operator() (ChunkPipeline::Chunk& c)
{
    if (memory != nullptr)
        pointAt (c, *memory);

    auto buffer = c.audio();
    // The PcmWavReader is given no position, so it depends on chunks arriving in file order from
    // the start.
    if (! (pcm != nullptr ? pcm->read (buffer, c.n) : reader.read (&buffer, 0, c.n, c.pos, true, true)))
        return juce::Result::fail ("cannot read " + OutputFile::quoted (file) + " past "
                                   + juce::String ((double) c.pos / reader.sampleRate, 2) + " s: the file is damaged");
    return juce::Result::ok();
}

ChunkPipeline::Stage ChunkReader::fromMemory (const InputMemory& memory)
{
    // The stage keeps a reference, so memory must outlive it.
    return [&memory] (ChunkPipeline::Chunk& c)
    {
        pointAt (c, memory);
        return juce::Result::ok();
    };
}
