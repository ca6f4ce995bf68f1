#pragma once

#include "plugin/dsp/Avx2Kernels.h"
#include "plugin/dsp/Kernels.h"

/** The kernels of one instruction set as one type. The signal path is a
    template on it, so a block chooses its instruction set once and every
    step of every stretch in it runs that set's code. */
namespace deesser
{
/** The code every build has: SSE2 on x86-64, portable elsewhere (see InstructionSets.h). */
struct BaseKernelSet
{
    /** Whether plainOutput does any work (else the gain and blend steps do every sample). */
    static constexpr bool hasPlainOutput = false;

    template <int numChannels>
    VECMATH_INLINE static bool gatherInputs (const float* x0, const float* x1, int n, float* inputs) noexcept
    {
        return deesser::gatherInputs<numChannels> (x0, x1, n, inputs);
    }

    template <int numChannels>
    VECMATH_INLINE static void fillRamping (Ramping& ramping, const RampInputs& in, int padded, float fs) noexcept
    {
        deesser::fillRamping<vecmath::Double2, Float4, numChannels> (ramping, in, padded, fs);
    }

    template <int numChannels, bool steady>
    VECMATH_INLINE static void runFilters (const float* inputs, const float* x0, const float* x1, int n,
                                           const Coefficients& fixed, const Ramping* ramping,
                                           std::array<ChannelMemory, 2>& memory, float& envelope, float* bandA,
                                           float* env) noexcept
    {
        deesser::runFilters<numChannels, steady> (inputs, x0, x1, n, fixed, ramping, memory, envelope, bandA, env);
    }

    VECMATH_INLINE static float computeGains (const GainInputs& in, int from, int padded, float* gain) noexcept
    {
        return deesser::computeGains<vecmath::Double2, Float4> (in, from, padded, gain);
    }

    template <int numChannels>
    static int plainOutput (const float*, const float*, float* const*, int, float, float, float, bool&) noexcept
    {
        return 0;
    }
};

#if ZERI_HAS_AVX2_PATH
/** The AVX2 copies of the kernels; use only while cpuHasAvx2() holds. */
struct Avx2KernelSet
{
    static constexpr bool hasPlainOutput = true;

    template <int numChannels>
    static bool gatherInputs (const float* x0, const float* x1, int n, float* inputs) noexcept
    {
        return gatherInputsAvx2<numChannels> (x0, x1, n, inputs);
    }

    template <int numChannels>
    static void fillRamping (Ramping& ramping, const RampInputs& in, int padded, float fs) noexcept
    {
        fillRampingAvx2<numChannels> (ramping, in, padded, fs);
    }

    template <int numChannels, bool steady>
    static void runFilters (const float* inputs, const float* x0, const float* x1, int n, const Coefficients& fixed,
                            const Ramping* ramping, std::array<ChannelMemory, 2>& memory, float& envelope,
                            float* bandA, float* env) noexcept
    {
        runFiltersAvx2<numChannels, steady> (inputs, x0, x1, n, fixed, ramping, memory, envelope, bandA, env);
    }

    static float computeGains (const GainInputs& in, int from, int padded, float* gain) noexcept
    {
        return computeGainsAvx2 (in, from, padded, gain);
    }

    template <int numChannels>
    static int plainOutput (const float* env, const float* bandA, float* const* out, int n, float tFloor,
                            float envelopeCap, float rangeGain, bool& anyAbove) noexcept
    {
        return plainOutputAvx2<numChannels> (env, bandA, out, n, tFloor, envelopeCap, rangeGain, anyAbove);
    }
};
#endif
} // namespace deesser
