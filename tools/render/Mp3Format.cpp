// JUCE's module code is built once for the plug-in and every tool, with
// JUCE_USE_MP3AUDIOFORMAT off. This file compiles the module's MP3 reader on
// its own, with the flag on, for the renderer only; nothing else of the
// module depends on the flag.
#ifdef JUCE_USE_MP3AUDIOFORMAT
 #undef JUCE_USE_MP3AUDIOFORMAT
#endif
#define JUCE_USE_MP3AUDIOFORMAT 1

#include "tools/render/Mp3Format.h"

#include <juce_audio_formats/codecs/juce_MP3AudioFormat.cpp>

juce::AudioFormat* createMp3Format() { return new juce::MP3AudioFormat(); }
