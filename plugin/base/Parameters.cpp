/*
 * Turns the parameter table into the framework's host parameters. order lists the enum values by
 * host position, and fromIndex and all read it. createLayout walks order once, making a bool
 * parameter for each switch and, for the rest, a float parameter whose range comes from range().
 */
#include "plugin/base/Parameters.h"

namespace
{
constexpr std::array<Param, numParams> order { Param::power,  Param::amount,    Param::threshold, Param::attack,
                                               Param::release, Param::frequency, Param::focus,     Param::range,
                                               Param::mix,    Param::monitor };
} // namespace

namespace params
{
juce::String id (Param p) { return info (p).id; }

Param fromIndex (int hostIndex) { return order[(size_t) hostIndex]; }

const std::array<Param, numParams>& all() { return order; }

juce::NormalisableRange<float> range (Param p)
{
    const auto& s = info (p);
    return { s.min, s.max, s.interval, s.skew };
}

juce::AudioProcessorValueTreeState::ParameterLayout createLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    for (auto p : order)
    {
        const auto& s = info (p);
        const juce::ParameterID pid { s.id, 1 };

        // A switch's default of 0 or 1 becomes false or true by the 0.5 cut, so power starts on
        // and monitor starts off.
        if (s.isSwitch)
            layout.add (std::make_unique<juce::AudioParameterBool> (pid, s.name, s.defaultValue >= 0.5f));
        else
            layout.add (std::make_unique<juce::AudioParameterFloat> (pid, s.name, range (p), s.defaultValue));
    }

    return layout;
}
} // namespace params
