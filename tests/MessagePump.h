#pragma once

#include <juce_events/juce_events.h>

namespace juce
{
// The framework's own step of its message loop (what runDispatchLoopUntil
// calls, which this build leaves out along with modal loops).
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

/** Runs the messages already posted to this (the message) thread, and no more. */
inline void dispatchPendingMessages()
{
    // Bounded, as a timer falling due meanwhile is pending again at once.
    for (int i = 0; i < 1000 && juce::dispatchNextMessageOnSystemQueue (true); ++i)
    {
    }
}

/** Runs the message loop on this (the message) thread for `ms` milliseconds. */
inline void pumpMessages (int ms)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) ms;

    while (juce::Time::getMillisecondCounter() < end)
        if (!juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
}
