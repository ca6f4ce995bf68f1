/*
 * Writes each rendered chunk to the output: float output goes to the writer unchanged, other
 * output is quantised channel by channel into one reused integer block, with clamped samples
 * counted, and a failed write becomes an error naming the file.
 */
#include "tools/render/ChunkWriter.h"

#include "tools/render/OutputFile.h"

ChunkWriter::ChunkWriter (juce::AudioFormatWriter& w, const juce::File& o, bool f, int bits, bool dither,
                          int numChannels, int frames)
    : writer (w),
      output (o),
      outputFloat (f),
      quantiser (f ? 24 : bits, dither, numChannels),
      integers ((size_t) (numChannels * frames)),
      chunkFrames (frames)
{
}

juce::Result ChunkWriter::operator() (ChunkPipeline::Chunk& c)
{
    bool written = false;
    if (outputFloat)
        written = writer.writeFromAudioSampleBuffer (c.audio(), 0, c.n);
    else
    {
        // Channel ch's integers start ch * chunkFrames into the one block.
        const int* channels[2] = { integers.get(), integers.get() + chunkFrames };
        for (int ch = 0; ch < c.numChannels; ++ch)
            clipped += quantiser.convert (c.channels[ch], integers.get() + ch * chunkFrames, c.n, ch);
        written = writer.write (channels, c.n);
    }

    if (! written)
        return juce::Result::fail ("writing " + OutputFile::quoted (output) + " failed (is the disk full?)");
    return juce::Result::ok();
}
