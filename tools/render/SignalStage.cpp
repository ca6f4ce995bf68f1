/*
 * Runs one chunk through the processor in blocks that never cross a multiple of the host block
 * size and, when render meters are given, never cross a gain reduction cell either. That way each
 * reading of the processor's gain reduction falls into one cell. The input is copied before
 * processing because processBlock overwrites the chunk's samples in place. The band meters then
 * compare that copy with the result.
 */
#include "tools/render/SignalStage.h"

#include "plugin/PluginProcessor.h"
#include "tools/render/RenderMeters.h"

// When nothing is measured, the input copy gets zero frames, since it is never used.
SignalStage::SignalStage (ZeriZaRirodAudioProcessor& p, int b, int numChannels, int chunkFrames, Meters m)
    : processor (p), blockSize (b), meters (m), inputCopy (numChannels, m.render != nullptr ? chunkFrames : 0)
{
}

void SignalStage::operator() (ChunkPipeline::Chunk& c)
{
    const auto pos = c.pos;
    const int n = c.n;
    auto* const measured = meters.render;
    auto buffer = c.audio();

    if (measured != nullptr)
    {
        // The band meters compare the input with the output over the same samples.
        for (int ch = 0; ch < c.numChannels; ++ch)
            inputCopy.copyFrom (ch, 0, buffer, ch, 0, n);
        if (meters.drawsPlot)
            measured->plot.addInput (buffer, n, pos);
    }

    for (int done = 0; done < n;)
    {
        // For example, with blockSize 512, pos 1000 and done 0, 1000 % 512 is 488, so the first
        // block is at most 24 frames long and the next one starts on a block boundary.
        int count = juce::jmin (blockSize - (int) ((pos + done) % blockSize), n - done);
        if (measured != nullptr)
        {
            // Host blocks are cut again at the meter's cells: the output stays the same to the bit.
            const int cell = measured->reduction.cellSamples();
            count = juce::jmin (count, cell - (int) ((pos + done) % cell));
        }
        juce::AudioBuffer<float> block (c.channels, c.numChannels, done, count);
        processor.processBlock (block, midi);
        if (measured != nullptr)
            measured->reduction.add (pos + done, count, processor.gainReductionDb.load (std::memory_order_relaxed));
        done += count;
    }

    if (measured != nullptr)
        measured->bands.add (inputCopy, buffer, n);
    if (measured != nullptr && meters.drawsPlot)
        measured->plot.addOutput (buffer, n, pos);
}
