#pragma once

#include "plugin/base/AppInfo.h"
#include "topbar/GuiScalePreset.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

/** The editor's size arithmetic, a pure function of the display's user area
    (in the editor's own pixels), the GUI scale preset and the window constants
    of AppInfo, so that it can be checked without a screen. */
namespace WindowSizing
{
struct Limits
{
    int minWidth, minHeight, maxWidth, maxHeight;
};

struct Size
{
    int width, height;
    bool operator== (const Size& o) const { return width == o.width && height == o.height; }
};

/** Width 400..1680 px (or the display width if smaller), height from the aspect ratio. */
Limits getLimits (const AppInfo&, int userAreaWidth);

/** The window size for a preset: 62 % of the usable height at 100 %, scaled,
    kept within the limits and the display. */
Size getAppWindowBounds (const AppInfo&, Size userArea, GuiScalePreset);

/** The size the editor opens at: a saved size with each side clamped to the
    limits on its own (a size the user left is not forced onto the ratio), or
    without one the preset's size. */
Size getWindowSize (const AppInfo&, Size userArea, GuiScalePreset, std::optional<Size> saved);

/** Below this the size is laid out but never stored: 400 x 313. */
bool isBelowFixedMinimum (const AppInfo&, int width, int height);

/** The user area of the display whose total area overlaps `screenBounds` most
    (a later display wins a tie), or `fallback` when the list is empty. */
juce::Rectangle<int> chooseUserArea (const juce::Array<juce::Displays::Display>&, juce::Rectangle<int> screenBounds,
                                     juce::Rectangle<int> fallback);
} // namespace WindowSizing
