// What one file's render gains from its reading and writing threads and from
// reading IN once under --threshold auto, in wall-clock time: writes a long
// 24-bit stereo WAV file of speech-like audio (and a FLAC copy), renders it
// in process on three threads and on one, and with --threshold auto (the FLAC
// copy decoded once and twice); then runs the zeri-render command in its default form and,
// when ffmpeg is on PATH, ffmpeg's deesser filter on the same file to a
// 24-bit WAV file, and prints the ratio. Wall-clock times on a shared
// machine only ever come out too long, so each figure is the best of the
// rounds (the forms alternate, so all see the same load); ratios, never limits.
//
//   zeri_pipeline_bench [minutes of audio, default 10] [rounds, default 5]

#include "bench/LongSpeechFile.h"
#include "tools/render/Renderer.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace
{
constexpr double rate = 48000.0;

double now() { return juce::Time::getMillisecondCounterHiRes() / 1000.0; }

struct Way
{
    bool threaded = true, thresholdAuto = false, readOnce = true;
};

/** One render in process, as the default one-file form makes it (with its summary). */
double renderSeconds (const juce::File& in, const juce::File& out, Way way)
{
    RenderOptions options;
    options.input = in;
    options.output = out;
    options.thresholdAuto = way.thresholdAuto;

    const auto start = now();
    Renderer renderer (options, true);
    renderer.setThreaded (way.threaded);
    renderer.setMemoryLimit (way.readOnce ? Renderer::defaultMemoryLimit : 0);
    if (renderer.open().failed() || renderer.render (nullptr).failed())
    {
        std::fprintf (stderr, "the render failed\n");
        std::exit (1);
    }
    (void) renderer.getSummary().toText();
    const auto seconds = now() - start;
    out.deleteFile();
    return seconds;
}

/** A command's wall-clock time, start to exit; negative when it cannot run or fails. */
double commandSeconds (const juce::StringArray& command)
{
    const auto start = now();
    juce::ChildProcess child;
    if (! child.start (command))
        return -1;
    const auto said = child.readAllProcessOutput();
    child.waitForProcessToFinish (-1);
    if (child.getExitCode() != 0)
    {
        std::fprintf (stderr, "%s failed: %s\n", command[0].toRawUTF8(), said.toRawUTF8());
        return -1;
    }
    return now() - start;
}

bool onPath (const juce::String& program)
{
    juce::ChildProcess which;
    return which.start (juce::StringArray{ "which", program }) && which.readAllProcessOutput().isNotEmpty();
}

double best (const std::vector<double>& v) { return *std::min_element (v.begin(), v.end()); }
} // namespace

int main (int argc, char** argv)
{
    const double minutes = argc > 1 ? std::atof (argv[1]) : 10.0;
    const int rounds = argc > 2 ? std::max (1, std::atoi (argv[2])) : 5;
    const double seconds = std::ceil (minutes * 6.0) * 10.0;

    juce::ScopedJuceInitialiser_GUI juce;
    const auto dir = juce::File::getSpecialLocation (juce::File::tempDirectory)
                         .getChildFile ("zeri-pipeline-bench-" + juce::Uuid().toString());
    dir.createDirectory();
    const auto wav = dir.getChildFile ("long.wav"), flac = dir.getChildFile ("long.flac");
    const auto out = dir.getChildFile ("out.wav");
    writeLongSpeechFile (wav, seconds);
    writeLongSpeechFile (flac, seconds);

    struct Row
    {
        const char* what;
        juce::File in;
        Way way;
        std::vector<double> times {};
    };
    std::vector<Row> rows{
        { "default form, 3 threads", wav, { true, false, true } },
        { "default form, 1 thread", wav, { false, false, true } },
        { "--threshold auto", wav, { true, true, true } },
        { "FLAC in, auto, decoded once", flac, { true, true, true } },
        { "FLAC in, auto, decoded twice", flac, { true, true, false } },
    };

    const bool hasFfmpeg = onPath ("ffmpeg");
    std::vector<double> command, ffmpeg;
    for (int round = 0; round < rounds; ++round)
    {
        for (auto& row : rows)
            row.times.push_back (renderSeconds (row.in, out, row.way));

        command.push_back (commandSeconds ({ ZERI_RENDER_PATH, wav.getFullPathName(), out.getFullPathName() }));
        out.deleteFile();
        if (hasFfmpeg)
        {
            ffmpeg.push_back (commandSeconds ({ "ffmpeg", "-nostdin", "-v", "error", "-y", "-i", wav.getFullPathName(),
                                                "-af", "deesser", "-c:a", "pcm_s24le", out.getFullPathName() }));
            out.deleteFile();
        }
    }

    std::printf ("%.0f s of 24-bit stereo WAV at 48 kHz to 24-bit WAV (FLAC rows: to 24-bit WAV from a FLAC copy), "
                 "wall clock, best of %d rounds, %d cores\n",
                 seconds, rounds, juce::SystemStats::getNumCpus());
    for (const auto& row : rows)
        std::printf ("%-32s %7.3f s %7.0f x real time\n", row.what, best (row.times), seconds / best (row.times));
    std::printf ("ratios: 1 thread / 3 threads %.2f; --threshold auto / default form %.2f; FLAC decoded twice / once %.2f\n",
                 best (rows[1].times) / best (rows[0].times), best (rows[2].times) / best (rows[0].times),
                 best (rows[4].times) / best (rows[3].times));

    const auto ours = best (command);
    std::printf ("%-32s %7.3f s %7.0f x real time\n", "zeri-render IN OUT (command)", ours, seconds / ours);
    if (! hasFfmpeg)
        std::printf ("ffmpeg is not on PATH: no comparison with its deesser filter\n");
    else if (best (ffmpeg) < 0)
        std::printf ("ffmpeg failed: no comparison with its deesser filter\n");
    else
        std::printf ("%-32s %7.3f s %7.0f x real time; it takes %.2f x zeri-render's time\n",
                     "ffmpeg -af deesser (command)", best (ffmpeg), seconds / best (ffmpeg), best (ffmpeg) / ours);

    dir.deleteRecursively();
    return 0;
}
