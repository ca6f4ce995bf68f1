#pragma once

#include <juce_events/juce_events.h>

namespace juce
{
// The framework's own step of its message loop (what runDispatchLoopUntil
// calls, which this build leaves out along with modal loops).
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

/** Runs the message loop on this (the message) thread for `ms` milliseconds. */
inline void pumpMessages (int ms)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) ms;

    while (juce::Time::getMillisecondCounter() < end)
        if (!juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
}
