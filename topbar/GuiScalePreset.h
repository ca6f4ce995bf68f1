#pragma once

#include <juce_core/juce_core.h>

/** The editor's display sizes, stored as an int. 100 % wherever none was chosen
    or a stored string is not one of the five. */
enum class GuiScalePreset
{
    scale50 = 0,
    scale75,
    scale100,
    scale125,
    scale150
};

constexpr int numGuiScalePresets = 5;

/** The window size multiplier: 0.5 to 1.5. */
float getScaleFactor (GuiScalePreset);

/** "50%" ... "150%", as the settings menu shows it. */
juce::String getMenuText (GuiScalePreset);

/** "50" ... "150", as the preferences file stores it. */
juce::String getPreferenceString (GuiScalePreset);

/** The preset a preference string names; anything else is 100 %. */
GuiScalePreset guiScalePresetFromPreferenceString (const juce::String&);
