#include "plugin/PluginProcessor.h"
#include "tests/StateDocuments.h"

#include <benchmark/benchmark.h>

// What a host waits for when it restores a project: setStateInformation with
// our own state, with the largest state the bounds accept (elements,
// attributes and bytes all at their limits) and with the most attributes
// the bounds accept on one element. Then the cost such a state puts
// on every later edit: one undoable parameter change, which copies and
// compares the whole state.
namespace
{
juce::MemoryBlock ownState()
{
    ZeriZaRirodAudioProcessor proc;
    juce::MemoryBlock blob;
    proc.getStateInformation (blob);
    return blob;
}

juce::MemoryBlock largestState()
{
    using statedocs::Form;
    return statedocs::blobOf (statedocs::textOf (*statedocs::largestAccepted (Form::blob), Form::blob));
}

/** The other extreme of the bounds: all the attributes on one element. */
juce::MemoryBlock widestState()
{
    using statedocs::Form;
    const auto own = statedocs::withExtras (0, 0, 0);
    const int attributes = stateXml::maxAttributes - own->getNumAttributes() - 2 * own->getNumChildElements();
    return statedocs::blobOf (statedocs::textOf (*statedocs::withExtras (1, attributes, 4), Form::blob));
}

void restore (benchmark::State& state, const juce::MemoryBlock& blob)
{
    ZeriZaRirodAudioProcessor proc;
    proc.prepareToPlay (48000.0, 512);

    for (auto _ : state)
        proc.setStateInformation (blob.getData(), (int) blob.getSize());

    state.counters["bytes"] = (double) blob.getSize();
}

void edit (benchmark::State& state, const juce::MemoryBlock& blob)
{
    ZeriZaRirodAudioProcessor proc;
    proc.prepareToPlay (48000.0, 512);
    proc.setStateInformation (blob.getData(), (int) blob.getSize());
    auto* amount = proc.parameters.getParameter (params::id (Param::amount));
    bool phase = false;
    int steps = 0;

    for (auto _ : state)
    {
        // The history would otherwise grow by two copies of the state per step.
        if (++steps % 64 == 0)
        {
            state.PauseTiming();
            proc.undoManager.clearUndoHistory();
            state.ResumeTiming();
        }

        proc.beginUndoTransaction ("Edit Vell");
        amount->setValueNotifyingHost ((phase = ! phase) ? 0.3f : 0.7f);
        proc.commitUndoTransactionIfNeeded();
    }
}
} // namespace

BENCHMARK_CAPTURE (restore, own_state, ownState())->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (restore, largest_accepted_state, largestState())->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (restore, widest_accepted_state, widestState())->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (edit, after_own_state, ownState())->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (edit, after_largest_accepted_state, largestState())->Unit (benchmark::kMillisecond);
