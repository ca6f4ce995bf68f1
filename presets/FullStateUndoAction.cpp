/*
 * Keeps one undo step as two private copies of the holder's full state, before and after. The
 * first perform only checks that the holder already matches the after state and skips restoring
 * it. Every other perform or undo hands the chosen copy to restoreFullState with the preset record
 * included.
 */
#include "presets/FullStateUndoAction.h"

namespace
{
/** A state of ours serialises to well under a kilobyte, so a step of ours is one unit. */
int unitsFor (const juce::ValueTree& before, const juce::ValueTree& after)
{
    constexpr size_t bytesPerUnit = 2048;
    juce::MemoryOutputStream out;
    before.writeToStream (out);
    after.writeToStream (out);
    // Integer division rounds down: both trees under 2048 bytes count as 1 unit, and 5000 bytes
    // gives 2.
    return juce::jmax (1, (int) (out.getDataSize() / bytesPerUnit));
}
} // namespace

FullStateUndoAction::FullStateUndoAction (FullStateHolder& p, const juce::ValueTree& beforeState,
                                          const juce::ValueTree& afterState)
    : processor (p),
      before (beforeState.createCopy()),
      after (afterState.createCopy()),
      sizeInUnits (unitsFor (before, after))
{
}

bool FullStateUndoAction::perform()
{
    if (std::exchange (firstPerform, false) && after.isValid() && processor.createFullState().isEquivalentTo (after))
        return true;

    return restore (after);
}

bool FullStateUndoAction::undo() { return restore (before); }

bool FullStateUndoAction::restore (const juce::ValueTree& state)
{
    if (! state.isValid())
        return false;

    processor.restoreFullState (state, true);
    return true;
}
