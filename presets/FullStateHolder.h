#pragma once

#include <juce_data_structures/juce_data_structures.h>

/** What a history step needs from its owner: the whole state, taken and put
    back, without knowing the processor class. Message thread only. */
class FullStateHolder
{
public:
    virtual ~FullStateHolder() = default;

    /** Parameters plus the current preset and the saved window size. */
    virtual juce::ValueTree createFullState() = 0;

    /** Applies a full-state tree atomically with respect to audio processing;
        the changes it makes never mark the current preset as modified. */
    virtual void restoreFullState (const juce::ValueTree& tree, bool restorePresetRecord) = 0;
};
