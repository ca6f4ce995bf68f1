#pragma once

#include <juce_core/juce_core.h>

/** JUCE writes mono and stereo float WAV files with the 16-byte format
    chunk of plain PCM, which strict readers reject or warn about: a float
    format needs the extended header (with its size field) and a fact chunk
    giving the length. The writer leaves a padding chunk before the format
    chunk, so the fuller header fits in place without moving the audio. */
struct FloatWavHeader
{
    /** Rewrites the header of a finished float WAV file; a file laid out
        otherwise (e.g. RF64) is left as it is. Returns false only when the
        file could not be rewritten. */
    static bool extend (const juce::File& wav, juce::int64 numFrames);
};
