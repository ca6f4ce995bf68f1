// How much the renderer costs beyond the signal path: renders a long 24-bit
// stereo WAV file to a 24-bit WAV file on one core, without its summary (as
// --quiet) and with it (the default one-file form: meters, reduction), times
// processBlock alone over the same audio in the same blocks, and prints the
// ratios; then renders a batch of copies on every core.
// Times are the process's CPU time (what the cores spend on it, whatever
// else the machine runs; a render's helper threads included), with the
// wall-clock time beside them.
//
//   zeri_render_bench [minutes of audio, default 5] [rounds, default 5]

#include "plugin/PluginProcessor.h"
#include "tests/TestSignals.h"
#include "tools/render/BatchRenderer.h"
#include "tools/render/Renderer.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 512;

double now() { return juce::Time::getMillisecondCounterHiRes() / 1000.0; }

double cpuNow()
{
    timespec t{};
    clock_gettime (CLOCK_PROCESS_CPUTIME_ID, &t);
    return (double) t.tv_sec + 1e-9 * (double) t.tv_nsec;
}

struct Timing
{
    double cpu, wall;
};

template <typename Work>
Timing timed (Work&& work)
{
    const auto c = cpuNow(), w = now();
    work();
    return { cpuNow() - c, now() - w };
}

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
Timing signalPathSeconds (const juce::File& file)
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

    return timed ([&] {
        for (int pos = 0; pos < audio.getNumSamples(); pos += block)
        {
            juce::AudioBuffer<float> b (audio.getArrayOfWritePointers(), 2, pos,
                                        std::min (block, audio.getNumSamples() - pos));
            processor.processBlock (b, midi);
        }
    });
}

/** One file's render; `summary` as the default one-file form, else as --quiet. */
Timing renderSeconds (const juce::File& in, const juce::File& out, bool summary)
{
    RenderOptions options;
    options.input = in;
    options.output = out;
    options.quiet = ! summary;

    return timed ([&] {
        Renderer renderer (options, summary);
        if (renderer.open().failed() || renderer.render (nullptr).failed())
        {
            std::fprintf (stderr, "the render failed\n");
            std::exit (1);
        }
        if (summary)
            (void) renderer.getSummary().toText();
    });
}

Timing median (const std::vector<Timing>& v)
{
    std::vector<double> c, w;
    for (const auto& t : v)
    {
        c.push_back (t.cpu);
        w.push_back (t.wall);
    }
    return { median (c), median (w) };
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

    std::vector<Timing> alone, quiet, summarised;
    for (int round = 0; round < rounds; ++round) // alternated, so all see the same machine load
    {
        alone.push_back (signalPathSeconds (in));
        quiet.push_back (renderSeconds (in, out, false));
        out.deleteFile();
        summarised.push_back (renderSeconds (in, out, true));
        out.deleteFile();
    }

    const auto a = median (alone), q = median (quiet), s = median (summarised);
    std::printf ("%.0f s of 24-bit stereo WAV at 48 kHz to 24-bit WAV, block %d, median of %d rounds\n", seconds,
                 block, rounds);
    std::printf ("                           CPU time (x real time)   wall clock (x real time)\n");
    const auto line = [seconds] (const char* what, Timing t) {
        std::printf ("%-26s %7.3f s %7.0f x      %7.3f s %7.0f x\n", what, t.cpu, seconds / t.cpu, t.wall,
                     seconds / t.wall);
    };
    line ("signal path alone", a);
    line ("renderer --quiet", q);
    line ("renderer with summary", s);
    std::printf ("ratios (CPU): --quiet / signal path %.2f, summary / --quiet %.2f\n", q.cpu / a.cpu, s.cpu / q.cpu);
    const auto r = q.wall;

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
