/*
 * Tests the command-line renderer on folders by running it as a separate program on generated
 * audio. Each test checks the exit code, the printed summary, the JSON summary and the output
 * folder. The helpers read per-file statuses from the JSON and list output files; hidden files are
 * counted apart, since a file left unfinished would show up among them. The cases cover matching
 * single-file renders, sharding and re-runs, interruption by SIGINT, per-file notes, and refusals
 * that must come before any rendering.
 */
#include "RenderFixture.h"
#include "TestSignals.h"

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
/** Status per input file name, from a run's JSON summary. */
std::map<juce::String, juce::String> statuses (const juce::var& json)
{
    std::map<juce::String, juce::String> s;
    if (const auto* files = json["files"].getArray())
        for (const auto& f : *files)
            s[juce::File (f["input"].toString()).getFileName()] = f["status"].toString();
    return s;
}

juce::Array<juce::File> hiddenFilesUnder (const juce::File& dir)
{
    // Searches recursively and matches any name starting with a dot.
    return dir.findChildFiles (juce::File::findFiles, true, ".*");
}

juce::Array<juce::File> visibleAudioFiles (const juce::File& dir)
{
    // Lists only top-level, visible .wav files.
    return dir.findChildFiles (juce::File::findFiles | juce::File::ignoreHiddenFiles, false, "*.wav");
}
} // namespace

TEST (BatchRender, AFolderRendersLikeSingleFilesAndBadFilesAreReportedAlone)
{
    Folder folder;
    const auto in = folder ("in"), out = folder ("out");
    in.getChildFile ("chapters").createDirectory();

    struct Good
    {
        const char* name;
        int channels;
        double rate;
        int bits;
    };
    // Five readable inputs covering mono and stereo, a subfolder, and WAV, FLAC and AIFF at
    // several rates and bit depths. Each input gets its own seed.
    const Good goods[] = { { "mono16.wav", 1, 44100, 16 },          { "chapters/stereo24.wav", 2, 48000, 24 },
                           { "chapters/high.flac", 2, 96000, 24 }, { "float.wav", 1, 48000, 32 },
                           { "voice.aiff", 2, 22050, 16 } };
    int seed = 0;
    for (const auto& g : goods)
        writeAudio (in.getChildFile (g.name), testsignals::speechLike (g.rate, 0.6, g.channels, ++seed), g.bits,
                    g.rate);

    // Three inputs that must fail: a truncated header, a zero-byte file, and a copy with no read
    // permission. The .txt file is no audio input and must not be counted.
    in.getChildFile ("corrupt.wav").replaceWithText ("RIFF....WAVEfmt but nothing after it");
    in.getChildFile ("empty.flac").create();
    in.getChildFile ("notes.txt").replaceWithText ("not audio, not an input");
    const auto unreadable = in.getChildFile ("unreadable.wav");
    in.getChildFile ("mono16.wav").copyFileTo (unreadable);
    chmod (unreadable.getFullPathName().toRawUTF8(), 0);
    // When reading still works, the input becomes a symbolic link to a file that does not exist.
    // It keeps the name "unreadable.wav" and still fails to read.
    if (access (unreadable.getFullPathName().toRawUTF8(), R_OK) == 0) // root reads anything
    {
        unreadable.deleteFile();
        ASSERT_TRUE (in.getChildFile ("nowhere.wav").createSymbolicLink (unreadable, true));
    }

    const auto run = render ({ in.getFullPathName(), "-o", out.getFullPathName(), "--threshold", "-40", "--jobs", "3",
                               "--json", folder.path ("run.json") });
    EXPECT_EQ (run.exitCode, 1) << run.output;
    // Eight files are counted: five good and three bad. notes.txt is not among them.
    EXPECT_TRUE (run.output.contains ("8 files: 5 rendered, 0 skipped, 3 failed")) << run.output;
    for (const auto* bad : { "corrupt.wav", "empty.flac", "unreadable.wav" })
        EXPECT_TRUE (run.output.contains ("failed       " + juce::String (bad) + ": ")) << run.output;

    const auto status = statuses (readJson (folder ("run.json")));
    EXPECT_EQ (status.size(), 8u);

    for (const auto& g : goods)
    {
        SCOPED_TRACE (g.name);
        EXPECT_EQ (status.at (juce::File (g.name).getFileName()), "rendered");

        // Each good file is rendered again on its own, mirroring its subfolder, so the batch
        // output can be compared sample for sample.
        const auto single = folder ("single").getChildFile (g.name);
        single.getParentDirectory().createDirectory();
        ASSERT_EQ (render ({ in.getChildFile (g.name).getFullPathName(), single.getFullPathName(), "--threshold",
                             "-40", "--quiet" })
                       .exitCode,
                   0);

        const auto batch = readAudio (out.getChildFile (g.name)), alone = readAudio (single);
        EXPECT_EQ (batch.bits, alone.bits);
        // 0.6 s at the input rate, e.g. 44100 × 0.6 = 26460 samples for mono16.wav.
        EXPECT_EQ (batch.samples.getNumSamples(), (int) (g.rate * 0.6));
        EXPECT_EQ (maxDifference (batch.samples, alone.samples), 0.0f);
    }

    for (const auto* bad : { "corrupt.wav", "empty.flac", "unreadable.wav" })
    {
        EXPECT_EQ (status.at (bad), "failed");
        EXPECT_FALSE (out.getChildFile (bad).exists()) << bad;
    }
    EXPECT_FALSE (out.getChildFile ("notes.txt").exists());
    EXPECT_EQ (hiddenFilesUnder (out).size(), 0);
}

TEST (BatchRender, ShardsShareTheListAndReRunsSkipWhatExists)
{
    Folder folder;
    const auto in = folder ("in"), out = folder ("out");
    in.createDirectory();
    const juce::StringArray names{ "a.wav", "b.wav", "c.wav", "d.wav", "e.wav", "f.wav", "g.wav" };
    // One 0.2 s file is copied to seven names, so only the shard split decides which run renders
    // which file.
    writeAudio (in.getChildFile (names[0]), testsignals::speechLike (48000, 0.2, 1), 16);
    for (const auto& n : names)
        in.getChildFile (names[0]).copyFileTo (in.getChildFile (n));

    std::map<juce::String, int> renderedBy; // file -> how many shards rendered it
    for (const auto* shard : { "1/3", "2/3", "3/3" })
    {
        SCOPED_TRACE (shard);
        const auto json = folder.path ("shard.json");
        const auto run = render ({ in.getFullPathName(), "-o", out.getFullPathName(), "--shard", shard, "--json", json,
                                   "--quiet" });
        ASSERT_EQ (run.exitCode, 0) << run.output;

        const auto status = statuses (readJson (juce::File (json)));
        // Seven files over three shards gives two or three per shard. It is checked as a range
        // because the split is not fixed here.
        EXPECT_GE (status.size(), 2u);
        EXPECT_LE (status.size(), 3u);
        for (const auto& [name, s] : status)
        {
            EXPECT_EQ (s, "rendered") << name;
            ++renderedBy[name];
        }
    }
    // Exactly one render per file means the shards cover the whole list without overlap.
    for (const auto& n : names)
        EXPECT_EQ (renderedBy[n], 1) << n;

    // A re-run after a failure: stale or broken outputs are only replaced when asked.
    out.getChildFile ("c.wav").replaceWithText ("an earlier output");
    struct Case
    {
        bool overwrite;
        const char* expected;
    };
    // Runs first without --overwrite, which must skip every existing output including the broken
    // c.wav. The second run uses --overwrite and must render all files and replace it.
    for (const auto& c : { Case{ false, "skipped" }, Case{ true, "rendered" } })
    {
        SCOPED_TRACE (c.expected);
        juce::StringArray args{ in.getFullPathName(), "-o", out.getFullPathName(), "--json", folder.path ("again.json"),
                                "--quiet" };
        if (c.overwrite)
            args.add ("--overwrite");
        ASSERT_EQ (render (args).exitCode, 0);

        for (const auto& [name, s] : statuses (readJson (folder ("again.json"))))
            EXPECT_EQ (s, c.expected) << name;
        EXPECT_EQ (out.getChildFile ("c.wav").loadFileAsString() == "an earlier output", ! c.overwrite);
    }
}

TEST (BatchRender, CtrlCKeepsFinishedFilesAndLeavesNothingOfTheRest)
{
    Folder folder;
    const auto in = folder ("in"), out = folder ("out");
    in.createDirectory();
    // 2.0 s at 48000 Hz gives 96000 samples, the length every finished output must have.
    const int files = 30, length = 96000;
    writeAudio (in.getChildFile ("00.wav"), testsignals::speechLike (48000, 2.0), 16);
    for (int i = 1; i < files; ++i)
        in.getChildFile ("00.wav").copyFileTo (in.getChildFile (juce::String (i).paddedLeft ('0', 2) + ".wav"));

    // Forked and exec'd directly so the test holds the pid and can signal the run. The child
    // reaches _exit(127) only when execl returns, which it does only on failure.
    const auto pid = fork();
    ASSERT_GE (pid, 0);
    if (pid == 0)
    {
        // One-sample blocks keep the batch busy long enough to be interrupted.
        execl (ZERI_RENDER_PATH, ZERI_RENDER_PATH, in.getFullPathName().toRawUTF8(), "-o",
               out.getFullPathName().toRawUTF8(), "--block", "1", "--jobs", "2", "--quiet", (char*) nullptr);
        _exit (127);
    }

    // Interrupt once the first file is finished, with others under way.
    for (int waited = 0; waited < 30000; waited += 5)
    {
        if (! visibleAudioFiles (out).isEmpty())
            break;
        juce::Thread::sleep (5);
    }
    kill (pid, SIGINT);
    int status = 0;
    waitpid (pid, &status, 0);
    ASSERT_TRUE (WIFEXITED (status));

    const auto written = visibleAudioFiles (out);
    EXPECT_GE (written.size(), 1);
    // Either the batch finished before the signal and all 30 files must exist, or it was
    // interrupted and must exit with 130 and fewer files.
    if (WEXITSTATUS (status) == 0)
        EXPECT_EQ (written.size(), files) << "a batch that finished first must have written every file";
    else
    {
        EXPECT_EQ (WEXITSTATUS (status), 130);
        EXPECT_LT (written.size(), files);
    }

    // A partial write would have fewer than 96000 samples.
    for (const auto& f : written)
        EXPECT_EQ (readAudio (f).samples.getNumSamples(), length) << f.getFileName();
    EXPECT_EQ (hiddenFilesUnder (out).size(), 0) << "an unfinished file was left behind";
}

// What a render leaves out is told for each file of a batch too, in the lines
// and in the JSON, as the one-file form tells it.
TEST (BatchRender, TellsWhatEachFileLeftOut)
{
    Folder folder;
    const auto in = folder ("in"), out = folder ("out");
    in.createDirectory();
    juce::StringPairArray tags;
    // A broadcast-WAV description, which the FLAC output must report as not carried over.
    tags.set (juce::WavAudioFormat::bwavDescription, "take 3");
    writeAudio (in.getChildFile ("tagged.wav"), testsignals::speechLike (48000, 0.3), 24, 48000, tags);

    const auto run = render ({ in.getFullPathName(), "-o", out.getFullPathName(), "--format", "flac", "--json",
                               folder.path ("run.json") });
    EXPECT_EQ (run.exitCode, 0) << run.output;
    EXPECT_TRUE (run.output.contains ("is not carried over into another format")) << run.output;
    // The same note must appear in the first file's "notes" array in the JSON.
    const auto notes = readJson (folder ("run.json"))["files"][0]["notes"];
    ASSERT_TRUE (notes.isArray()) << juce::JSON::toString (readJson (folder ("run.json")));
    EXPECT_TRUE (notes[0].toString().contains ("not carried over"));
}

// A preset file that cannot be read, or a JSON summary that cannot be written
// or would replace an input, stops the run before any audio is rendered.
TEST (BatchRender, RefusesWhatWouldFailEveryFileOrTheEnd)
{
    Folder folder;
    const auto in = folder ("in"), out = folder ("out");
    in.createDirectory();
    writeAudio (in.getChildFile ("a.wav"), testsignals::speechLike (48000, 0.3), 24);
    folder ("bad.xml").replaceWithText ("<NOTOURS/>");
    // Reads the input's bytes, compared after each refused run to show the input was left
    // unchanged.
    const auto contents = [&] {
        juce::MemoryBlock m;
        in.getChildFile ("a.wav").loadFileAsData (m);
        return m;
    };
    const auto input = contents();

    const struct
    {
        juce::StringArray extra;
        const char* expected;
    } cases[] = {
        { { "--preset-file", folder.path ("missing.xml") }, "no such file" },
        { { "--preset-file", folder.path ("bad.xml") }, "is not a preset file" },
        { { "--json", in.getChildFile ("a.wav").getFullPathName() }, "it is one of the audio files" },
        { { "--json", folder.path ("nowhere/run.json") }, "does not exist" },
    };
    // Each case must exit with 1 and print its message. It must produce no audio and leave the
    // input untouched, showing that the check runs before rendering.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.expected);
        auto args = juce::StringArray { in.getFullPathName(), "-o", out.getFullPathName() };
        args.addArray (c.extra);
        const auto run = render (args);
        EXPECT_EQ (run.exitCode, 1) << run.output;
        EXPECT_TRUE (run.output.contains (c.expected)) << run.output;
        EXPECT_EQ (visibleAudioFiles (out).size(), 0);
        EXPECT_TRUE (contents() == input) << "the input was changed";
    }
}
