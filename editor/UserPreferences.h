#pragma once

#include "plugin/base/AppInfo.h"
#include "topbar/GuiScaleDefaults.h"

#include <juce_data_structures/juce_data_structures.h>

/** The settings that belong to the user rather than to one instance or project:
    the GUI scale every new editor opens with, and whether picking a scale also
    makes it that default. One small XML file per plug-in version, shared by all
    instances; nothing is written until something is saved. */
class UserPreferences : public GuiScaleDefaults
{
public:
    static constexpr const char* defaultGuiScalePresetKey = "defaultGuiScalePreset";
    static constexpr const char* guiScaleAutoSaveEnabledKey = "guiScaleAutoSaveEnabled";

    /** Names the file after the product; the file itself is opened on first use. */
    void initialise (const AppInfo& info);

    /** "50", "75", "100", "125" or "150" when the trimmed, lower-cased value is
        one of those, otherwise "100". */
    juce::String sanitizeGuiScalePreset (const juce::String& value) const;

    /** The stored preset; 100 % before initialisation, without a file or key,
        or when the stored string is not one of the five. */
    GuiScalePreset getDefaultGuiScalePreset() const override;

    void saveDefaultGuiScalePreset (const juce::String& value) override;
    void saveGuiScaleAutoSaveEnabled (bool enabled) override;

    /** The auto-save flag as stored; false before initialisation or without a file. */
    bool isGuiScaleAutoSaveEnabled() const override;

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
