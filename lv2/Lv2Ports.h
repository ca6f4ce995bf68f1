#pragma once

#include "plugin/base/ParameterTable.h"

#include <cstdint>

/** Where each port of our LV2 plug-ins sits. The ten parameters come first,
    at their host index, so a port index is a parameter index; then the meter;
    then the audio, inputs before outputs. Free of the framework and of LV2's
    headers, so that the Turtle generator and the tests share it. */
namespace lv2ports
{
inline constexpr uint32_t firstControl = 0;
inline constexpr uint32_t reduction = numParams;
inline constexpr uint32_t firstAudio = reduction + 1;

/** The stereo plug-in keeps the URI hosts already know; the mono one is its
    own plug-in, as LV2 has a fixed set of ports per plug-in. */
struct Variant
{
    int channels;
    const char* uriSuffix;
    const char* name;
};

inline constexpr Variant stereo { 2, "", "Zeri Za-Rirod" };
inline constexpr Variant mono { 1, "/mono", "Zeri Za-Rirod Mono" };
inline constexpr Variant variants[] { stereo, mono };

constexpr uint32_t audioIn (int channel) { return firstAudio + (uint32_t) channel; }
constexpr uint32_t audioOut (const Variant& v, int channel) { return firstAudio + (uint32_t) (v.channels + channel); }
constexpr uint32_t portCount (const Variant& v) { return firstAudio + (uint32_t) (2 * v.channels); }

inline constexpr const char* reductionSymbol = "reduction";
inline constexpr const char* reductionName = "Gain Reduction";
} // namespace lv2ports
