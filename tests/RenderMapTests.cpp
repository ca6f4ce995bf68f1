#include "RenderFixture.h"
#include "TestSignals.h"

#include "tools/render/EventMap.h"

#include <random>

namespace
{
struct Row
{
    double start, end, peak, mean;
};

std::vector<Row> readCsv (const juce::File& f)
{
    std::vector<Row> rows;
    auto lines = juce::StringArray::fromLines (f.loadFileAsString().trim());
    EXPECT_EQ (lines[0], "start_s,end_s,peak_reduction_db,mean_reduction_db");
    lines.remove (0);
    for (const auto& line : lines)
    {
        const auto v = juce::StringArray::fromTokens (line, ",", "");
        EXPECT_EQ (v.size(), 4) << line;
        rows.push_back ({ v[0].getDoubleValue(), v[1].getDoubleValue(), v[2].getDoubleValue(), v[3].getDoubleValue() });
    }
    return rows;
}

/** Silence with bursts of white noise (hiss) at the given times, stereo. */
juce::AudioBuffer<float> hissBursts (double rate, double seconds, const std::vector<std::pair<double, double>>& bursts)
{
    juce::AudioBuffer<float> b (2, (int) (rate * seconds));
    b.clear();
    std::mt19937 random (7);
    std::uniform_real_distribution<float> noise (-0.3f, 0.3f);
    for (const auto& [from, to] : bursts)
        for (int i = (int) (from * rate); i < (int) (to * rate); ++i)
            for (int ch = 0; ch < 2; ++ch)
                b.setSample (ch, i, noise (random));
    return b;
}
} // namespace

// Bursts of hiss at known times give one row each, starting where the burst
// starts and ending once the reduction has released, and nothing in the
// silence between; the label track says the same.
TEST (RenderEvents, HissBurstsGiveRowsAtTheirTimes)
{
    Folder folder;
    const std::vector<std::pair<double, double>> bursts{ { 0.5, 0.7 }, { 1.25, 1.3 }, { 2.0, 2.6 } };
    writeAudio (folder ("in.wav"), hissBursts (48000, 3.0, bursts));

    // A short release, so that the reduction ends soon after each burst.
    const auto run = render ({ folder.path ("in.wav"), folder.path ("out.wav"), "--release", "10", "--events",
                               folder.path ("e.csv"), "--labels", folder.path ("l.txt"), "--json",
                               folder.path ("s.json") });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    EXPECT_TRUE (run.output.contains ("3 stretches with more than 1 dB of reduction")) << run.output;
    EXPECT_EQ ((int) readJson (folder ("s.json"))["events"], 3);

    const auto rows = readCsv (folder ("e.csv"));
    ASSERT_EQ (rows.size(), bursts.size()) << folder ("e.csv").loadFileAsString();
    for (size_t i = 0; i < rows.size(); ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_NEAR (rows[i].start, bursts[i].first, 0.005);
        // The envelope releases (10 ms) from far above the threshold: the end comes a little later.
        EXPECT_GE (rows[i].end, bursts[i].second - 0.005);
        EXPECT_LE (rows[i].end, bursts[i].second + 0.05);
        EXPECT_NEAR (rows[i].peak, 8.0, 0.01); // Range
        EXPECT_GT (rows[i].mean, 1.0);
        EXPECT_LE (rows[i].mean, rows[i].peak);
    }

    std::vector<std::pair<double, double>> labels;
    juce::StringArray texts;
    ASSERT_TRUE (EventMap::parseLabels (folder ("l.txt").loadFileAsString(), labels, &texts));
    ASSERT_EQ (labels.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i)
    {
        EXPECT_NEAR (labels[i].first, rows[i].start, 1e-6);
        EXPECT_NEAR (labels[i].second, rows[i].end, 1e-6);
        EXPECT_TRUE (texts[(int) i].startsWith ("de-ess peak 8.0 dB")) << texts[(int) i];
    }
    for (const auto& line : juce::StringArray::fromLines (folder ("l.txt").loadFileAsString().trim()))
        EXPECT_EQ (juce::StringArray::fromTokens (line, "\t", "").size(), 3) << line;

    // Joined across a gap shorter than --events-join; a higher --events-above finds none.
    ASSERT_EQ (render ({ folder.path ("in.wav"), folder.path ("out.wav"), "--release", "10", "--events",
                         folder.path ("joined.csv"), "--events-join", "800", "--quiet" })
                   .exitCode,
               0);
    const auto joined = readCsv (folder ("joined.csv"));
    ASSERT_EQ (joined.size(), 1u);
    EXPECT_NEAR (joined[0].start, 0.5, 0.005);
    EXPECT_GE (joined[0].end, 2.6);
    ASSERT_EQ (render ({ folder.path ("in.wav"), folder.path ("out.wav"), "--events", folder.path ("none.csv"),
                         "--events-above", "8", "--quiet" })
                   .exitCode,
               0);
    EXPECT_EQ (readCsv (folder ("none.csv")).size(), 0u);
}

// An events or labels path that cannot be written stops the render before
// anything is written; in a batch the files go beside each output.
TEST (RenderEvents, UnwritablePathsFailFirstAndBatchesWriteBesideEachOutput)
{
    Folder folder;
    writeAudio (folder ("in.wav"), testsignals::speechLike (48000, 1.0));

    for (const auto* option : { "--events", "--labels" })
    {
        SCOPED_TRACE (option);
        const auto run = render ({ folder.path ("in.wav"), folder.path ("out.wav"), option,
                                   folder.path ("nowhere/e.csv") });
        EXPECT_EQ (run.exitCode, 1);
        EXPECT_TRUE (run.output.contains ("does not exist")) << run.output;
        EXPECT_FALSE (folder ("out.wav").exists());
        EXPECT_EQ (strayFiles (folder, { "in.wav" }), juce::StringArray());
    }

    EXPECT_EQ (render ({ folder.path ("in.wav"), folder.path ("out.wav"), "--events" }).exitCode, 2);
    const auto named = render ({ folder.path ("in.wav"), "-o", folder.path ("out"), "--events", "e.csv" });
    EXPECT_EQ (named.exitCode, 2);
    EXPECT_TRUE (named.output.contains ("--events takes no file name with -o")) << named.output;

    folder ("in").createDirectory();
    folder ("in.wav").copyFileTo (folder ("in").getChildFile ("a.wav"));
    folder ("in.wav").copyFileTo (folder ("in").getChildFile ("b.wav"));
    const auto run = render ({ folder.path ("in"), "-o", folder.path ("out"), "--events", "--labels", "--quiet" });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    for (const auto* name : { "a", "b" })
    {
        SCOPED_TRACE (name);
        const auto dir = folder ("out");
        EXPECT_TRUE (dir.getChildFile (juce::String (name) + ".wav").existsAsFile());
        EXPECT_TRUE (dir.getChildFile (juce::String (name) + ".events.csv").loadFileAsString().startsWith ("start_s,"));
        EXPECT_TRUE (dir.getChildFile (juce::String (name) + ".labels.txt").existsAsFile());
    }
}
