#pragma once

#include "topbar/GuiScalePreset.h"

/** Where the settings menu keeps the GUI scale new editors open with, and
    whether picking a scale also makes it that default. The editor owns the
    store and hands it to its top bar, which therefore needs nothing from the
    editor's folder. */
class GuiScaleDefaults
{
public:
    virtual ~GuiScaleDefaults() = default;

    /** The stored default, 100 % when none is stored or it is not one of the five. */
    virtual GuiScalePreset getDefaultGuiScalePreset() const = 0;

    /** Stores a preference string, sanitised first. */
    virtual void saveDefaultGuiScalePreset (const juce::String& value) = 0;

    virtual bool isGuiScaleAutoSaveEnabled() const = 0;
    virtual void saveGuiScaleAutoSaveEnabled (bool enabled) = 0;
};
