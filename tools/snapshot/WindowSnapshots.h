#pragma once

#include "plugin/PluginProcessor.h"
#include "topbar/GuiScalePreset.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The editor's parts drawn without a window or display, with the classes the
    plug-in uses. */
namespace WindowSnapshots
{
/** The top bar at a size, showing the processor's preset and history. */
juce::Image renderTopBar (ZeriZaRirodAudioProcessor&, int width, int height, const juce::String& hover);

/** The whole editor at the size a display's user area and a preset give. */
juce::Image renderEditor (ZeriZaRirodAudioProcessor&, int displayWidth, int displayHeight, GuiScalePreset);

/** A popup menu as the top bar of that height builds it: "settings" or "presets". */
juce::Image renderMenu (ZeriZaRirodAudioProcessor&, const juce::String& which, int barHeight, GuiScalePreset ticked,
                        bool makeDefaultTicked);

/** One of the preset dialogs ("save", "rename", "overwrite", "delete",
    "success"), sized and laid out as over an editor of that size. */
juce::Image renderDialog (const juce::String& which, int editorWidth, int editorHeight, const juce::String& name);
} // namespace WindowSnapshots
