#pragma once

#include <cmath>

/** Automation as a voice track usually carries it: Threshold drawn as a slow
    curve and Frequency set in steps, everything else left alone. Values are
    normalised (0..1) as a host sends them; the host sends one per block. */
namespace drawnautomation
{
/** Threshold at a time in seconds: a 4 s sine around the middle of the range. */
inline float threshold (double seconds)
{
    return 0.55f + 0.1f * (float) std::sin (2.0 * 3.141592653589793 * seconds / 4.0);
}

/** Frequency at a time in seconds: a new value every 1.5 s, taken from a short cycle. */
inline float frequency (double seconds)
{
    static constexpr float steps[] = { 0.45f, 0.6f, 0.5f, 0.65f };
    return steps[(int) (seconds / 1.5) % 4];
}
} // namespace drawnautomation
