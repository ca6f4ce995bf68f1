#include "editor/UserPreferences.h"

#include "plugin/base/FileReplacing.h"
#include "plugin/base/UserDataDirectory.h"

namespace
{
juce::PropertiesFile::Options optionsFor (const AppInfo& info)
{
    juce::PropertiesFile::Options options;
    options.applicationName = info.productName;
    options.filenameSuffix = ".settings";
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    options.millisecondsBeforeSaving = 3000;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.processLock = nullptr;

#if JUCE_MAC || JUCE_WINDOWS
    options.folderName = info.folderName + "/" + info.productName + "/version_" + info.version;
#else
    // The framework would put the folder straight into the home directory; an
    // absolute folder name puts the file beside the presets in the config folder.
    options.folderName = getProductDataDirectory (info).getFullPathName();
#endif
    return options;
}
} // namespace

void UserPreferences::initialise (const AppInfo& info)
{
    appInfo = info;
    appProperties.setStorageParameters (optionsFor (info));
    initialised = true;
}

juce::String UserPreferences::sanitizeGuiScalePreset (const juce::String& value) const
{
    return getPreferenceString (guiScalePresetFromPreferenceString (value));
}

juce::PropertiesFile* UserPreferences::getUserSettings() const
{
    return initialised ? appProperties.getUserSettings() : nullptr;
}

GuiScalePreset UserPreferences::getDefaultGuiScalePreset() const
{
    auto* settings = getUserSettings();
    return guiScalePresetFromPreferenceString (
        settings != nullptr ? settings->getValue (defaultGuiScalePresetKey, "100") : "100");
}

bool UserPreferences::isGuiScaleAutoSaveEnabled() const
{
    auto* settings = getUserSettings();
    return settings != nullptr && settings->getBoolValue (guiScaleAutoSaveEnabledKey, false);
}

void UserPreferences::saveDefaultGuiScalePreset (const juce::String& value)
{
    saveValue (defaultGuiScalePresetKey, sanitizeGuiScalePreset (value));
}

void UserPreferences::saveGuiScaleAutoSaveEnabled (bool enabled) { saveValue (guiScaleAutoSaveEnabledKey, enabled); }

void UserPreferences::saveValue (const juce::String& key, const juce::var& value)
{
    auto* settings = getUserSettings();
    if (settings == nullptr)
        return;

    // Another editor may have saved since this one read the file: start from
    // what is on disk so that its keys survive this save. A file that is there
    // but does not read as ours, or is not a file, is left alone; the value
    // still holds for this editor.
    const auto file = settings->getFile();
    const bool writable = ! file.exists() || (file.existsAsFile() && settings->reload());

    settings->setValue (key, value);

    // Written here rather than by the framework, whose write can replace a
    // good file with a cut-off one when the disk fills. Either way the
    // framework is told there is nothing left to save: a failed save is not
    // retried later over the file that is still good.
    if (const auto xml = settings->createXml ("PROPERTIES"); xml != nullptr && writable)
        if (file.getParentDirectory().createDirectory())
            writeReplacing (*xml, file);

    settings->setNeedsToBeSaved (false);
}

juce::File UserPreferences::getSettingsFile (const AppInfo& info)
{
    return optionsFor (info).getDefaultFile();
}
