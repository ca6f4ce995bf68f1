/*
 * Maps preset names to XML files in a "Presets" folder under the product's per-version data
 * directory, and saves, loads, deletes, lists and renames those files directly. Every call
 * rebuilds the path from the name through getPresetFile, so names that filter to one file name
 * reach the same preset. A name over the length limit is refused before any file is touched.
 */
#include "presets/PresetManager.h"

#include "plugin/base/FileReplacing.h"
#include "plugin/base/StateXml.h"
#include "plugin/base/UserDataDirectory.h"

namespace
{
const juce::String presetExtension { ".xml" };
} // namespace

PresetManager::PresetManager (const AppInfo& productIdentity) : identity (productIdentity) {}

juce::File PresetManager::getBaseDirectory() const { return getProductDataDirectory (identity); }

juce::File PresetManager::getPresetDirectory() const { return getBaseDirectory().getChildFile ("Presets"); }

juce::File PresetManager::getPresetFile (const juce::String& name) const
{
    // Trimmed again after filtering: a dropped character next to a space would
    // otherwise leave a file name that the listed name no longer leads back to.
    auto fileName = name.trim()
                        .retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 _-")
                        .trim();

    if (fileName.isEmpty())
        fileName = "Preset";

    return getPresetDirectory().getChildFile (fileName + presetExtension);
}

bool PresetManager::isAcceptableName (const juce::String& name)
{
    return name.length() <= stateXml::maxPresetNameLength;
}

bool PresetManager::isSamePreset (const juce::String& name, const juce::String& otherName) const
{
    // Compares the file names, not the typed names: "My Preset!" gives "My Preset.xml" and "my
    // preset" gives "my preset.xml", which match when case is ignored.
    return getPresetFile (name).getFileName().equalsIgnoreCase (getPresetFile (otherName).getFileName());
}

bool PresetManager::savePreset (const juce::String& name, const juce::ValueTree& state)
{
    // A failure to create it shows up as a failed write.
    getPresetDirectory().createDirectory();

    if (! state.isValid() || ! isAcceptableName (name))
        return false;

    const auto xml = state.createXml();
    return xml != nullptr && writeReplacing (*xml, getPresetFile (name));
}

juce::ValueTree PresetManager::loadPreset (const juce::String& name) const
{
    const auto file = getPresetFile (name);

    if (! isAcceptableName (name) || ! file.existsAsFile())
        return {};

    return stateXml::fromFile (file);
}

bool PresetManager::deletePreset (const juce::String& name)
{
    const auto file = getPresetFile (name);
    return isAcceptableName (name) && file.existsAsFile() && file.deleteFile();
}

juce::StringArray PresetManager::getUserPresetNames() const
{
    juce::StringArray names;
    const auto dir = getPresetDirectory();

    if (! dir.isDirectory())
        return names;

    // Listed names come from the file names, so a preset saved as "A/B" is listed as "AB".
    for (const auto& file : dir.findChildFiles (juce::File::findFiles, false, "*" + presetExtension))
        names.add (file.getFileNameWithoutExtension());

    names.sort (true);
    return names;
}

bool PresetManager::renamePreset (const juce::String& oldName, const juce::String& newName)
{
    const auto from = getPresetFile (oldName);
    const auto to = getPresetFile (newName);

    // The trimmed-empty check keeps a blank new name from landing on the "Preset" fallback file. A
    // target file that already exists makes the rename fail instead of being replaced.
    if (! isAcceptableName (oldName) || ! isAcceptableName (newName) || ! from.existsAsFile()
        || newName.trim().isEmpty() || to.existsAsFile())
        return false;

    return from.moveFileTo (to);
}
