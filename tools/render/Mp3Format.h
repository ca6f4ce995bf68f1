#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

/** The framework's MP3 reader (decoding only), compiled into zeri-render
    alone: the plug-in reads no MP3, so its build keeps the format off. */
juce::AudioFormat* createMp3Format();
