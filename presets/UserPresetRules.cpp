/*
 * Applies naming rules on top of the processor's user-preset calls. It proposes a free save name
 * and matches a typed name to a listed preset, either by the same name ignoring case or by a
 * shared file. It renames onto an existing preset through a temporary backup name, so a failed
 * rename can put the original back.
 */
#include "presets/UserPresetRules.h"

UserPresetRules::UserPresetRules (PresettableProcessor& p) : processor (p) {}

juce::String UserPresetRules::proposedSaveName() const
{
    const auto current = processor.getCurrentPresetName().trim();
    if (processor.isCurrentPresetUser() && current.isNotEmpty())
        return current;

    const auto names = processor.getUserPresetNames();
    for (int i = 0; i < 10000; ++i)
    {
        const auto candidate = "MyPreset" + (i == 0 ? juce::String() : juce::String (i));
        // The true argument makes contains ignore case, so "mypreset" on disk takes "MyPreset" and
        // the loop moves on to "MyPreset1".
        if (!names.contains (candidate, true))
            return candidate;
    }

    return "MyPreset_New";
}

juce::String UserPresetRules::findUserPreset (const juce::String& name) const
{
    const auto trimmed = name.trim();
    for (const auto& existing : processor.getUserPresetNames())
        if (existing.equalsIgnoreCase (trimmed) || processor.isSameUserPreset (existing, trimmed))
            return existing;

    return {};
}

bool UserPresetRules::userPresetExists (const juce::String& name) const { return findUserPreset (name).isNotEmpty(); }

bool UserPresetRules::isNoRename (const juce::String& oldNameIn, const juce::String& newNameIn) const
{
    const auto oldName = oldNameIn.trim(), newName = newNameIn.trim();
    return oldName.isEmpty() || newName.isEmpty() || oldName.equalsIgnoreCase (newName)
           || processor.isSameUserPreset (oldName, newName);
}

bool UserPresetRules::renameReplacing (const juce::String& oldName, const juce::String& newName,
                                       const juce::String& existing)
{
    auto backup = existing + "__backup";
    // Candidates are tested with userPresetExists, so a name that clashes only through its file is
    // also skipped: "X__backup", then "X__backup1", "X__backup2".
    for (int n = 1; userPresetExists (backup); ++n)
        backup = existing + "__backup" + juce::String (n);

    if (!processor.renameUserPreset (existing, backup))
        return false;

    if (!processor.renameUserPreset (oldName, newName))
    {
        // Puts the original preset back under its own name before reporting the failure.
        processor.renameUserPreset (backup, existing);
        return false;
    }

    processor.deleteUserPreset (backup);
    return true;
}
