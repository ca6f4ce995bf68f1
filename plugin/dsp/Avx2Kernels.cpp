/*
 * Compiled only when the AVX2 path is built. The filter, ramp and gain wrappers instantiate the
 * generic kernels with eight-float and four-double vectors under the AVX2 target attribute.
 * gatherInputsAvx2 and plainOutputAvx2 are written in intrinsics and finish leftover samples in
 * scalar code. avx2Enabled is set from a CPU query when the library loads; cpuHasAvx2 reads it and
 * enableAvx2 rewrites it.
 */
#include "plugin/dsp/Avx2Kernels.h"

#if ZERI_HAS_AVX2_PATH
    #include "plugin/dsp/Kernels.h"

    #include <atomic>

namespace deesser
{
namespace
{
bool detectAvx2() noexcept
{
    // __builtin_cpu_init comes first because this can run during static initialization, before the
    // compiler's own CPU detection has run.
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2");
}

std::atomic<bool> avx2Enabled { detectAvx2() };
} // namespace

bool cpuHasAvx2() noexcept { return avx2Enabled.load (std::memory_order_relaxed); }

bool enableAvx2 (bool allowed) noexcept
{
    // Re-checking the CPU means passing true never turns the kernels on where AVX2 is absent.
    const bool use = allowed && detectAvx2();
    avx2Enabled.store (use, std::memory_order_relaxed);
    return use;
}

template <int numChannels>
ZERI_AVX2 void fillRampingAvx2 (Ramping& ramping, const RampInputs& in, int padded, float fs) noexcept
{
    fillRamping<vecmath::Double4, vecmath::Float8, numChannels> (ramping, in, padded, fs);
}

ZERI_AVX2 float computeGainsAvx2 (const GainInputs& in, int from, int padded, float* gain) noexcept
{
    return computeGains<vecmath::Double4, vecmath::Float8> (in, from, padded, gain);
}

template <int numChannels>
ZERI_AVX2 bool gatherInputsAvx2 (const float* x0, const float* x1, int n, float* inputs) noexcept
{
    if constexpr (numChannels == 0)
        return true;

    // A float is infinite or NaN exactly when all its exponent bits are set. Masking those bits
    // and comparing with the full mask flags such lanes, and the flags are ORed across every
    // block.
    const __m256i exponent = _mm256_set1_epi32 (0x7f800000);
    __m256i nonFinite = _mm256_setzero_si256();
    // whole rounds n down to a multiple of eight; n = 13 gives 8, and the last 5 samples go
    // through the scalar gatherInputs.
    const int whole = n & ~7;
    for (int j = 0; j < whole; j += 8)
    {
        const __m256 a = _mm256_loadu_ps (x0 + j), b = _mm256_loadu_ps (x1 + j);
        const __m256i bitsA = _mm256_and_si256 (_mm256_castps_si256 (a), exponent);
        const __m256i bitsB = _mm256_and_si256 (_mm256_castps_si256 (b), exponent);
        nonFinite = _mm256_or_si256 (nonFinite, _mm256_or_si256 (_mm256_cmpeq_epi32 (bitsA, exponent),
                                                                 _mm256_cmpeq_epi32 (bitsB, exponent)));

        // (a0 b0 a1 b1 | a4 b4 a5 b5) and (a2 b2 a3 b3 | a6 b6 a7 b7), then each pair doubled.
        const __m256 low = _mm256_unpacklo_ps (a, b), high = _mm256_unpackhi_ps (a, b);
        const __m256 s0 = _mm256_shuffle_ps (low, low, _MM_SHUFFLE (1, 0, 1, 0));
        const __m256 s1 = _mm256_shuffle_ps (low, low, _MM_SHUFFLE (3, 2, 3, 2));
        const __m256 s2 = _mm256_shuffle_ps (high, high, _MM_SHUFFLE (1, 0, 1, 0));
        const __m256 s3 = _mm256_shuffle_ps (high, high, _MM_SHUFFLE (3, 2, 3, 2));
        // Each sample becomes four floats (a, b, a, b), so eight samples fill 32 floats from
        // inputs + 4j. The 0x20 picks take the low halves (samples 0 to 3), and 0x31 takes the
        // high halves (samples 4 to 7).
        float* out = inputs + 4 * j;
        // The aligned stores need inputs on a 32-byte boundary. 4j floats is a multiple of 128
        // bytes, so every block keeps that alignment.
        _mm256_store_ps (out, _mm256_permute2f128_ps (s0, s1, 0x20));
        _mm256_store_ps (out + 8, _mm256_permute2f128_ps (s2, s3, 0x20));
        _mm256_store_ps (out + 16, _mm256_permute2f128_ps (s0, s1, 0x31));
        _mm256_store_ps (out + 24, _mm256_permute2f128_ps (s2, s3, 0x31));
    }
    const bool wholeFinite = _mm256_testz_si256 (nonFinite, nonFinite) != 0;
    // The scalar tail writes from inputs + 4 * whole. The result is true only when neither the
    // tail nor the vector blocks met an infinity or NaN.
    return gatherInputs<numChannels> (x0 + whole, x1 + whole, n - whole, inputs + 4 * whole) && wholeFinite;
}

// The serial loop gains here from the three-operand instructions, which
// spare the register copies it otherwise needs.
template <int numChannels, bool steady>
ZERI_AVX2 void runFiltersAvx2 (const float* inputs, const float* x0, const float* x1, int n,
                                                       const Coefficients& fixed, const Ramping* ramping,
                                                       std::array<ChannelMemory, 2>& memory, float& envelope,
                                                       float* bandA, float* env) noexcept
{
    runFilters<numChannels, steady> (inputs, x0, x1, n, fixed, ramping, memory, envelope, bandA, env);
}

template <int numChannels>
ZERI_AVX2 int plainOutputAvx2 (const float* env, const float* bandA, float* const* out,
                                                       int n, float tFloor, float envelopeCap, float rangeGain,
                                                       bool& anyAbove) noexcept
{
    const __m256 floorLevel = _mm256_set1_ps (tFloor), capLevel = _mm256_set1_ps (envelopeCap);
    const __m256 one = _mm256_set1_ps (1.0f), ranged = _mm256_set1_ps (rangeGain);
    const int whole = n & ~7;
    __m256 above = _mm256_setzero_ps();

    int j = 0;
    for (; j < whole; j += 8)
    {
        const __m256 e = _mm256_loadu_ps (env + j);
        const __m256 isBelow = _mm256_cmp_ps (e, floorLevel, _CMP_LE_OQ);
        const __m256 isAbove = _mm256_cmp_ps (e, capLevel, _CMP_GE_OQ);
        // A movemask of 0xff means all eight envelope values lie at or below the floor or at or
        // above the cap. Any other mask ends the loop at j, leaving that group to the caller's
        // full gain curve.
        if (_mm256_movemask_ps (_mm256_or_ps (isBelow, isAbove)) != 0xff)
            break;
        above = _mm256_or_ps (above, isAbove);

        // Lanes at or below the floor get gain 1; all other lanes get rangeGain.
        const __m256 g = _mm256_blendv_ps (ranged, one, isBelow);
        __m256 a[2];
        if constexpr (numChannels == 2)
        {
            // Channels interleaved: even and odd values, put back in order.
            const __m256 first = _mm256_loadu_ps (bandA + 2 * j), second = _mm256_loadu_ps (bandA + 2 * j + 8);
            // The shuffles leave each channel's samples as pairs in the order 0-1, 4-5, 2-3, 6-7.
            // Treating each pair as one double, permute 0xd8 (order 0, 2, 1, 3) restores 0 to 7.
            const __m256d even = _mm256_castps_pd (_mm256_shuffle_ps (first, second, _MM_SHUFFLE (2, 0, 2, 0)));
            const __m256d odd = _mm256_castps_pd (_mm256_shuffle_ps (first, second, _MM_SHUFFLE (3, 1, 3, 1)));
            a[0] = _mm256_castpd_ps (_mm256_permute4x64_pd (even, 0xd8));
            a[1] = _mm256_castpd_ps (_mm256_permute4x64_pd (odd, 0xd8));
        }
        else
        {
            a[0] = _mm256_loadu_ps (bandA + j);
        }
        for (int c = 0; c < numChannels; ++c)
        {
            const __m256 x = _mm256_loadu_ps (out[c] + j);
            // Computed as (x - A) + g A, grouped as in the scalar tail, so the vector and scalar
            // results agree.
            _mm256_storeu_ps (out[c] + j, _mm256_add_ps (_mm256_sub_ps (x, a[c]), _mm256_mul_ps (g, a[c])));
        }
    }
    anyAbove = _mm256_movemask_ps (above) != 0;
    if (j < whole)
        return j;

    // The tail is written only if every one of its samples also qualifies. Otherwise whole is
    // returned; for n = 13 with one in-between tail value, the result is 8.
    for (int i = whole; i < n; ++i)
        if (! (env[i] <= tFloor || env[i] >= envelopeCap))
            return whole;

    for (; j < n; ++j)
    {
        const float g = env[j] <= tFloor ? 1.0f : rangeGain;
        anyAbove = anyAbove || env[j] >= envelopeCap;
        for (int c = 0; c < numChannels; ++c)
        {
            const float a = bandA[numChannels == 2 ? 2 * j + c : j];
            out[c][j] = out[c][j] - a + g * a;
        }
    }
    return n;
}

// Every channel count and steady flag that callers use is instantiated here, since the template
// bodies exist only in this file.
template bool gatherInputsAvx2<0> (const float*, const float*, int, float*) noexcept;
template bool gatherInputsAvx2<1> (const float*, const float*, int, float*) noexcept;
template bool gatherInputsAvx2<2> (const float*, const float*, int, float*) noexcept;
template void fillRampingAvx2<0> (Ramping&, const RampInputs&, int, float) noexcept;
template void fillRampingAvx2<1> (Ramping&, const RampInputs&, int, float) noexcept;
template void fillRampingAvx2<2> (Ramping&, const RampInputs&, int, float) noexcept;
template int plainOutputAvx2<1> (const float*, const float*, float* const*, int, float, float, float, bool&) noexcept;
template int plainOutputAvx2<2> (const float*, const float*, float* const*, int, float, float, float, bool&) noexcept;

    #define ZERI_RUN_FILTERS(channels, steady)                                                                       \
        template void runFiltersAvx2<channels, steady> (const float*, const float*, const float*, int,             \
                                                        const Coefficients&, const Ramping*,                       \
                                                        std::array<ChannelMemory, 2>&, float&, float*, float*) noexcept;
ZERI_RUN_FILTERS (0, false)
ZERI_RUN_FILTERS (0, true)
ZERI_RUN_FILTERS (1, false)
ZERI_RUN_FILTERS (1, true)
ZERI_RUN_FILTERS (2, false)
ZERI_RUN_FILTERS (2, true)
    #undef ZERI_RUN_FILTERS
} // namespace deesser
#endif
