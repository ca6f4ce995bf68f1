#pragma once

#include <juce_core/juce_core.h>

#include <sched.h>
#include <thread>

/** The cores this process may use: a scheduler's allocation, not the machine's. */
inline int availableCores()
{
    cpu_set_t set;
    if (sched_getaffinity (0, sizeof (set), &set) == 0)
        return juce::jmax (1, CPU_COUNT (&set));
    return juce::jmax (1, (int) std::thread::hardware_concurrency());
}
