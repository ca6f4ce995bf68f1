#pragma once

#include <array>
#include <cstddef>

/** The ten host parameters, in host order. Each is described once, in the
    table below; code names a parameter by this enum and never retypes its ID,
    name, unit, range or default. Free of the framework, so that the signal
    path can take its defaults from here too. */
enum class Param
{
    power,
    amount,
    threshold,
    attack,
    release,
    frequency,
    focus,
    range,
    mix,
    monitor
};

inline constexpr int numParams = 10;

/** What a parameter's value counts. The face and the renderer write values
    from it (the face shows hertz as kilohertz). */
enum class Unit
{
    none, // switches: 0 or 1
    percent,
    decibels,
    milliseconds,
    hertz
};

struct ParamSpec
{
    const char* id;
    const char* name;
    bool isSwitch;
    Unit unit;
    float min, max, interval, skew; // unused for switches
    float defaultValue;             // in its unit; 0 or 1 for switches
};

namespace params
{
namespace detail
{
    // clang-format off
    inline constexpr std::array<ParamSpec, numParams> table {{
        // id           name              switch unit                  min     max      interval skew   default
        { "power",     "Power",          true,  Unit::none,           0.0f,   1.0f,    1.0f,    1.0f,  1.0f    },
        { "amount",    "Amount",         false, Unit::percent,        0.0f,   100.0f,  0.1f,    1.0f,  50.0f   },
        { "threshold", "Threshold",      false, Unit::decibels,       -54.0f, 0.0f,    0.1f,    1.0f,  -30.0f  },
        { "attack",    "Attack",         false, Unit::milliseconds,   0.05f,  20.0f,   0.01f,   0.3f,  0.32f   },
        { "release",   "Release",        false, Unit::milliseconds,   10.0f,  300.0f,  0.1f,    0.35f, 48.0f   },
        { "frequency", "Frequency",      false, Unit::hertz,          2500.0f,12000.0f,1.0f,    0.35f, 6500.0f },
        { "focus",     "Focus",          false, Unit::percent,        0.0f,   100.0f,  0.1f,    1.0f,  50.0f   },
        { "range",     "Range",          false, Unit::decibels,       0.0f,   36.0f,   0.1f,    1.0f,  8.0f    },
        { "mix",       "Mix",            false, Unit::percent,        0.0f,   100.0f,  0.1f,    1.0f,  100.0f  },
        { "monitor",   "Listen Removed", true,  Unit::none,           0.0f,   1.0f,    1.0f,    1.0f,  0.0f    },
    }};
    // clang-format on
} // namespace detail

constexpr const ParamSpec& info (Param p) { return detail::table[(size_t) p]; }

constexpr float defaultOf (Param p) { return info (p).defaultValue; }

/** How the unit is written after a number: "%", "dB", "ms", "Hz"; empty for switches. */
constexpr const char* symbol (Unit unit)
{
    switch (unit)
    {
        case Unit::percent:      return "%";
        case Unit::decibels:     return "dB";
        case Unit::milliseconds: return "ms";
        case Unit::hertz:        return "Hz";
        case Unit::none:         break;
    }
    return "";
}
} // namespace params
