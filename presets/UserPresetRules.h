#pragma once

#include "plugin/base/PresettableProcessor.h"

#include <juce_core/juce_core.h>

/** What a typed preset name means against the user presets on disk: the name
    a save proposes, which existing preset a name would replace, whether a
    rename changes anything, and how a rename over another preset keeps that
    preset until the rename has succeeded. Works on the folder as it is at
    each call. Message thread only. */
class UserPresetRules
{
public:
    explicit UserPresetRules (PresettableProcessor& processor);

    /** The current user preset's trimmed name; otherwise the first of
        "MyPreset", "MyPreset1" .. "MyPreset9999" that no user preset has,
        letter case ignored, or "MyPreset_New" when all are taken. */
    juce::String proposedSaveName() const;

    /** The listed user preset a typed name would be saved over (same trimmed
        name ignoring case, or the same file), or empty. */
    juce::String findUserPreset (const juce::String& name) const;
    bool userPresetExists (const juce::String& name) const;

    /** True when renaming would change nothing on disk: an empty name, a
        change of letter case, or of characters the file name drops. */
    bool isNoRename (const juce::String& oldName, const juce::String& newName) const;

    /** Renames `oldName` to `newName` over the user preset `existing` (what
        findUserPreset gave for `newName`). `existing` first moves to a free
        backup name and is deleted only once the rename has succeeded; when it
        fails, the backup goes back to its name. */
    bool renameReplacing (const juce::String& oldName, const juce::String& newName, const juce::String& existing);

private:
    PresettableProcessor& processor;
};
