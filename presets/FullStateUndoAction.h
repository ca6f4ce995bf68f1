#pragma once

#include "presets/FullStateHolder.h"

#include <juce_data_structures/juce_data_structures.h>

/** One history step: the processor's whole state before and after an action.
    Undo and redo put the whole snapshot back, preset record included. */
class FullStateUndoAction : public juce::UndoableAction
{
public:
    FullStateUndoAction (FullStateHolder& processor, const juce::ValueTree& before,
                         const juce::ValueTree& after);

    bool perform() override;
    bool undo() override;
    /** One unit for a state of ours; a large state another version wrote
        counts for as many as it outweighs ours, so the history keeps fewer
        steps of it instead of growing to many gigabytes. */
    int getSizeInUnits() override { return sizeInUnits; }

private:
    bool restore (const juce::ValueTree& state);

    FullStateHolder& processor;
    const juce::ValueTree before, after;
    const int sizeInUnits;

    // The undo manager performs every action once while recording it; by then
    // the change has already happened.
    bool firstPerform = true;
};
