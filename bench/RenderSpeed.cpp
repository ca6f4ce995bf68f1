// How much the renderer costs beyond the signal path: renders a long 24-bit
// stereo WAV file to a 24-bit WAV file on one core, times processBlock alone
// over the same audio in the same blocks, and prints the ratio; then renders
// a batch of copies on every core.
//
//   zeri_render_bench [minutes of audio, default 5] [rounds, default 5]

#include "plugin/PluginProcessor.h"
#include "tests/TestSignals.h"
#include "tools/render/BatchRenderer.h"
#include "tools/render/Renderer.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 512;

double now() { return juce::Time::getMillisecondCounterHiRes() / 1000.0; }

double median (std::vector<double> v)
{
    std::sort (v.begin(), v.end());
    return v[v.size() / 2];
}

void writeLongFile (const juce::File& file, double seconds)
{
    const auto tile = testsignals::speechLike (rate, 10.0);
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (new juce::FileOutputStream (file), rate, 2, 24, {}, 0));
    for (double done = 0; done < seconds; done += 10.0)
        writer->writeFromAudioSampleBuffer (tile, 0, tile.getNumSamples());
}

/** processBlock alone over the whole file, held in memory. */
double signalPathSeconds (const juce::File& file)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (new juce::FileInputStream (file), true));
    juce::AudioBuffer<float> audio (2, (int) reader->lengthInSamples);
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);

    ZeriZaRirodAudioProcessor processor;
    processor.setBusesLayout ({ { juce::AudioChannelSet::stereo() }, { juce::AudioChannelSet::stereo() } });
    processor.setNonRealtime (true);
    processor.setRateAndBufferSizeDetails (rate, block);
    processor.prepareToPlay (rate, block);
    juce::MidiBuffer midi;

    const auto start = now();
    for (int pos = 0; pos < audio.getNumSamples(); pos += block)
    {
        juce::AudioBuffer<float> b (audio.getArrayOfWritePointers(), 2, pos, std::min (block, audio.getNumSamples() - pos));
        processor.processBlock (b, midi);
    }
    return now() - start;
}

double renderSeconds (const juce::File& in, const juce::File& out)
{
    RenderOptions options;
    options.input = in;
    options.output = out;
    options.quiet = true;

    const auto start = now();
    Renderer renderer (options, false);
    if (renderer.open().failed() || renderer.render (nullptr).failed())
    {
        std::fprintf (stderr, "the render failed\n");
        std::exit (1);
    }
    return now() - start;
}
} // namespace

int main (int argc, char** argv)
{
    const double minutes = argc > 1 ? std::atof (argv[1]) : 5.0;
    const int rounds = argc > 2 ? std::max (1, std::atoi (argv[2])) : 5;
    const double seconds = std::ceil (minutes * 6.0) * 10.0;

    juce::ScopedJuceInitialiser_GUI juce;
    const auto dir = juce::File::getSpecialLocation (juce::File::tempDirectory)
                         .getChildFile ("zeri-render-bench-" + juce::Uuid().toString());
    dir.createDirectory();
    const auto in = dir.getChildFile ("long.wav"), out = dir.getChildFile ("out.wav");
    writeLongFile (in, seconds);

    std::vector<double> alone, rendered;
    for (int r = 0; r < rounds; ++r) // alternated, so both see the same machine load
    {
        alone.push_back (signalPathSeconds (in));
        rendered.push_back (renderSeconds (in, out));
        out.deleteFile();
    }

    const auto a = median (alone), r = median (rendered);
    std::printf ("%.0f s of 24-bit stereo WAV at 48 kHz to 24-bit WAV, block %d, median of %d rounds\n", seconds,
                 block, rounds);
    std::printf ("signal path alone      %8.3f s  %7.0f x real time\n", a, seconds / a);
    std::printf ("renderer, one core     %8.3f s  %7.0f x real time\n", r, seconds / r);
    std::printf ("ratio renderer / signal path alone: %.2f\n", r / a);

    // The same audio cut into one file per job and two more, rendered at once.
    const int jobs = BatchRenderer::defaultJobs(), files = 2 * jobs;
    const auto batchIn = dir.getChildFile ("batch");
    batchIn.createDirectory();
    for (int i = 0; i < files; ++i)
        writeLongFile (batchIn.getChildFile (juce::String (i) + ".wav"), std::ceil (seconds / files / 10.0) * 10.0);
    const double batchAudio = std::ceil (seconds / files / 10.0) * 10.0 * files;

    std::vector<double> batch;
    for (int round = 0; round < rounds; ++round)
    {
        const auto batchOut = dir.getChildFile ("batch-out");
        RenderOptions options;
        options.inputs.add (batchIn);
        options.outputDir = batchOut;
        options.quiet = true;
        const auto start = now();
        if (BatchRenderer (options).run ([] { return false; }) != 0)
            return 1;
        batch.push_back (now() - start);
        batchOut.deleteRecursively();
    }

    const auto b = median (batch);
    std::printf ("batch, %d files on %d cores %6.3f s  %7.0f x real time (%.2f x one core)\n", files, jobs, b,
                 batchAudio / b, (batchAudio / b) / (seconds / r));

    dir.deleteRecursively();
    return 0;
}
