// The window size arithmetic, checked against worked sizes for four displays.

#include "WindowSizingPrint.h"

#include <gtest/gtest.h>

namespace
{
using WindowSizing::Size;

// One display: its user area, the limits expected from its width, and the window size expected at
// each of the five scale presets.
struct DisplayCase
{
    Size userArea;
    WindowSizing::Limits limits;
    Size at50, at75, at100, at125, at150;
};

// For example, the 1920-wide display gives 837x654 at 100 %. On the 3840-wide display, 100 % and
// above clamp to the 1680x1313 maximum. On the 1440-wide display, 50 % stops at the 400x313
// minimum and the maximum width drops to 1440.
const DisplayCase displayCases[] = {
    { { 1920, 1055 }, { 400, 313, 1680, 1313 }, { 419, 327 }, { 628, 491 }, { 837, 654 }, { 1046, 817 }, { 1256, 981 } },
    { { 2560, 1415 }, { 400, 313, 1680, 1313 }, { 562, 439 }, { 842, 658 }, { 1123, 877 }, { 1404, 1097 }, { 1680, 1313 } },
    { { 1440, 875 }, { 400, 313, 1440, 1125 }, { 400, 313 }, { 521, 407 }, { 695, 543 }, { 869, 679 }, { 1043, 815 } },
    { { 3840, 2135 }, { 400, 313, 1680, 1313 }, { 840, 656 }, { 1260, 984 }, { 1680, 1313 }, { 1680, 1313 }, { 1680, 1313 } },
};
} // namespace

TEST (WindowSizing, WorkedSizesForEveryDisplayAndPreset)
{
    const AppInfo info;

    for (const auto& c : displayCases)
    {
        SCOPED_TRACE (::testing::Message() << "user area " << c.userArea);

        const auto l = WindowSizing::getLimits (info, c.userArea.width);
        EXPECT_EQ (l.minWidth, c.limits.minWidth);
        EXPECT_EQ (l.minHeight, c.limits.minHeight);
        EXPECT_EQ (l.maxWidth, c.limits.maxWidth);
        EXPECT_EQ (l.maxHeight, c.limits.maxHeight);

        const Size expected[] = { c.at50, c.at75, c.at100, c.at125, c.at150 };
        // Each index is cast to a preset, so expected[] must list sizes in the presets' enum
        // order.
        for (int p = 0; p < numGuiScalePresets; ++p)
            EXPECT_EQ (WindowSizing::getAppWindowBounds (info, c.userArea, (GuiScalePreset) p), expected[p])
                << getMenuText ((GuiScalePreset) p);
    }
}

TEST (WindowSizing, DegenerateDisplaysStillGiveAPositiveSize)
{
    const AppInfo info;

    // Areas below the fixed minimum, or very wide or very tall, where the size must stay between 1
    // and the area on each axis.
    for (const Size area : { Size{ 1, 1 }, Size{ 300, 200 }, Size{ 5000, 100 }, Size{ 100, 5000 } })
        for (int p = 0; p < numGuiScalePresets; ++p)
        {
            const auto s = WindowSizing::getAppWindowBounds (info, area, (GuiScalePreset) p);
            EXPECT_GE (s.width, 1) << area;
            EXPECT_GE (s.height, 1) << area;
            EXPECT_LE (s.width, area.width) << area;
            EXPECT_LE (s.height, area.height) << area;
        }
}

TEST (WindowSizing, FixedMinimumIs400By313)
{
    const AppInfo info;
    // Exactly 400x313 passes, while one pixel short on either axis counts as below.
    EXPECT_FALSE (WindowSizing::isBelowFixedMinimum (info, 400, 313));
    EXPECT_TRUE (WindowSizing::isBelowFixedMinimum (info, 399, 800));
    EXPECT_TRUE (WindowSizing::isBelowFixedMinimum (info, 800, 312));
}

TEST (WindowSizing, DisplayWithTheLargestOverlapIsChosen)
{
    juce::Array<juce::Displays::Display> displays;

    const auto addDisplay = [&] (juce::Rectangle<int> total, juce::Rectangle<int> user)
    {
        juce::Displays::Display d;
        d.totalArea = total;
        d.userArea = user;
        displays.add (d);
    };

    addDisplay ({ 0, 0, 1920, 1080 }, { 0, 25, 1920, 1055 });
    addDisplay ({ 1920, 0, 1440, 900 }, { 1920, 25, 1440, 875 });
    const juce::Rectangle<int> fallback (0, 0, 1024, 768);

    EXPECT_EQ (WindowSizing::chooseUserArea (displays, { 100, 100, 800, 600 }, fallback).getWidth(), 1920);
    // A window spanning x 1800 to 2600 overlaps the first display by 120 columns and the second by
    // 680, so the 1440-wide display wins.
    EXPECT_EQ (WindowSizing::chooseUserArea (displays, { 1800, 100, 800, 600 }, fallback).getWidth(), 1440);
    // Not on screen yet: the last display wins the tie.
    EXPECT_EQ (WindowSizing::chooseUserArea (displays, { -5000, -5000, 10, 10 }, fallback).getWidth(), 1440);
    // With no displays at all, the fallback rectangle comes back unchanged.
    EXPECT_EQ (WindowSizing::chooseUserArea ({}, { 0, 0, 10, 10 }, fallback), fallback);
}

TEST (WindowSizing, SavedSizeIsClampedSideBySide)
{
    const AppInfo info;
    const struct
    {
        Size userArea;
        std::optional<Size> saved;
        Size expected;
    } cases[] = {
        { { 1440, 875 }, Size{ 2000, 1500 }, { 1440, 1125 } }, // onto a narrower display
        { { 1920, 1055 }, Size{ 1000, 781 }, { 1000, 781 } },  // a corner drag, reopened
        { { 1920, 1055 }, Size{ 1000, 500 }, { 1000, 500 } },  // not forced onto the ratio
        { { 1920, 1055 }, Size{ 100, 50 }, { 400, 313 } },
        { { 1920, 1055 }, std::nullopt, { 837, 654 } }, // none saved: the preset's size
    };

    for (const auto& c : cases)
        EXPECT_EQ (WindowSizing::getWindowSize (info, c.userArea, GuiScalePreset::scale100, c.saved), c.expected)
            << "saved " << (c.saved ? *c.saved : Size{ 0, 0 }) << " on " << c.userArea;
}
