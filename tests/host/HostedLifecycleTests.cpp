/*
 * Checks that a hosted plug-in instance stays bit-identical to an in-process reference processor
 * across the instance's lifetime, with each test run once per hosted format. Tests cover
 * re-preparing at new sample rates, many instances running side by side, a hundred
 * create-and-destroy cycles, and state recalls and automation while a separate audio thread
 * processes. Output equality comes from hosted::runSideBySide or hand-sliced blocks compared with
 * hosted::maxDifference, where any nonzero difference fails.
 */
#include "HostedTestSupport.h"

namespace
{
class HostedLifecycle : public ::testing::TestWithParam<HostedFormat>
{
};

TEST_P (HostedLifecycle, PrepareReleaseAndPrepareAtAnotherRate)
{
    auto instance = PluginHost::get().create (GetParam(), 44100.0, 512);
    ASSERT_NE (instance, nullptr);
    ProcessorHarness reference (44100.0, 2, 512);

    // The first rate equals the creation rate, so the unchanged-settings path is checked before
    // two real rate changes.
    for (const double rate : { 44100.0, 96000.0, 48000.0 })
    {
        SCOPED_TRACE (rate);
        // Both sides are released before preparing, so each restarts from a clean signal path at
        // the new rate.
        instance->releaseResources();
        instance->setRateAndBufferSizeDetails (rate, 512);
        instance->prepareToPlay (rate, 512);
        reference.processor->releaseResources();
        reference.prepare (rate, 2, 512);

        const auto input = testsignals::speechLike (rate, 0.5);
        const auto [out, expected] = hosted::runSideBySide (*instance, *reference.processor, input,
                                                            hosted::blockPlan (input.getNumSamples(), 512));
        EXPECT_EQ (hosted::maxDifference (out, expected), 0.0f);
    }
}

// Instances share one loaded binary; any state leaking between them would
// show as one instance's output depending on another's settings.
TEST_P (HostedLifecycle, ThirtyTwoInstancesProcessSideBySide)
{
    constexpr int count = 32;
    std::vector<std::unique_ptr<juce::AudioPluginInstance>> instances;
    std::vector<std::unique_ptr<ProcessorHarness>> references;

    for (int i = 0; i < count; ++i)
    {
        instances.push_back (PluginHost::get().create (GetParam(), 48000.0, 512));
        ASSERT_NE (instances.back(), nullptr);
        references.push_back (std::make_unique<ProcessorHarness> (48000.0, 2, 512));

        // Thresholds run from -50 for instance 0 to -3.5 for instance 31, so no two instances
        // share a setting.
        const float threshold = -50.0f + 1.5f * (float) i;
        hosted::setHosted (*instances.back(), Param::threshold, threshold);
        references.back()->set (Param::threshold, threshold);
        hosted::startLikeHosted (GetParam(), *references.back(), 48000.0, 2, 512);
    }

    const auto input = testsignals::speechLike (48000.0, 0.5);
    // Every buffer starts as a copy of the input and is processed in place, block by block.
    std::vector<juce::AudioBuffer<float>> outs (count, input), expected (count, input);
    juce::MidiBuffer midi;

    for (int start = 0; start < input.getNumSamples(); start += 512)
    {
        const int n = juce::jmin (512, input.getNumSamples() - start);
        for (int i = 0; i < count; ++i)
        {
            // These buffers alias channels of outs[i] from sample start for n samples. For a
            // 24000-sample input, the last block is 24000 - 46 * 512 = 448 samples.
            juce::AudioBuffer<float> a (outs[(size_t) i].getArrayOfWritePointers(), 2, start, n);
            juce::AudioBuffer<float> b (expected[(size_t) i].getArrayOfWritePointers(), 2, start, n);
            // All instances are interleaved within each block, so they are all live and processing
            // at the same time.
            instances[(size_t) i]->processBlock (a, midi);
            references[(size_t) i]->processor->processBlock (b, midi);
        }
    }

    for (int i = 0; i < count; ++i)
        EXPECT_EQ (hosted::maxDifference (outs[(size_t) i], expected[(size_t) i]), 0.0f) << "instance " << i;

    // The first and last thresholds are 46.5 apart, so matching outputs would mean the settings
    // never reached the instances.
    EXPECT_GT (hosted::maxDifference (outs.front(), outs.back()), 0.001f) << "settings did not reach the instances";
}

// Each cycle loads, processes and unloads an instance while the host's message
// loop runs between cycles, as in a DAW. Leaks are looked for under valgrind by
// the host_memcheck entry.
TEST_P (HostedLifecycle, CreateAndDestroyAHundredTimes)
{
    const auto input = testsignals::speechLike (48000.0, 0.05);

    for (int i = 0; i < 100; ++i)
    {
        auto instance = PluginHost::get().create (GetParam(), 48000.0, 512);
        ASSERT_NE (instance, nullptr) << "cycle " << i;
        // A different amount each cycle makes a stale instance's output show as a mismatch.
        hosted::setHosted (*instance, Param::amount, (float) i);

        ProcessorHarness reference (48000.0, 2, 512);
        reference.set (Param::amount, (float) i);
        hosted::startLikeHosted (GetParam(), reference, 48000.0, 2, 512);
        const auto [out, expected] = hosted::runSideBySide (*instance, *reference.processor, input,
                                                            hosted::blockPlan (input.getNumSamples(), 512));
        ASSERT_EQ (hosted::maxDifference (out, expected), 0.0f) << "cycle " << i;

        instance.reset();
        // Running the dispatch loop after the reset lets message-thread work from the unload
        // finish before the next load.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }
}

// A DAW processes on its audio thread while the user recalls states and moves
// parameters on the message thread. The audio thread holds the instance's
// callback lock around each block, as JUCE's own player does.
TEST_P (HostedLifecycle, StateAndAutomationWhileAudioRuns)
{
    auto instance = PluginHost::get().create (GetParam(), 48000.0, 256);
    ASSERT_NE (instance, nullptr);

    std::vector<juce::MemoryBlock> states;
    // The two states differ in both threshold and monitor: -50 with monitor on, and -10 with
    // monitor off.
    for (const float threshold : { -50.0f, -10.0f })
    {
        hosted::setHosted (*instance, Param::threshold, threshold);
        hosted::setHosted (*instance, Param::monitor, threshold < -30.0f ? 1.0f : 0.0f);
        hosted::settle (*instance);
        states.emplace_back();
        instance->getStateInformation (states.back());
    }

    const auto input = testsignals::speechLike (48000.0, 0.5);
    hosted::AudioThread audio (*instance, input, 256);

    juce::Random rng (5);
    for (int i = 0; i < 200; ++i)
    {
        const auto& state = states[(size_t) (i % 2)];
        // Recalls alternate between the two saved states on every iteration.
        instance->setStateInformation (state.getData(), (int) state.getSize());
        // nextInt gives 0 to numParams - 2, so the index is 1 to numParams - 1 and parameter index
        // 0 is never automated.
        const auto p = params::fromIndex (1 + rng.nextInt (numParams - 1));
        hosted::setHosted (*instance, p, hosted::gridValue (p, rng));
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }

    // The audio thread is joined before its counters are read, so the counts are final.
    audio.stopAndJoin();
    EXPECT_GT (audio.blocks.load(), 0);
    EXPECT_EQ (audio.badSamples.load(), 0);
}

// Each test runs once per entry of hosted::formats, named by hosted::formatName.
INSTANTIATE_TEST_SUITE_P (Formats, HostedLifecycle, hosted::formats, hosted::formatName);
} // namespace
