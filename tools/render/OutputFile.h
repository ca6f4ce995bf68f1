#pragma once

#include <juce_core/juce_core.h>

/** Checks on a file about to be written, made before any audio is read. */
struct OutputFile
{
    static juce::String quoted (const juce::File& f) { return "'" + f.getFullPathName() + "'"; }

    /** Same path, or the same file reached through a link. */
    static bool isSameFile (const juce::File& a, const juce::File& b);

    /** Empty when `f` can be written, else why not. */
    static juce::String whyNotWritable (const juce::File& f);

    /** Makes the folder and any missing parents. A folder that another
        thread or process (a second shard) made at the same moment counts as
        made: only a path that is not a folder afterwards fails. */
    static bool makeFolder (const juce::File& folder);
};
