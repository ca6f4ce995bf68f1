#pragma once

#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>

/** Decides, block by block, when a control port's value is the host's word
    on a parameter, and when it is only the host catching up with an edit the
    editor has made and sent it.

    A host reads the editor's writes into its port some blocks later, so for a
    while after each write the port still holds older values. Applying those
    would pull the knob back under the user's hand. So after an edit the port
    is followed again only once it shows the written value, or once the host
    has had `holdSamples` to show it and did not (its automation plays, say):
    then whatever the port holds counts again. While the user holds the
    control (a gesture), the port is not followed at all.

    editorWrote() and setGesture() run on the editor's thread, shouldApply()
    on the audio thread; they share only atomics. */
class ControlPortFollower
{
public:
    void setHoldSamples (uint32_t samples) noexcept { holdSamples = samples; }

    void editorWrote (float value) noexcept
    {
        written.store (value, std::memory_order_relaxed);
        writes.fetch_add (1, std::memory_order_release);
    }

    void setGesture (bool held) noexcept { gesture.store (held, std::memory_order_release); }

    /** True when `portValue` should now be given to the parameter (the
        caller skips it if the parameter already holds it). */
    bool shouldApply (float portValue, uint32_t blockSamples) noexcept
    {
        if (! std::isfinite (portValue))
            return false;

        if (const auto w = writes.load (std::memory_order_acquire); w != seenWrites)
        {
            seenWrites = w;
            holdLeft = holdSamples;
        }

        if (gesture.load (std::memory_order_acquire))
        {
            holdLeft = holdSamples;
            return false;
        }

        if (holdLeft > 0)
        {
            if (portValue == written.load (std::memory_order_relaxed))
            {
                holdLeft = 0;
                last = portValue;
                return false;
            }

            holdLeft = blockSamples >= holdLeft ? 0 : holdLeft - blockSamples;

            if (holdLeft > 0)
                return false;

            last = std::numeric_limits<float>::quiet_NaN();
        }

        if (portValue == last)
            return false;

        last = portValue;
        return true;
    }

private:
    std::atomic<float> written { 0.0f };
    std::atomic<uint32_t> writes { 0 };
    std::atomic<bool> gesture { false };

    uint32_t holdSamples = 12000;
    uint32_t seenWrites = 0;
    uint32_t holdLeft = 0;
    float last = std::numeric_limits<float>::quiet_NaN();
};
