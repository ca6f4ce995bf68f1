/*
 * Turns AppInfo's window constants, a display's user area and a GUI scale preset into editor
 * sizes, using integer rounding, and picks which display's user area applies. getLimits is the
 * base for two routes: getAppWindowBounds derives a size from the display height, and
 * getWindowSize instead clamps a size that was saved.
 */
#include "editor/WindowSizing.h"

#include <cmath>

namespace WindowSizing
{
namespace
{
/** Nearest integer, halves away from zero. */
int R (float x) { return (int) std::lround (x); }

// The floor of 0.1 keeps a zero or negative ratio from dividing by zero or flipping signs in the
// height derivations below.
float aspectOf (const AppInfo& info) { return std::max (info.windowAspectRatio, 0.1f); }
} // namespace

Limits getLimits (const AppInfo& info, int userAreaWidth)
{
    const auto a = aspectOf (info);
    Limits l;
    // For example, take a 1200 px wide display, a 400 to 1680 px range and a ratio of 1.28: the
    // limits come out 400..1200 wide and 313..938 high, since 400 / 1.28 = 312.5 rounds up.
    l.maxWidth = std::max (1, std::min (userAreaWidth, R (info.maxWindowWidth)));
    l.minWidth = std::max (1, std::min (l.maxWidth, R (info.minWindowWidth)));
    l.minHeight = std::max (1, R ((float) l.minWidth / a));
    l.maxHeight = std::max (l.minHeight, R ((float) l.maxWidth / a));
    return l;
}

Size getAppWindowBounds (const AppInfo& info, Size userArea, GuiScalePreset preset)
{
    const auto f = juce::jlimit (0.1f, 1.0f, info.windowHeightFraction);
    const auto a = aspectOf (info);
    const auto Wd = userArea.width, Hd = userArea.height;
    const auto limits = getLimits (info, Wd);
    const auto minW = limits.minWidth, maxW = limits.maxWidth;

    // Trace with a 1600 x 1000 area, fraction 0.62 and ratio 1.28: h0 = 620, w0 = 794 and hB =
    // 620. A scale factor of 1.5 then gives 1191 x 930 with k = 1, so the result is 1191 x 930.
    const auto h0 = std::max (1, R ((float) Hd * f));
    const auto w0 = std::max (1, R ((float) h0 * a));

    auto wB = juce::jlimit (minW, maxW, w0);
    auto hB = std::max (1, R ((float) wB / a));

    if (hB > Hd)
    {
        hB = Hd;
        // When the width-clamped size is taller than the display, the height is pinned to the
        // display and the width recomputed from it, never wider than the display.
        wB = std::max (1, std::min (R ((float) Hd * a), Wd));
    }

    const auto s = getScaleFactor (preset);
    const auto w1 = std::max (1, R ((float) wB * s));
    const auto h1 = std::max (1, R ((float) hB * s));
    const auto wC = juce::jlimit (minW, maxW, w1);

    // k is at most 1, so it can only shrink, and it shrinks both sides alike when the scaled
    // height would pass the display or the width would pass the limit.
    const auto k = std::min ({ (float) Hd / (float) h1, (float) maxW / (float) wC, 1.0f });

    auto w = juce::jlimit (minW, maxW, std::max (1, R (k * (float) wC)));
    auto h = std::max (1, R ((float) w / a));

    // Rounding can push the height one pixel past the display; then the height is pinned and the
    // width recomputed from it.
    if (h > Hd)
    {
        h = Hd;
        w = std::max (1, std::min (R (a * (float) Hd), maxW));
    }

    return { w, h };
}

Size getWindowSize (const AppInfo& info, Size userArea, GuiScalePreset preset, std::optional<Size> saved)
{
    if (!saved.has_value())
        return getAppWindowBounds (info, userArea, preset);

    const auto l = getLimits (info, userArea.width);
    return { juce::jlimit (l.minWidth, l.maxWidth, saved->width), juce::jlimit (l.minHeight, l.maxHeight, saved->height) };
}

bool isBelowFixedMinimum (const AppInfo& info, int width, int height)
{
    const auto minW = R (info.minWindowWidth);
    // Uses the unclamped minimum width, so the threshold does not shrink on a narrow display.
    return width < minW || height < std::max (1, R ((float) minW / aspectOf (info)));
}

juce::Rectangle<int> chooseUserArea (const juce::Array<juce::Displays::Display>& displays,
                                     juce::Rectangle<int> screenBounds, juce::Rectangle<int> fallback)
{
    const juce::Displays::Display* best = nullptr;
    // Starting below zero means the first display is taken even when nothing overlaps, and >= lets
    // a later display win a tie.
    long long bestOverlap = -1;

    for (const auto& d : displays)
    {
        const auto overlap = d.totalArea.getIntersection (screenBounds);
        const auto area = (long long) overlap.getWidth() * overlap.getHeight();

        if (area >= bestOverlap)
        {
            best = &d;
            bestOverlap = area;
        }
    }

    return best != nullptr ? best->userArea : fallback;
}
} // namespace WindowSizing
