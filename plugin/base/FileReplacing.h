#pragma once

#include <juce_core/juce_core.h>

/** Writes the document to a hidden temporary file beside `target`, checks that
    all of it arrived, then moves it over `target` in one rename: the target is
    always either the old file or the new one, never a partial write. The
    temporary name does not end in the target's extension, so a write that dies
    half way leaves nothing that is taken for a real file. */
bool writeReplacing (const juce::XmlElement& xml, const juce::File& target);
