// The renderer driven in this process, so one file can be rendered on one
// thread and on three, and read once or twice, and the results compared.

#include "RenderFixture.h"
#include "TestScopes.h"
#include "TestSignals.h"

#include "tools/render/Renderer.h"

namespace
{
// One way of running the renderer: threaded switches on setThreaded, and readOnce raises the
// memory limit from 0 to the renderer's default.
struct Way
{
    bool threaded;
    bool readOnce; // --threshold auto keeps a decoded IN in memory after its measuring pass
};

// One in-process render's result, the bytes at the output path afterwards, and its JSON summary.
struct Rendered
{
    juce::Result result = juce::Result::ok();
    juce::MemoryBlock bytes;
    juce::String summary; // the JSON, without the speed
};

// Parses args as the command line would, then opens and renders in the given way. A parse error
// returns at once with empty bytes and summary; after a failed open or render the summary and
// whatever the output path holds are still collected, which lets the stop test see the earlier
// output.
Rendered renderIn (const juce::StringArray& args, Way way, const std::function<bool (double)>& progress = nullptr)
{
    RenderOptions options;
    Rendered r;
    if (const auto error = options.parse (args); error.isNotEmpty())
    {
        r.result = juce::Result::fail (error);
        return r;
    }

    Renderer renderer (options, true);
    renderer.setThreaded (way.threaded);
    // A limit of 0 lets nothing stay in memory, so a measuring pass is followed by a second read.
    renderer.setMemoryLimit (way.readOnce ? Renderer::defaultMemoryLimit : 0);

    r.result = renderer.open();
    if (r.result.wasOk())
        r.result = renderer.render (progress);
    auto summary = renderer.getSummary();
    // Speed differs from run to run, so it is zeroed before summaries are compared.
    summary.speed = 0;
    r.summary = summary.toJson();
    options.output.loadFileAsData (r.bytes);
    return r;
}

// Exactly frames frames: 0.1 s extra is generated and then cut, so the length does not depend on
// how speechLike rounds seconds to samples.
juce::AudioBuffer<float> speech (int frames, int channels, int seed)
{
    auto audio = testsignals::speechLike (48000, frames / 48000.0 + 0.1, channels, seed);
    audio.setSize (channels, frames, true);
    return audio;
}
} // namespace

// Chunks are 32768 frames at the default block size, 32634 at block 333;
// the threads hand them over four at a time.
TEST (RenderPipeline, ThreadsAndOnePassChangeNoByte)
{
    struct Case
    {
        const char* input;
        int bits, channels, frames;
        juce::StringArray args;
    };
    // Lengths sit on and around the 32768-frame chunks: 1 frame, one short of a chunk, exactly
    // one, three plus one frame, and nine plus five frames, which makes ten chunks, more than two
    // handovers of four.
    const Case cases[] = {
        { "in.wav", 24, 2, 1, {} },
        { "in.wav", 24, 2, 32767, {} },
        { "in.wav", 24, 2, 32768, { "--threshold", "auto" } },
        { "in.wav", 24, 2, 3 * 32768 + 1, { "--threshold", "auto", "--plot", "plot.png" } },
        { "in.wav", 16, 1, 70001, { "--block", "333", "--threshold", "auto-6" } },
        { "in.wav", 32, 2, 50000, { "--bits", "32f" } },
        { "in.flac", 24, 2, 9 * 32768 + 5, { "--threshold", "auto", "--loudness", "--events", "events.csv" } },
        { "in.ogg", 16, 2, 65537, { "--threshold", "auto", "--bits", "16" } },
        { "in.aiff", 16, 1, 40000, { "--dither", "none" } },
    };
    const char* outputs[] = { "out.wav", "out.flac", "out.aiff" };

    int seed = 0;
    for (const auto& c : cases)
    {
        Folder folder;
        writeAudio (folder (c.input), speech (c.frames, c.channels, ++seed), c.bits);

        for (const auto* output : outputs)
        {
            // 32-bit float only goes to WAV, so FLAC and AIFF outputs are skipped for that case.
            if (c.args.contains ("32f") && juce::String (output) != "out.wav")
                continue;
            SCOPED_TRACE (juce::String (c.input) + " (" + juce::String (c.frames) + " frames) -> " + output + " "
                          + c.args.joinIntoString (" "));

            juce::StringArray args{ folder.path (c.input), folder.path (output) };
            for (const auto& a : c.args)
                args.add (a.containsChar ('.') ? folder.path (a) : a);

            // The single-thread, two-read render is the reference that the other three ways must
            // match.
            const auto expected = renderIn (args, { false, false });
            ASSERT_TRUE (expected.result.wasOk()) << expected.result.getErrorMessage();
            ASSERT_GT (expected.bytes.getSize(), 0u);

            for (Way way : { Way{ true, false }, Way{ false, true }, Way{ true, true } })
            {
                SCOPED_TRACE (juce::String (way.threaded ? "threaded" : "one thread") + (way.readOnce ? ", read once" : ""));
                const auto r = renderIn (args, way);
                ASSERT_TRUE (r.result.wasOk()) << r.result.getErrorMessage();
                // The output bytes and the summary must both match the reference exactly.
                EXPECT_TRUE (r.bytes == expected.bytes);
                EXPECT_EQ (r.summary, expected.summary);
            }
        }
    }
}

// A render that stops, whichever stage stops it, leaves the earlier output
// as it was and no file of its own.
TEST (RenderPipeline, AStoppedRenderLeavesTheEarlierOutput)
{
    Folder folder;
    writeAudio (folder ("in.flac"), speech (48000 * 6, 2, 1), 24);
    const juce::StringArray args{ folder.path ("in.flac"), folder.path ("out.wav"), "--threshold", "auto", "--json",
                                  folder.path ("out.json") };

    struct Case
    {
        const char* what;
        int callsBeforeStop; // progress calls answered true; -1: never stopped
        rlim_t fileSizeLimit; // 0: none
        juce::String message;
    };
    const Case cases[] = {
        { "interrupted while measuring", 2, 0, "interrupted; nothing was written" },
        { "interrupted while rendering", 12, 0, "interrupted; nothing was written" },
        { "the disk fills up", -1, 100000,
          "writing '" + folder.path ("out.wav") + "' failed (is the disk full?)" },
    };

    for (const auto& c : cases)
        for (Way way : { Way{ false, false }, Way{ true, false }, Way{ true, true } })
        {
            SCOPED_TRACE (juce::String (c.what) + (way.threaded ? ", threaded" : "") + (way.readOnce ? ", read once" : ""));
            // Rewritten before each run, so the check below sees only this run's effect.
            folder ("out.wav").replaceWithText ("an earlier output");

            int calls = 0;
            // A size limit of 100000 bytes makes the write fail partway; it is lifted right after
            // the render so the checks can read files.
            std::optional<ScopedFileSizeLimit> limit;
            if (c.fileSizeLimit > 0)
                limit.emplace (c.fileSizeLimit);
            // The callback answers true callsBeforeStop times and then false: 2 stops the 6-second
            // render while measuring, 12 while rendering, and −1 never stops it.
            const auto r = renderIn (args, way, [&] (double) { return c.callsBeforeStop < 0 || calls++ < c.callsBeforeStop; });
            limit.reset();

            // The whole message is compared, not just part of it.
            EXPECT_EQ (r.result.getErrorMessage(), c.message);
            EXPECT_EQ (folder ("out.wav").loadFileAsString(), "an earlier output");
            EXPECT_EQ (strayFiles (folder, { "in.flac", "out.wav" }), juce::StringArray());
        }
}
