#pragma once

#include "plugin/base/ParameterTable.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

namespace params
{
juce::String id (Param p);
Param fromIndex (int hostIndex);
const std::array<Param, numParams>& all();

/** The flat host layout: the ten parameter objects in host order. */
juce::AudioProcessorValueTreeState::ParameterLayout createLayout();

/** The range a float parameter's knob and host text use. */
juce::NormalisableRange<float> range (Param p);
} // namespace params
