/*
 * Runs the render tool as a separate process on generated files and checks its audio, summary and
 * refusals. The output must match driving the processor directly, block size must change only
 * rounding, and the JSON and plot must measure the sibilance band. Output format follows extension
 * and input depth, and each bad argument or input is refused in one line without touching files.
 * Preset files give a base that options override, a SIGINT leaves the earlier output, and printing
 * the summary changes no sample.
 */
#include "ProcessorHarness.h"
#include "RenderFixture.h"
#include "StateDocuments.h"
#include "TestSignals.h"

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>


//==============================================================================
TEST (Render, SameSamplesAsTheProcessorDrivenDirectly)
{
    for (int channels : { 1, 2 })
    {
        SCOPED_TRACE (channels);
        Folder folder;
        const auto input = testsignals::speechLike (48000, 2.0, channels);
        writeAudio (folder ("in.wav"), input);

        // Block 333 is used both here and for the harness below, so both split the audio at the
        // same edges.
        const auto run = render ({ folder.path ("in.wav"), folder.path ("out.wav"), "--block", "333", "--threshold",
                                   "-40", "--range", "14", "--quiet" });
        ASSERT_EQ (run.exitCode, 0) << run.output;
        EXPECT_EQ (run.output, "") << "--quiet prints nothing";

        // The harness gets the same rate, channel count and block size as the render, so the
        // comparison can be exact.
        ProcessorHarness host (48000, channels, 333);
        host.set (Param::threshold, -40);
        host.set (Param::range, 14);
        host.prepare (48000, channels, 333); // parameters first, like the renderer
        auto expected = input;
        // The copy is processed in place, in blocks of 333, the same as the render.
        host.process (expected, 333);

        const auto out = readAudio (folder ("out.wav"));
        // Exact equality relies on a float output, where no rounding to integer steps happens.
        EXPECT_TRUE (out.isFloat);
        EXPECT_EQ (out.bits, 32);
        EXPECT_EQ (maxDifference (out.samples, expected), 0.0f);
    }
}

TEST (Render, BlockSizeChangesNothingButRounding)
{
    Folder folder;
    writeAudio (folder ("in.wav"), testsignals::speechLike (44100, 2.0));

    // Blocks of 7 and 4096 frames lie far apart; their outputs may differ only by float rounding,
    // at most 1e-6.
    for (auto block : { "7", "4096" })
    {
        const auto run =
            render ({ folder.path ("in.wav"), folder.path (juce::String ("out") + block + ".wav"), "--block", block,
                      "--json", folder.path (juce::String (block) + ".json"), "--quiet" });
        ASSERT_EQ (run.exitCode, 0) << run.output;
    }

    EXPECT_LE (maxDifference (readAudio (folder ("out7.wav")).samples, readAudio (folder ("out4096.wav")).samples),
               1e-6f);

    const auto small = readJson (folder ("7.json")), large = readJson (folder ("4096.json"));
    // The JSON reduction figures must agree to within 0.001 dB across block sizes.
    EXPECT_NEAR ((double) small["gainReductionDb"]["mean"], (double) large["gainReductionDb"]["mean"], 1e-3);
    EXPECT_NEAR ((double) small["gainReductionDb"]["peak"], (double) large["gainReductionDb"]["peak"], 1e-3);
}

TEST (Render, JsonShowsTheSibilanceBandTurnedDown)
{
    Folder folder;
    writeAudio (folder ("in.wav"), testsignals::speechLike (48000, 3.0));

    const auto run = render ({ folder.path ("in.wav"), folder.path ("out.wav"), "--json", folder.path ("s.json"),
                               "--plot", folder.path ("s.png") });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    EXPECT_TRUE (run.output.contains ("sibilance band")) << run.output;

    const auto json = readJson (folder ("s.json"));
    ASSERT_TRUE (json.isObject()) << folder ("s.json").loadFileAsString();
    // band is the sibilance band measured before and after processing; below is the range beneath
    // it.
    const auto band = json["sibilanceBand"], below = json["belowBand"];

    EXPECT_NEAR ((double) band["lowHz"], 3831.6, 0.1);
    EXPECT_NEAR ((double) band["highHz"], 11026.8, 0.1);
    // The band must fall by more than 1 dB while the range below it stays within 0.5 dB.
    EXPECT_LT ((double) band["afterDb"], (double) band["beforeDb"] - 1.0);
    EXPECT_NEAR ((double) below["afterDb"], (double) below["beforeDb"], 0.5);
    EXPECT_GT ((double) json["gainReductionDb"]["peak"], 1.0);
    EXPECT_EQ ((int) json["channels"], 2);
    // No --threshold is given, so this is the threshold used by default.
    EXPECT_EQ ((double) json["parameters"]["threshold"], -30.0);

    const auto plot = juce::ImageFileFormat::loadFrom (folder ("s.png"));
    EXPECT_TRUE (plot.isValid());
    // The plot must load as an image more than 600 pixels wide.
    EXPECT_GT (plot.getWidth(), 600);

    // With Power off the output is the input, and the band measures the same.
    ASSERT_EQ (render ({ folder.path ("in.wav"), folder.path ("dry.wav"), "--power", "0", "--json",
                         folder.path ("dry.json"), "--quiet" })
                   .exitCode,
               0);
    const auto dry = readJson (folder ("dry.json"))["sibilanceBand"];
    // With Power off, before and after must agree within 0.05 dB.
    EXPECT_NEAR ((double) dry["afterDb"], (double) dry["beforeDb"], 0.05);
}

TEST (Render, OutputFormatFollowsTheExtensionAndTheInputDepth)
{
    struct Case
    {
        const char* in;
        int inBits;
        const char* out;
        int outBits;
        bool outFloat;
    };

    // An integer depth is kept where the format holds it; 32-bit input becomes 32-bit float in WAV
    // but 24-bit in FLAC, and Ogg input becomes 24-bit FLAC.
    for (const auto& c : { Case{ "in.wav", 16, "out.aiff", 16, false }, Case{ "in.wav", 24, "out.flac", 24, false },
                           Case{ "in.flac", 16, "out.wav", 16, false }, Case{ "in.wav", 32, "out.flac", 24, false },
                           Case{ "in.aiff", 24, "out.wav", 24, false }, Case{ "in.wav", 32, "out.wav", 32, true },
                           Case{ "in.ogg", 16, "out.flac", 24, false } })
    {
        SCOPED_TRACE (juce::String (c.in) + " " + juce::String (c.inBits) + " -> " + c.out);
        Folder folder;
        writeAudio (folder (c.in), testsignals::speechLike (44100, 0.5, 1), c.inBits, 44100);

        const auto run = render ({ folder.path (c.in), folder.path (c.out), "--quiet" });
        ASSERT_EQ (run.exitCode, 0) << run.output;

        const auto out = readAudio (folder (c.out));
        EXPECT_EQ (out.bits, c.outBits);
        EXPECT_EQ (out.isFloat, c.outFloat);
        // 0.5 s at 44100 Hz is 22050 frames, and the mono input stays mono.
        EXPECT_EQ (out.samples.getNumSamples(), 22050);
        EXPECT_EQ (out.samples.getNumChannels(), 1);
        EXPECT_EQ (strictReaderComplaints (folder (c.out)), "");
    }
}

//==============================================================================
TEST (Render, BadInputIsRefusedAndWritesNothing)
{
    Folder folder;
    const auto in = folder.path ("in.wav"), out = folder.path ("out.wav");
    writeAudio (folder ("in.wav"), testsignals::speechLike (48000, 0.5), 16);

    folder ("garbage.wav").replaceWithText ("RIFF but not really a wave file");
    folder ("notxml.xml").replaceWithText ("this is not < xml");
    folder ("other.xml").replaceWithText ("<?xml version=\"1.0\"?><SETTINGS threshold=\"-40\"/>");
    // Built with true, this document is expected to be refused as larger than 256 KB.
    const auto overBound = statedocs::largestAccepted (statedocs::Form::presetFile, true);
    folder ("big.xml").replaceWithText (statedocs::textOf (*overBound, statedocs::Form::presetFile));
    // This one crashed the renderer; the next is as deep as can be within the size bound.
    folder ("deep.xml").replaceWithText ("<PARAMETERS>" + juce::String::repeatedString ("<a>", 300000));
    // 80000·3 + 12 = 240012 bytes fits under 256 KB (262144 bytes), but nests far deeper than 64
    // levels.
    folder ("nested.xml").replaceWithText ("<PARAMETERS>" + juce::String::repeatedString ("<a>", 80000));
    // A preset name one character longer than maxPresetNameLength.
    folder ("named.xml").replaceWithText ("<PARAMETERS uiCurrentPresetName=\""
                                          + juce::String::repeatedString ("n", stateXml::maxPresetNameLength + 1)
                                          + "\"/>");
    folder ("sub").createDirectory();
    // A folder with an audio extension, used as an output path that names a folder.
    folder ("sub.wav").createDirectory();

    // A silent 3-channel file, refused for its channel count.
    juce::AudioBuffer<float> three (3, 4800);
    three.clear();
    writeAudio (folder ("three.wav"), three, 16);

    juce::MemoryBlock whole;
    folder ("in.wav").loadFileAsData (whole);
    // The first half of a valid WAV, which must be reported as truncated.
    folder ("cut.wav").replaceWithData (whole.getData(), whole.getSize() / 2);

    struct Case
    {
        juce::StringArray args;
        int exitCode;
        const char* message;
    };

    // In these cases exit code 2 goes with a bad option or value on the command line and 1 with a
    // file, folder or format the renderer cannot use.
    const std::vector<Case> cases{
        { { folder.path ("missing.wav"), out }, 1, "no such file" },
        { { folder.path ("sub"), out }, 1, "is a folder" },
        { { folder.path ("garbage.wav"), out }, 1, "not a readable WAV, AIFF, FLAC, Ogg Vorbis or MP3 file" },
        { { in, folder.path ("out.ogg") }, 1, "extension must name the format" },
        { { in, out, "--bits", "32" }, 2, "--bits takes 16, 24 or 32f" },
        { { in, out, "--dither", "rpdf" }, 2, "--dither takes none or tpdf" },
        { { in, folder.path ("out.flac"), "--bits", "32f" }, 1, "FLAC holds no 32-bit float" },
        { { in, out, "--jobs", "2" }, 2, "give an output folder with -o" },
        { { in, "-o", folder.path ("sub"), "--plot", folder.path ("p.png") }, 2, "--plot draws one file" },
        { { in, "-o", folder.path ("sub"), "--shard", "4/3" }, 2, "--shard takes K/N" },
        { { in, "-o", folder.path ("sub"), "--shard", "0/3" }, 2, "--shard takes K/N" },
        { { "-o", folder.path ("sub") }, 2, "needs at least one input" },
        { { in, "-o", in }, 1, "cannot create the output folder" },
        { { folder.path ("sub"), "-o", folder.path ("made") }, 1, "no WAV, AIFF, FLAC, Ogg or MP3 files among the inputs" },
        { { folder.path ("cut.wav"), out }, 1, "is truncated" },
        { { folder.path ("three.wav"), out }, 1, "has 3 channels" },
        { { in, out, "--loud", "3" }, 2, "unknown option '--loud'" },
        { { in, out, "--loudness=3" }, 2, "--loudness takes no value" },
        { { in, out, "--threshold", "auto3" }, 2, "auto takes an offset from -30 to +30 dB" },
        { { in, out, "--threshold", "loud" }, 2, "--threshold needs a number or auto[OFFSET]" },
        { { in, out, "--events", folder.path ("nowhere/e.csv") }, 1, "does not exist" },
        { { in, out, "--labels", folder.path ("sub") }, 1, "is a folder" },
        { { in, out, "--thresh", "3" }, 2, "unknown option '--thresh'" },
        { { "-q", in, out }, 2, "unknown option '-q'" },
        { { in, out, "--threshold", "-60" }, 2, "Threshold takes -54 to 0 dB" },
        { { in, out, "--frequency", "20000" }, 2, "Frequency takes 2500 to 12000 Hz" },
        { { in, out, "--monitor", "2" }, 2, "Listen Removed takes 0 or 1" },
        { { in, out, "--range", "lots" }, 2, "needs a number" },
        { { in, out, "--attack" }, 2, "--attack needs a value" },
        { { in, out, "--block", "0" }, 2, "--block 0 is out of range" },
        { { in }, 2, "needs an input and an output" },
        { { in, in }, 1, "is the input file" },
        { { in, folder.path ("sub/../in.wav") }, 1, "is the input file" },
        { { in, folder.path ("out.mp3") }, 1, "extension must name the format" },
        { { in, folder.path ("sub.wav") }, 1, "is a folder" },
        { { in, folder.path ("nowhere/out.wav") }, 1, "does not exist" },
        { { in, out, "--plot", folder.path ("nowhere/p.png") }, 1, "does not exist" },
        { { in, out, "--json", in }, 1, "is the input file" },
        { { in, out, "--preset-file", folder.path ("missing.xml") }, 1, "no such file" },
        { { in, out, "--preset-file", folder.path ("notxml.xml") }, 1, "is not a preset file" },
        { { in, out, "--preset-file", folder.path ("other.xml") }, 1, "not <PARAMETERS>" },
        { { in, out, "--preset-file", folder.path ("big.xml") }, 1, "is not a preset file: it is larger than 256 KB" },
        { { in, out, "--preset-file", folder.path ("deep.xml") }, 1, "it is larger than 256 KB" },
        { { in, out, "--preset-file", folder.path ("nested.xml") }, 1, "its elements nest more than 64 deep" },
        { { in, out, "--preset-file", folder.path ("named.xml") }, 1, "preset name is longer than 256 characters" },
    };

    // The earlier output must survive every refused run unchanged.
    folder ("out.wav").replaceWithText ("an earlier output");
    // The files this test made itself; anything else in the folder after a run counts as left
    // behind.
    const juce::StringArray made{ "in.wav",   "out.wav",    "garbage.wav", "notxml.xml", "other.xml",
                                  "big.xml",  "deep.xml",   "nested.xml",  "named.xml",  "sub",
                                  "sub.wav",  "three.wav",  "cut.wav" };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.args.joinIntoString (" "));
        const auto run = render (c.args);

        EXPECT_EQ (run.exitCode, c.exitCode);
        EXPECT_TRUE (run.output.contains (c.message)) << run.output;
        // Each refusal must fit on a single line of output.
        EXPECT_EQ (run.output.trim().indexOfChar ('\n'), -1) << "one line: " << run.output;
        EXPECT_EQ (folder ("out.wav").loadFileAsString(), "an earlier output");
        EXPECT_EQ (strayFiles (folder, made), juce::StringArray()) << "left behind";

        // The input must be unchanged byte for byte after every case.
        juce::MemoryBlock now;
        folder ("in.wav").loadFileAsData (now);
        EXPECT_EQ (now, whole) << "the input changed";
    }
}

TEST (Render, PresetFileIsTheStartingPointAndOptionsOverrideIt)
{
    Folder folder;
    writeAudio (folder ("in.wav"), testsignals::speechLike (48000, 0.5));

    {
        // A harness with three parameters set and a preset name writes its full state as the
        // preset file.
        ProcessorHarness source;
        source.set (Param::threshold, -41.5f);
        source.set (Param::frequency, 7777);
        source.set (Param::range, 3);
        source.processor->setCurrentPresetInfo ("Heavy Ess", true, false);
        ASSERT_TRUE (source.processor->createFullState().createXml()->writeTo (folder ("Heavy Ess.xml")));
    }

    const auto run = render ({ folder.path ("in.wav"), folder.path ("out.wav"), "--range", "20", "--preset-file",
                               folder.path ("Heavy Ess.xml"), "--json", folder.path ("s.json"), "--quiet" });
    ASSERT_EQ (run.exitCode, 0) << run.output;

    const auto p = readJson (folder ("s.json"))["parameters"];
    // Threshold and frequency come from the preset, range comes from --range over the preset's 3,
    // and amount, not set in the preset, reads 50.
    EXPECT_EQ ((double) p["threshold"], -41.5);
    EXPECT_EQ ((double) p["frequency"], 7777.0);
    EXPECT_EQ ((double) p["range"], 20.0);
    EXPECT_EQ ((double) p["amount"], 50.0);
}

TEST (Render, PresetFileAsLargeAsTheBoundsAllowIsTaken)
{
    Folder folder;
    writeAudio (folder ("in.wav"), testsignals::speechLike (48000, 0.2));

    // The largest document the bounds accept, with one parameter changed so its effect can be seen
    // in the JSON.
    auto xml = statedocs::largestAccepted (statedocs::Form::presetFile);
    xml->getChildByAttribute ("id", "threshold")->setAttribute ("value", -41.5);
    ASSERT_TRUE (folder ("Large.xml").replaceWithText (statedocs::textOf (*xml, statedocs::Form::presetFile)));

    const auto run = render ({ folder.path ("in.wav"), folder.path ("out.wav"), "--preset-file",
                               folder.path ("Large.xml"), "--json", folder.path ("s.json"), "--quiet" });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    EXPECT_EQ ((double) readJson (folder ("s.json"))["parameters"]["threshold"], -41.5);
}

TEST (Render, AnInterruptedRenderLeavesTheEarlierOutput)
{
    Folder folder;
    writeAudio (folder ("in.wav"), testsignals::speechLike (48000, 30.0), 16);
    folder ("out.wav").replaceWithText ("an earlier output");

    // The child runs the render tool; if execl fails it leaves with 127.
    const auto pid = fork();
    ASSERT_GE (pid, 0);
    if (pid == 0)
    {
        execl (ZERI_RENDER_PATH, ZERI_RENDER_PATH, folder.path ("in.wav").toRawUTF8(),
               folder.path ("out.wav").toRawUTF8(), "--block", "16", "--quiet", (char*) nullptr);
        // _exit leaves the child without running the test process's exit handlers.
        _exit (127);
    }

    // The hidden file beside OUT shows the renderer is running, its handler in place.
    for (int waited = 0; waited < 20000; waited += 5)
    {
        // Polls every 5 ms for up to 20 s for any dot-file in the folder.
        if (! folder.dir.findChildFiles (juce::File::findFiles, false, ".*").isEmpty())
            break;
        juce::Thread::sleep (5);
    }
    // SIGINT is sent even if the wait timed out.
    kill (pid, SIGINT);
    int status = 0;
    waitpid (pid, &status, 0);

    // A render quick enough to finish first must have left a whole file.
    if (WIFEXITED (status) && WEXITSTATUS (status) == 0)
        EXPECT_EQ (readAudio (folder ("out.wav")).samples.getNumSamples(), 48000 * 30);
    else
    {
        // 130 is 128 plus SIGINT's number 2, the usual exit status after an interrupt.
        EXPECT_EQ (WEXITSTATUS (status), 130);
        EXPECT_EQ (folder ("out.wav").loadFileAsString(), "an earlier output");
    }

    // Either way, no temporary or partial file may remain.
    EXPECT_EQ (strayFiles (folder, { "in.wav", "out.wav" }), juce::StringArray());
}

// The summary's reduction is read on a 1 ms grid by cutting the host blocks
// again at its edges: the audio must come out the same to the bit.
TEST (Render, TheSummaryChangesNoSample)
{
    Folder folder;
    writeAudio (folder ("in.wav"), testsignals::speechLike (48000, 3.0));

    // Each block size renders once with --quiet and once printing the summary; the two outputs
    // must match to the bit.
    for (const auto* block : { "333", "4096" })
    {
        SCOPED_TRACE (block);
        ASSERT_EQ (render ({ folder.path ("in.wav"), folder.path ("quiet.wav"), "--block", block, "--quiet" }).exitCode, 0);
        const auto run = render ({ folder.path ("in.wav"), folder.path ("summary.wav"), "--block", block });
        ASSERT_EQ (run.exitCode, 0) << run.output;
        EXPECT_TRUE (run.output.contains ("gain reduction")) << run.output;
        EXPECT_EQ (maxDifference (readAudio (folder ("quiet.wav")).samples, readAudio (folder ("summary.wav")).samples),
                   0.0f);
    }
}
