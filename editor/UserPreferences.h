#pragma once

#include "plugin/AppInfo.h"

#include <juce_data_structures/juce_data_structures.h>

/** The settings that belong to the user rather than to one instance or project:
    the GUI scale every new editor opens with, and whether picking a scale also
    makes it that default. One small XML file per plug-in version, shared by all
    instances; nothing is written until something is saved. */
class UserPreferences
{
public:
    static constexpr const char* defaultGuiScalePresetKey = "defaultGuiScalePreset";
    static constexpr const char* guiScaleAutoSaveEnabledKey = "guiScaleAutoSaveEnabled";

    /** Names the file after the product; the file itself is opened on first use. */
    void initialise (const AppInfo& info);

    /** "50", "75", "100", "125" or "150" when the trimmed, lower-cased value is
        one of those, otherwise "100". */
    juce::String sanitizeGuiScalePreset (const juce::String& value) const;

    void saveDefaultGuiScalePreset (const juce::String& value);
    void saveGuiScaleAutoSaveEnabled (bool enabled);

    /** The auto-save flag as stored; false before initialisation or without a file. */
    bool isGuiScaleAutoSaveEnabled() const;

    /** Null before initialisation. */
    juce::PropertiesFile* getUserSettings() const;

    /** Where the file is (or would be) once initialised. */
    static juce::File getSettingsFile (const AppInfo& info);

    AppInfo appInfo;
    mutable juce::ApplicationProperties appProperties;
    bool initialised = false;

private:
    void saveValue (const juce::String& key, const juce::var& value);
};
