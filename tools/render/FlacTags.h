#pragma once

#include <juce_core/juce_core.h>

/** JUCE's FLAC reader and writer pass no metadata, so the blocks that
    describe the recording (Vorbis comments, pictures, cue sheet, application
    data) are copied from file to file with libFLAC's own metadata editor. */
struct FlacTags
{
    /** Copies those blocks of `from` into `to`, replacing any `to` had.
        Returns false only when `to` could not be rewritten. */
    static bool copy (const juce::File& from, const juce::File& to);
};
