#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>

/** A whole state being applied as one piece, for as long as this lives:
    audio waits (the callback lock is held), the generation counter is odd, and
    parameter changes do not mark the current preset as modified. The mark
    goes back to what it was, so a restore inside an undo or redo step leaves
    the step's own suppression in place. */
class WholeStateChange
{
public:
    WholeStateChange (const juce::CriticalSection& callbackLock, std::atomic<uint32_t>& generationToBump,
                      std::atomic<bool>& suppressModifiedFlag)
        : lock (callbackLock), generation (generationToBump), suppressModified (suppressModifiedFlag)
    {
        ++generation;
        wasSuppressed = suppressModified.exchange (true);
    }

    ~WholeStateChange()
    {
        suppressModified = wasSuppressed;
        ++generation;
    }

private:
    const juce::ScopedLock lock;
    std::atomic<uint32_t>& generation;
    std::atomic<bool>& suppressModified;
    bool wasSuppressed = false;

    JUCE_DECLARE_NON_COPYABLE (WholeStateChange)
};
