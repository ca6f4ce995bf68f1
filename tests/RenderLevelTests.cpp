#include "RenderFixture.h"
#include "TestSignals.h"

#include <ebur128.h>

namespace
{
/** The demo's voice (scripts/demo.sh) at 48 kHz, 24-bit stereo, its peaks
    at `peakDb` dBFS; made once per level with espeak-ng and sox. */
juce::File demoSpeech (int peakDb)
{
    static const Folder speech; // removed when the tests end
    const auto& dir = speech.dir;
    const auto file = dir.getChildFile ("speech" + juce::String (peakDb) + ".wav");
    if (file.existsAsFile())
        return file;

    const auto voice = dir.getChildFile ("voice.wav");
    if (! voice.existsAsFile())
    {
        juce::ChildProcess espeak;
        const juce::String text ("She sells seashells by the seashore. Six sticky skeletons sat still, sipping sweet sodas.\n"
                                 "Sam's sister Susan should stop stressing; it's just sixty-six tiny toasts.");
        EXPECT_TRUE (espeak.start (juce::StringArray{ "espeak-ng", "-v", "en-us", "-s", "150", "-w",
                                                      voice.getFullPathName(), text }));
        espeak.waitForProcessToFinish (60000);
    }
    juce::ChildProcess sox;
    EXPECT_TRUE (sox.start (juce::StringArray{ "sox", voice.getFullPathName(), "-r", "48000", "-c", "2", "-b", "24",
                                               file.getFullPathName(), "rate", "-v", "48000", "norm",
                                               juce::String (peakDb) }));
    sox.waitForProcessToFinish (60000);
    EXPECT_TRUE (file.existsAsFile()) << "espeak-ng and sox make the demo's speech (scripts/setup.sh installs them)";
    return file;
}

struct Reading
{
    double lufs, dbtp;
};

/** A second, independent reading of a file: libebur128 over every sample, true peak included. */
Reading ebur128Reading (const juce::File& file)
{
    const auto audio = readAudio (file).samples;
    const int channels = audio.getNumChannels();
    auto* st = ebur128_init ((unsigned) channels, 48000, EBUR128_MODE_I | EBUR128_MODE_TRUE_PEAK);
    std::vector<float> frames ((size_t) (audio.getNumSamples() * channels));
    for (int i = 0; i < audio.getNumSamples(); ++i)
        for (int ch = 0; ch < channels; ++ch)
            frames[(size_t) (i * channels + ch)] = audio.getSample (ch, i);
    ebur128_add_frames_float (st, frames.data(), (size_t) audio.getNumSamples());
    Reading r{};
    ebur128_loudness_global (st, &r.lufs);
    double peak = 0;
    for (int ch = 0; ch < channels; ++ch)
    {
        double p = 0;
        ebur128_true_peak (st, (unsigned) ch, &p);
        peak = std::max (peak, p);
    }
    r.dbtp = 20.0 * std::log10 (peak);
    ebur128_destroy (&st);
    return r;
}

std::vector<double> eventStarts (const juce::File& csv)
{
    std::vector<double> starts;
    auto lines = juce::StringArray::fromLines (csv.loadFileAsString().trim());
    lines.remove (0);
    for (const auto& line : lines)
        starts.push_back (line.upToFirstOccurrenceOf (",", false, false).getDoubleValue());
    return starts;
}
} // namespace

// The same voice recorded at three levels: --threshold auto treats it alike
// (the very same events, with the very same reduction), the fixed default
// threshold does not.
TEST (RenderLevels, AutoThresholdTreatsTheSameVoiceAlikeAtAnyLevel)
{
    Folder folder;
    struct Result
    {
        double peak, mean, threshold;
        std::vector<double> starts;
        juce::String events;
    };
    std::map<juce::String, std::vector<Result>> results; // "auto" or "fixed" -> per level

    for (int level : { -30, -20, -10 })
        for (const juce::String mode : { "auto", "fixed" })
        {
            SCOPED_TRACE (mode + " " + juce::String (level));
            const auto name = mode + juce::String (-level);
            juce::StringArray args{ demoSpeech (level).getFullPathName(), folder.path (name + ".wav"), "--json",
                                    folder.path (name + ".json"), "--events", folder.path (name + ".csv"), "--quiet" };
            if (mode == "auto")
            {
                args.addArray ({ "--threshold", "auto" });
            }
            const auto run = render (args);
            ASSERT_EQ (run.exitCode, 0) << run.output;

            const auto json = readJson (folder (name + ".json"));
            results[mode].push_back ({ (double) json["gainReductionDb"]["peak"], (double) json["gainReductionDb"]["mean"],
                                       (double) json["parameters"]["threshold"], eventStarts (folder (name + ".csv")),
                                       folder (name + ".csv").loadFileAsString() });
            if (mode == "auto")
            {
                EXPECT_NEAR ((double) json["thresholdAuto"]["thresholdDb"], (double) json["parameters"]["threshold"], 0.01);
            }
        }

    // At the demo's level (peaks at -20 dBFS) auto is calibrated to the default threshold.
    EXPECT_NEAR (results["auto"][1].threshold, -30.0, 0.3);
    EXPECT_NEAR (results["auto"][0].threshold, results["auto"][1].threshold - 10.0, 0.1);
    EXPECT_NEAR (results["auto"][2].threshold, results["auto"][1].threshold + 10.0, 0.1);

    const auto& a = results["auto"];
    ASSERT_GT (a[1].starts.size(), 10u);
    for (size_t i : { 0u, 2u })
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (a[i].mean, a[1].mean);
        EXPECT_EQ (a[i].peak, a[1].peak);
        EXPECT_EQ (a[i].events, a[1].events); // every event's start, end, peak and mean
    }

    // The fixed default: much more at +10 dB, almost nothing at -10 dB.
    const auto& f = results["fixed"];
    EXPECT_NEAR (f[1].mean, a[1].mean, 0.3);
    EXPECT_GT (f[2].mean, f[1].mean + 2.0);
    EXPECT_LT (f[0].mean, f[1].mean - 2.0);
    EXPECT_GT (f[2].starts.size(), f[0].starts.size());
}

// EBU Tech 3341, case 1: a 1 kHz sine at -23 dBFS in both channels reads
// -23.0 LUFS, on one line of the default summary.
TEST (RenderLevels, LoudnessOfTheTech3341Sine)
{
    Folder folder;
    juce::AudioBuffer<float> sine (2, 48000 * 10);
    const auto amplitude = std::pow (10.0, -23.0 / 20.0);
    for (int i = 0; i < sine.getNumSamples(); ++i)
        for (int ch = 0; ch < 2; ++ch)
            sine.setSample (ch, i, (float) (amplitude * std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * i / 48000.0)));
    writeAudio (folder ("sine.wav"), sine);

    const auto run = render ({ folder.path ("sine.wav"), folder.path ("out.wav"), "--json", folder.path ("s.json") });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    int found = 0;
    for (const auto& line : juce::StringArray::fromLines (run.output))
        if (line.startsWith ("  loudness "))
        {
            ++found;
            EXPECT_TRUE (line.contains ("-23.0 LUFS before") && line.contains ("; true peak -23.0 dBTP before")) << line;
        }
    EXPECT_EQ (found, 1) << run.output;
    const auto loudness = readJson (folder ("s.json"))["loudness"];
    EXPECT_NEAR ((double) loudness["inputLufs"], -23.0, 0.1);
    EXPECT_NEAR ((double) loudness["inputTruePeakDbtp"], -23.0, 0.1);
}

// The summary's loudness and true peak of the demo's speech, stereo and
// mono, are what a second reading of the files (libebur128 over every
// sample) says; also when IN's come from --threshold auto's first pass
// (whose own figure counts a mono file twice, the summary's once).
TEST (RenderLevels, LoudnessAgreesWithASecondReadingOfTheFiles)
{
    Folder folder;
    const auto stereo = demoSpeech (-20);
    auto audio = readAudio (stereo).samples;
    writeAudio (folder ("mono.wav"), juce::AudioBuffer<float> (audio.getArrayOfWritePointers(), 1, audio.getNumSamples()), 24);

    for (const auto& in : { stereo, folder ("mono.wav") })
        for (const bool autoThreshold : { false, true })
        {
            SCOPED_TRACE (in.getFileName() + (autoThreshold ? " with --threshold auto" : ""));
            juce::StringArray args{ in.getFullPathName(), folder.path ("out.wav"), "--bits", "32f", "--json",
                                    folder.path ("s.json"), "--quiet" };
            if (autoThreshold)
                args.addArray ({ "--threshold", "auto" });
            const auto run = render (args);
            ASSERT_EQ (run.exitCode, 0) << run.output;

            const auto json = readJson (folder ("s.json"));
            const auto loudness = json["loudness"];
            const auto before = ebur128Reading (in), after = ebur128Reading (folder ("out.wav"));
            EXPECT_NEAR ((double) loudness["inputLufs"], before.lufs, 0.01);
            EXPECT_NEAR ((double) loudness["outputLufs"], after.lufs, 0.01);
            EXPECT_NEAR ((double) loudness["inputTruePeakDbtp"], before.dbtp, 0.01);
            EXPECT_NEAR ((double) loudness["outputTruePeakDbtp"], after.dbtp, 0.01);
            EXPECT_LT (after.lufs, before.lufs); // de-essing takes something away
            if (autoThreshold)
            {
                const double twice = in == stereo ? 0.0 : 10.0 * std::log10 (2.0);
                EXPECT_NEAR ((double) json["thresholdAuto"]["inputLoudnessLufs"], before.lufs + twice, 0.01);
            }
        }
}

// Silence, or a file with no sibilance, cannot place the threshold: it says so
// and renders with the default.
TEST (RenderLevels, AutoOnSilenceOrWithoutSibilanceKeepsTheDefault)
{
    Folder folder;
    juce::AudioBuffer<float> silence (2, 48000);
    silence.clear();
    writeAudio (folder ("silence.wav"), silence, 24);

    juce::AudioBuffer<float> hum (1, 48000 * 3);
    for (int i = 0; i < hum.getNumSamples(); ++i)
        hum.setSample (0, i, (float) (0.3 * std::sin (2.0 * juce::MathConstants<double>::pi * 150.0 * i / 48000.0)));
    writeAudio (folder ("hum.wav"), hum, 24);

    for (const auto& [name, said] : { std::pair ("silence", "is silent"), std::pair ("hum", "has no sibilance") })
    {
        SCOPED_TRACE (name);
        const auto json = folder.path (juce::String (name) + ".json");
        const auto run = render ({ folder.path (juce::String (name) + ".wav"), folder.path ("out.wav"), "--threshold",
                                   "auto-3", "--json", json, "--loudness" });
        ASSERT_EQ (run.exitCode, 0) << run.output;
        EXPECT_TRUE (run.output.contains (said)) << run.output;
        EXPECT_TRUE (run.output.contains ("rendering with the default threshold -30 dB")) << run.output;
        EXPECT_FALSE (run.output.containsIgnoreCase ("nan")) << run.output;

        const auto text = juce::File (json).loadFileAsString();
        EXPECT_FALSE (text.containsIgnoreCase ("nan")) << text;
        const auto summary = readJson (juce::File (json));
        EXPECT_EQ ((double) summary["parameters"]["threshold"], -30.0);
        EXPECT_TRUE (summary["thresholdAuto"]["fallback"].toString().contains (said));
        EXPECT_EQ (readAudio (folder ("out.wav")).samples.getNumSamples(), juce::String (name) == "hum" ? 48000 * 3 : 48000);
    }

    // A bad offset is a command-line error.
    const auto bad = render ({ folder.path ("hum.wav"), folder.path ("out2.wav"), "--threshold", "auto3" });
    EXPECT_EQ (bad.exitCode, 2);
    EXPECT_TRUE (bad.output.contains ("auto takes an offset")) << bad.output;
}

// In a batch each file gets its own threshold, told on its line and in the JSON.
TEST (RenderLevels, AutoThresholdPerFileInABatch)
{
    Folder folder;
    folder ("in").createDirectory();
    demoSpeech (-30).copyFileTo (folder ("in").getChildFile ("quiet.wav"));
    demoSpeech (-10).copyFileTo (folder ("in").getChildFile ("loud.wav"));

    const auto run = render ({ folder.path ("in"), "-o", folder.path ("out"), "--threshold", "auto", "--loudness",
                               "--json", folder.path ("run.json") });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    EXPECT_TRUE (run.output.contains ("threshold auto: -40.")) << run.output;
    EXPECT_TRUE (run.output.contains ("threshold auto: -20.")) << run.output;

    std::map<juce::String, double> thresholds;
    const auto json = readJson (folder ("run.json"));
    ASSERT_TRUE (json["files"].isArray());
    for (const auto& f : *json["files"].getArray())
        thresholds[juce::File (f["input"].toString()).getFileName()] = (double) f["thresholdDb"];
    EXPECT_NEAR (thresholds["loud.wav"] - thresholds["quiet.wav"], 20.0, 0.1);
}
