/*
 * Maps each preset to a percent by indexing a table in enum order; the factor, menu text and
 * stored string all come from it.
 */
#include "topbar/GuiScalePreset.h"

namespace
{
constexpr int percents[numGuiScalePresets] = { 50, 75, 100, 125, 150 };
}

float getScaleFactor (GuiScalePreset p) { return (float) percents[(int) p] / 100.0f; }

juce::String getMenuText (GuiScalePreset p) { return juce::String (percents[(int) p]) + "%"; }

juce::String getPreferenceString (GuiScalePreset p) { return juce::String (percents[(int) p]); }

GuiScalePreset guiScalePresetFromPreferenceString (const juce::String& s)
{
    // Parsing is lenient about spaces only: " 125 " gives scale125, while "125%" matches nothing
    // and gives scale100.
    const auto t = s.trim().toLowerCase();
    for (int i = 0; i < numGuiScalePresets; ++i)
        if (t == juce::String (percents[i]))
            return (GuiScalePreset) i;

    return GuiScalePreset::scale100;
}
