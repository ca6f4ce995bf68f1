#pragma once

#include "tests/TestSignals.h"

#include <juce_audio_formats/juce_audio_formats.h>

/** Writes a long 24-bit stereo file of speech-like audio at 48 kHz, in the
    format its extension names (WAV, FLAC, ...): 10 s of it repeated, so any
    length costs one tile's synthesis. `seconds` is rounded up to whole tiles. */
inline void writeLongSpeechFile (const juce::File& file, double seconds)
{
    constexpr double rate = 48000.0;
    const auto tile = testsignals::speechLike (rate, 10.0);
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatWriter> writer (formats.findFormatForFileExtension (file.getFileExtension())
                                                         ->createWriterFor (new juce::FileOutputStream (file), rate, 2,
                                                                            24, {}, 0));
    for (double done = 0; done < seconds; done += 10.0)
        writer->writeFromAudioSampleBuffer (tile, 0, tile.getNumSamples());
}
