// How much the renderer costs beyond the signal path: renders a long 24-bit
// stereo WAV file to a 24-bit WAV file on one core, without its summary (as
// --quiet), with the summary's meters but no loudness (as --quiet with
// --plot), with the whole summary (the default one-file form: meters,
// reduction, loudness and true peak), and with --threshold auto as well;
// times processBlock alone and one loudness meter alone over the same audio
// in the same blocks, and prints the ratios; then renders a batch of copies
// on every core (left out when rounds are given as negative).
// Times are the process's CPU time (what the cores spend on it, whatever
// else the machine runs; a render's helper threads included), with the
// wall-clock time beside them.
//
//   zeri_render_bench [minutes of audio, default 5] [rounds, default 5]

#include "plugin/PluginProcessor.h"
#include "bench/LongSpeechFile.h"
#include "tools/render/BatchRenderer.h"
#include "tools/render/LoudnessMeter.h"
#include "tools/render/Renderer.h"

#include <algorithm>
#include <cmath>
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

juce::AudioBuffer<float> readWhole (const juce::File& file)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (new juce::FileInputStream (file), true));
    juce::AudioBuffer<float> audio (2, (int) reader->lengthInSamples);
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    return audio;
}

/** One loudness meter alone over audio held in memory, in the renderer's chunks;
    `oversampled` gets the frames the true peak's oversampling ran on. */
Timing meterSeconds (const juce::AudioBuffer<float>& audio, bool truePeak, juce::int64& oversampled)
{
    return timed ([&] {
        LoudnessMeter meter (rate, 2, truePeak);
        constexpr int chunk = 32768;
        for (int pos = 0; pos < audio.getNumSamples(); pos += chunk)
        {
            const juce::AudioBuffer<float> part (const_cast<float* const*> (audio.getArrayOfReadPointers()), 2, pos,
                                                 std::min (chunk, audio.getNumSamples() - pos));
            meter.add (part, part.getNumSamples());
        }
        meter.finish();
        oversampled = meter.truePeakFrames();
        if (! std::isfinite (meter.integratedLufs()))
            std::fprintf (stderr, "no loudness\n");
    });
}

/** processBlock alone over the whole file, held in memory. */
Timing signalPathSeconds (const juce::File& file)
{
    auto audio = readWhole (file);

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

enum class Form { quiet, meters, summary, thresholdAuto };

/** One file's render in one of the command line's forms. */
Timing renderSeconds (const juce::File& in, const juce::File& out, Form form)
{
    RenderOptions options;
    options.input = in;
    options.output = out;
    const bool summary = form != Form::quiet;
    options.quiet = form == Form::quiet || form == Form::meters; // the loudness is measured where it is shown
    options.thresholdAuto = form == Form::thresholdAuto;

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
    const int roundsArg = argc > 2 ? std::atoi (argv[2]) : 5;
    const int rounds = std::max (1, std::abs (roundsArg));
    const double seconds = std::ceil (minutes * 6.0) * 10.0;

    juce::ScopedJuceInitialiser_GUI juce;
    const auto dir = juce::File::getSpecialLocation (juce::File::tempDirectory)
                         .getChildFile ("zeri-render-bench-" + juce::Uuid().toString());
    dir.createDirectory();
    const auto in = dir.getChildFile ("long.wav"), out = dir.getChildFile ("out.wav");
    writeLongSpeechFile (in, seconds);

    std::vector<Timing> alone, quiet, meters, summarised, autoThreshold, integrated, withPeak;
    const auto audio = readWhole (in);
    juce::int64 oversampled = 0;
    for (int round = 0; round < rounds; ++round) // alternated, so all see the same machine load
    {
        alone.push_back (signalPathSeconds (in));
        integrated.push_back (meterSeconds (audio, false, oversampled));
        withPeak.push_back (meterSeconds (audio, true, oversampled));
        for (auto [form, times] : { std::pair (Form::quiet, &quiet), std::pair (Form::meters, &meters),
                                    std::pair (Form::summary, &summarised), std::pair (Form::thresholdAuto, &autoThreshold) })
        {
            times->push_back (renderSeconds (in, out, form));
            out.deleteFile();
        }
    }

    const auto a = median (alone), q = median (quiet), m = median (meters), s = median (summarised);
    const auto t = median (autoThreshold);
    std::printf ("%.0f s of 24-bit stereo WAV at 48 kHz to 24-bit WAV, block %d, median of %d rounds\n", seconds,
                 block, rounds);
    std::printf ("                           CPU time (x real time)   wall clock (x real time)\n");
    const auto line = [seconds] (const char* what, Timing time) {
        std::printf ("%-26s %7.3f s %7.0f x      %7.3f s %7.0f x\n", what, time.cpu, seconds / time.cpu, time.wall,
                     seconds / time.wall);
    };
    line ("signal path alone", a);
    line ("renderer --quiet", q);
    line ("  meters, no loudness", m);
    line ("renderer with summary", s);
    line ("  --threshold auto", t);
    line ("one loudness meter alone", median (integrated));
    line ("  with true peak", median (withPeak));
    std::printf ("  (oversampled where the peak could be: %.1f %% of the frames)\n",
                 100.0 * (double) oversampled / audio.getNumSamples());
    std::printf ("ratios (CPU): --quiet / signal path %.2f, meters / --quiet %.2f, summary / --quiet %.2f,\n"
                 "              loudness: summary / meters %.2f, --threshold auto / summary %.2f\n",
                 q.cpu / a.cpu, m.cpu / q.cpu, s.cpu / q.cpu, s.cpu / m.cpu, t.cpu / s.cpu);
    const auto r = q.wall;
    if (roundsArg < 0)
    {
        dir.deleteRecursively();
        return 0;
    }

    // The same audio cut into one file per job and two more, rendered at once.
    const int jobs = BatchRenderer::defaultJobs(), files = 2 * jobs;
    const auto batchIn = dir.getChildFile ("batch");
    batchIn.createDirectory();
    for (int i = 0; i < files; ++i)
        writeLongSpeechFile (batchIn.getChildFile (juce::String (i) + ".wav"), std::ceil (seconds / files / 10.0) * 10.0);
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
