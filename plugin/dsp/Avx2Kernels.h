#pragma once

#include "plugin/dsp/FilterState.h"
#include "plugin/dsp/InstructionSets.h"

#include <array>

namespace deesser
{
struct Ramping;
struct RampInputs;
struct GainInputs;
} // namespace deesser

#if ZERI_HAS_AVX2_PATH
    // On the declarations as well as the definitions: the compiler only
    // honours the attribute when every declaration carries it.
    #define ZERI_AVX2 __attribute__ ((target ("avx2")))

/** The kernels of Kernels.h compiled for AVX2 machines (eight floats or four
    doubles per operation, three-operand instructions), and the switch that
    decides whether they are used. Each gives the same output as its plain
    counterpart to the bit. Call them only while cpuHasAvx2() holds. */
namespace deesser
{
/** Whether the AVX2 kernels are in use: the machine has AVX2 and no test has
    switched them off. Decided when the library loads, never on the audio thread. */
bool cpuHasAvx2() noexcept;

/** Switches the AVX2 kernels off (false) or back on where the machine has
    AVX2; not while any instance processes. Returns whether they are used. */
bool enableAvx2 (bool allowed) noexcept;

template <int numChannels>
ZERI_AVX2 bool gatherInputsAvx2 (const float* x0, const float* x1, int n, float* inputs) noexcept;

template <int numChannels>
ZERI_AVX2 void fillRampingAvx2 (Ramping& ramping, const RampInputs& in, int padded, float fs) noexcept;

template <int numChannels, bool steady>
ZERI_AVX2 void runFiltersAvx2 (const float* inputs, const float* x0, const float* x1, int n, const Coefficients& fixed,
                     const Ramping* ramping, std::array<ChannelMemory, 2>& memory, float& envelope, float* bandA,
                     float* env) noexcept;

ZERI_AVX2 float computeGainsAvx2 (const GainInputs& in, int from, int padded, float* gain) noexcept;

/** Settings standing still with Listen Removed off and Mix and Power full
    (the usual state): while the envelope lies below tFloor (gain 1) or
    above envelopeCap (Range's gain), the gains need no power functions and
    the output is (x - A) + g A, eight samples at a time. Stops before the
    first group of samples with one in between and returns how many samples
    it wrote (a multiple of eight, or n); anyAbove tells whether the
    reduction reached Range in them. */
template <int numChannels>
ZERI_AVX2 int plainOutputAvx2 (const float* env, const float* bandA, float* const* out, int n, float tFloor, float envelopeCap,
                     float rangeGain, bool& anyAbove) noexcept;
} // namespace deesser
#endif
