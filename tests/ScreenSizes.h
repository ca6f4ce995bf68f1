#pragma once

#include "WindowSizingPrint.h"
#include "editor/WindowSizing.h"
#include "tools/xsupport/XServerAtoms.h"

#include <cmath>
#include <stdexcept>

/** The sizes the editor's window should take on the screen the tests run on:
    the product's own size arithmetic (checked on its own against worked
    sizes) applied to the user area the X server reports. The tests then hold
    on any common screen, and still tell the sizes that matter apart: the
    preset's from the minimum, a size the user left from the preset's. */
struct ScreenSizes
{
    ScreenSizes()
    {
        // Before the framework first asks the server for its screens.
        if (!createWindowManagerAtoms())
            throw std::runtime_error ("no X display: these tests need one");

        const auto* primary = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
        if (primary == nullptr)
            throw std::runtime_error ("the X server reports no screen");

        userArea = { primary->userArea.getWidth(), primary->userArea.getHeight() };

        const auto limits = WindowSizing::getLimits (AppInfo(), userArea.width);
        if (opening() == at (GuiScalePreset::scale50) || opening() == at (GuiScalePreset::scale150)
            || userSized().width > limits.maxWidth || userSized().height + 100 > userArea.height)
            throw std::runtime_error ("a screen too small or too large to tell the window's sizes apart: "
                                      + std::to_string (userArea.width) + "x" + std::to_string (userArea.height));
    }

    WindowSizing::Size at (GuiScalePreset preset) const
    {
        return WindowSizing::getAppWindowBounds (AppInfo(), userArea, preset);
    }

    /** A new instance's size, with no default stored. */
    WindowSizing::Size opening() const { return at (GuiScalePreset::scale100); }

    /** Where a user's drag takes the window: its corner 163 px right and 127 px
        down from where it opened, a little wider than the window's shape, so
        that the width leads and the height follows the aspect ratio. */
    WindowSizing::Size userSized() const
    {
        const auto width = opening().width + dragBy.x;
        return { width, (int) std::lround ((float) width / AppInfo().windowAspectRatio) };
    }

    static constexpr juce::Point<int> dragBy { 163, 127 };

    /** A new instance's size under a host's content scale, in the editor's
        own pixels: chosen for the screen as large as the scale leaves it. */
    WindowSizing::Size openingAtScale (float scale, GuiScalePreset preset = GuiScalePreset::scale100) const
    {
        const WindowSizing::Size scaledArea { (int) std::lround ((float) userArea.width / scale),
                                              (int) std::lround ((float) userArea.height / scale) };
        return WindowSizing::getAppWindowBounds (AppInfo(), scaledArea, preset);
    }

    /** The top bar's height in a window this high: 9 % of it, rounded. */
    static int barHeight (int windowHeight) { return (windowHeight * 9 + 50) / 100; }

    WindowSizing::Size userArea;
};
