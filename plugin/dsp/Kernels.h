#pragma once

#include "plugin/dsp/Formulas.h"
#include "plugin/dsp/FilterState.h"
#include "plugin/dsp/InstructionSets.h"

#include <array>
#include <cstdint>
#include <cstring>

#if ZERI_SSE2
    #include <immintrin.h>
#endif

/** The de-esser's work on a stretch of samples, in the parts that run four
    or eight samples at a time (per-sample coefficients, gains, input
    gathering) and the serial part (filters and envelope).

    Everything here is forced inline so that it takes the instruction set of
    the function that uses it: plain SSE2 in DeEsser.cpp, AVX2 in
    Avx2Kernels.cpp. */
namespace deesser
{
using vecmath::Float4;

/** DeEsser::maxChunk: the longest stretch that can be ramping. */
constexpr int maxStretch = 256;

/** Per-sample coefficients of a stretch while parameters ramp, one array per quantity. */
struct Ramping
{
    alignas (16) float hpA[maxStretch], hpB[maxStretch], lpA[maxStretch], lpB[maxStretch];
    alignas (16) float ca[maxStretch], oneMinusCa[maxStretch], cr[maxStretch], oneMinusCr[maxStretch];
    alignas (16) float detectorGain[maxStretch], weightB[maxStretch];
};

/** Four samples' band A of channel c from the band A buffer: every value
    (mono) or every other one (stereo, channels interleaved). */
template <int numChannels>
VECMATH_INLINE Float4 bandAOf (const float* bandA, int c, int j) noexcept
{
    if constexpr (numChannels == 1)
        return vecmath::load (bandA + j);
#if ZERI_SSE2
    const __m128 first = _mm_loadu_ps (bandA + 2 * j), second = _mm_loadu_ps (bandA + 2 * j + 4);
    return (Float4) (c == 0 ? _mm_shuffle_ps (first, second, _MM_SHUFFLE (2, 0, 2, 0))
                            : _mm_shuffle_ps (first, second, _MM_SHUFFLE (3, 1, 3, 1)));
#else
    const float* A = bandA + c;
    return Float4 { A[2 * j], A[2 * j + 2], A[2 * j + 4], A[2 * j + 6] };
#endif
}

/** What the per-sample coefficients of a ramping stretch are made from. */
struct RampInputs
{
    const float *frequency, *focus, *attack, *release, *amount;
    bool bandsMove, attackMoves, releaseMoves, amountMoves;
};

template <typename D, typename F, int numChannels>
VECMATH_INLINE void fillRamping (Ramping& ramping, const RampInputs& in, int padded, float fs) noexcept
{
    constexpr int lanes = (int) (sizeof (F) / sizeof (float));
    for (int j = 0; j < padded; j += lanes)
    {
        if (in.bandsMove)
        {
            const auto b = bandCoefficients<D> (vecmath::load<F> (in.frequency + j), vecmath::load<F> (in.focus + j), fs);
            vecmath::store (ramping.hpA + j, b.hpA);
            vecmath::store (ramping.hpB + j, b.hpB);
            vecmath::store (ramping.lpA + j, b.lpA);
            vecmath::store (ramping.lpB + j, b.lpB);
        }
        if (in.attackMoves)
        {
            const F ca = envelopeCoefficient<D> (vecmath::load<F> (in.attack + j), 0.00005f, fs);
            vecmath::store (ramping.ca + j, ca);
            vecmath::store (ramping.oneMinusCa + j, 1.0f - ca);
        }
        if (in.releaseMoves)
        {
            const F cr = envelopeCoefficient<D> (vecmath::load<F> (in.release + j), 0.001f, fs);
            vecmath::store (ramping.cr + j, cr);
            vecmath::store (ramping.oneMinusCr + j, 1.0f - cr);
        }
        if (in.amountMoves)
        {
            const F a = 0.01f * vecmath::load<F> (in.amount + j);
            vecmath::store (ramping.detectorGain + j, 1.35f + 1.6f * a);
            vecmath::store (ramping.weightB + j, (1.7f + 1.1f * a) * bandBWeightScale (numChannels));
        }
    }
}

/** What the gain computer needs for a stretch: per-sample values, or one
    value each when steady, and the bounds of the zone where the curve has
    to be evaluated (see DeEsser::gainBoundsFor). */
struct GainInputs
{
    const float *env, *range, *threshold, *amount;
    bool steady, thresholdMoves;
    float tFloor, envelopeCap, overCap, levelLow, steadyRangeGain;
};

/** Writes each sample's gain; returns the stretch's largest reduction in dB. */
template <typename D, typename F>
VECMATH_INLINE float computeGains (const GainInputs& in, int from, int padded, float* gain) noexcept
{
    constexpr int width = (int) (sizeof (F) / sizeof (float));
    // Forced inline, as everything this function calls: a helper that is
    // not inlined is compiled without AVX, and eight floats passed between
    // the two would be mangled (the calling conventions differ).
    struct Lanes
    {
        const GainInputs& in;
        VECMATH_INLINE F operator() (const float* values, int j) const noexcept
        {
            return in.steady ? F {} + values[0] : vecmath::load<F> (values + j);
        }
    };
    const Lanes lanes { in };
    F peak {};

    for (int j = from; j < padded; j += width)
    {
        const F e = vecmath::load<F> (in.env + j);
        const F range = lanes (in.range, j);
        const auto below = e <= in.tFloor, above = e >= in.envelopeCap;
        F red = vecmath::select (below, minimum (F {}, range), range);

        const auto between = ~(below | above);
        if (vecmath::any (between))
        {
            const F t = in.thresholdMoves ? thresholdToLevel<D> (lanes (in.threshold, j)) : F {} + in.levelLow;
            const F over = e / t - 1.0f;
            const F a = 0.01f * lanes (in.amount, j);
            const F curve = vecmath::select (over >= in.overCap, range, reductionDb<D> (over, a, range));
            red = vecmath::select (between, curve, red);
        }

        // Runs of 0 (and, steady, of Range itself) are the rule.
        F g;
        if (vecmath::all (red == 0.0f))
            g = F {} + 1.0f;
        else if (in.steady && vecmath::all (red == range))
            g = F {} + in.steadyRangeGain;
        else
            g = gainFor<D> (red);

        vecmath::store (gain + j, g);
        peak = maximum (peak, red);
    }

    float largest = 0.0f;
    for (int i = 0; i < width; ++i)
        largest = std::max (largest, peak[i]);
    return largest;
}

/** Copies a stretch's input into the serial loop's lane order, one vector
    of (x0, x1, x0, x1) per sample (x1 = x0 for mono), and tells whether
    every sample is finite. */
template <int numChannels>
VECMATH_INLINE bool gatherInputs (const float* x0, const float* x1, int n, float* inputs) noexcept
{
    if constexpr (numChannels == 0)
        return true;

    std::uint32_t nonFinite = 0;
    for (int j = 0; j < n; ++j)
    {
        const float a = x0[j], b = x1[j];
        inputs[4 * j] = inputs[4 * j + 2] = a;
        inputs[4 * j + 1] = inputs[4 * j + 3] = b;

        std::uint32_t bitsA, bitsB;
        std::memcpy (&bitsA, &a, sizeof (a));
        std::memcpy (&bitsB, &b, sizeof (b));
        nonFinite |= ((bitsA & 0x7f800000u) == 0x7f800000u ? 1u : 0u) | ((bitsB & 0x7f800000u) == 0x7f800000u ? 1u : 0u);
    }
    return nonFinite == 0;
}

/** The serial part: the eight one-pole filters (band A and B, high- and
    low-pass, two channels) side by side in one vector, the detector and the
    linked envelope, one sample after the other. Writes each sample's band A
    (interleaved for stereo) and envelope. Coefficients come from fixed when
    steady, from ramping otherwise. */
template <int numChannels, bool steady>
VECMATH_INLINE void runFilters ([[maybe_unused]] const float* inputs, [[maybe_unused]] const float* x0,
                                [[maybe_unused]] const float* x1, int n, const Coefficients& fixed,
                                const Ramping* ramping, std::array<ChannelMemory, 2>& memory, float& envelope,
                                float* bandA, float* env) noexcept
{
#if ZERI_SSE2
    // Lanes A0, A1, B0, B1.
    __m128 hpOut = _mm_setr_ps (memory[0].hpAOut, memory[1].hpAOut, memory[0].hpBOut, memory[1].hpBOut);
    __m128 hpIn = _mm_setr_ps (memory[0].hpAIn, memory[1].hpAIn, memory[0].hpBIn, memory[1].hpBIn);
    __m128 lp = _mm_setr_ps (memory[0].lpA, memory[1].lpA, memory[0].lpB, memory[1].lpB);
    float level = envelope;
    const __m128 signBit = _mm_set1_ps (-0.0f);

    __m128 hp = _mm_load_ps (fixed.hp), lpc = _mm_load_ps (fixed.lp), weights = _mm_load_ps (fixed.detectorWeights);
    __m128 gain = _mm_set_ss (fixed.detectorGain);

    // Filters for one sample; returns the four band values.
    const auto filter = [&] (int j) noexcept {
        if constexpr (! steady)
        {
            // (A, A, B, B) from the two bands' values.
            const auto pairs = [j] (const float* a, const float* b) noexcept {
                const __m128 ab = _mm_unpacklo_ps (_mm_load_ss (a + j), _mm_load_ss (b + j));
                return _mm_unpacklo_ps (ab, ab);
            };
            hp = pairs (ramping->hpA, ramping->hpB);
            lpc = pairs (ramping->lpA, ramping->lpB);
        }

        const __m128 in = _mm_load_ps (inputs + 4 * j);
        const __m128 h = _mm_mul_ps (hp, _mm_sub_ps (_mm_add_ps (hpOut, in), hpIn));
        hpOut = h;
        hpIn = in;
        lp = _mm_add_ps (lp, _mm_mul_ps (lpc, _mm_sub_ps (h, lp)));

        if constexpr (numChannels == 2)
            _mm_storel_pi (reinterpret_cast<__m64*> (bandA + 2 * j), lp);
        else
            _mm_store_ss (bandA + j, lp);
        return lp;
    };

    // Filters and detector for one sample; returns d in lane 0.
    const auto detect = [&] (int j) noexcept {
        if constexpr (numChannels == 0)
        {
            return _mm_setzero_ps();
        }
        else
        {
            if constexpr (! steady)
            {
                weights = _mm_movelh_ps (_mm_set_ss (fixed.detectorWeights[0]), _mm_load_ss (ramping->weightB + j));
                gain = _mm_load_ss (ramping->detectorGain + j);
            }
            __m128 magnitude = _mm_andnot_ps (signBit, filter (j));
            if constexpr (numChannels == 2)
                magnitude = _mm_add_ps (magnitude, _mm_shuffle_ps (magnitude, magnitude, _MM_SHUFFLE (2, 3, 0, 1)));
            const __m128 weighted = _mm_mul_ps (magnitude, weights);
            return _mm_mul_ss (gain, _mm_add_ss (weighted, _mm_movehl_ps (weighted, weighted)));
        }
    };

    // env * c + d * (1 - c), with c the attack coefficient when d > env.
    // Which of the two applies rarely changes from one sample to the next
    // (a few percent of samples on speech), so a predicted branch keeps the
    // choice off the chain from one envelope value to the next.
    // Held in locals: the stores to env could otherwise alias them.
    const float attackC = fixed.ca, attackD = fixed.oneMinusCa, releaseC = fixed.cr, releaseD = fixed.oneMinusCr;
    const auto follow = [&] (int j, __m128 d) noexcept {
        const float input = _mm_cvtss_f32 (d);
        if constexpr (steady)
        {
            if (input > level)
                level = level * attackC + input * attackD;
            else
                level = level * releaseC + input * releaseD;
        }
        else
        {
            if (input > level)
                level = level * ramping->ca[j] + input * ramping->oneMinusCa[j];
            else
                level = level * ramping->cr[j] + input * ramping->oneMinusCr[j];
        }
        env[j] = level;
    };

    if constexpr (steady && numChannels > 0)
    {
        // Two samples at a time: their detector inputs share the vector
        // operations (band sums, weights, gain), in the same order as one by one.
        const __m128 pairWeights = _mm_setr_ps (fixed.detectorWeights[0], fixed.detectorWeights[2],
                                                fixed.detectorWeights[0], fixed.detectorWeights[2]);
        const __m128 pairGain = _mm_set1_ps (fixed.detectorGain);
        int j = 0;
#pragma GCC unroll 2
        for (; j + 2 <= n; j += 2)
        {
            const __m128 first = _mm_andnot_ps (signBit, filter (j));
            const __m128 second = _mm_andnot_ps (signBit, filter (j + 1));
            // (A0, B0) of both samples, plus (A1, B1) for stereo.
            __m128 sums = _mm_shuffle_ps (first, second, _MM_SHUFFLE (2, 0, 2, 0));
            if constexpr (numChannels == 2)
                sums = _mm_add_ps (sums, _mm_shuffle_ps (first, second, _MM_SHUFFLE (3, 1, 3, 1)));
            const __m128 weighted = _mm_mul_ps (sums, pairWeights);
            const __m128 d = _mm_mul_ps (_mm_add_ps (_mm_shuffle_ps (weighted, weighted, _MM_SHUFFLE (2, 0, 2, 0)),
                                                     _mm_shuffle_ps (weighted, weighted, _MM_SHUFFLE (3, 1, 3, 1))),
                                         pairGain);
            follow (j, d);
            follow (j + 1, _mm_shuffle_ps (d, d, _MM_SHUFFLE (1, 1, 1, 1)));
        }
        if (j < n)
            follow (j, detect (j));
    }
    else
    {
        // The envelope runs one sample behind the filters, so that each pass
        // of the loop holds two independent chains the processor can overlap.
        __m128 d = detect (0);
#pragma GCC unroll 4
        for (int j = 1; j < n; ++j)
        {
            const __m128 next = detect (j);
            follow (j - 1, d);
            d = next;
        }
        follow (n - 1, d);
    }

    alignas (16) float o[4], i[4], l[4];
    _mm_store_ps (o, hpOut);
    _mm_store_ps (i, hpIn);
    _mm_store_ps (l, lp);
    for (int c = 0; c < numChannels; ++c)
    {
        memory[(size_t) c].hpAOut = o[c];
        memory[(size_t) c].hpBOut = o[2 + c];
        memory[(size_t) c].hpAIn = i[c];
        memory[(size_t) c].hpBIn = i[2 + c];
        memory[(size_t) c].lpA = l[c];
        memory[(size_t) c].lpB = l[2 + c];
    }
    envelope = level;
#else
    float e = envelope;
    for (int j = 0; j < n; ++j)
    {
        Coefficients c = fixed;
        if constexpr (! steady)
        {
            c.hp[0] = ramping->hpA[j];
            c.hp[2] = ramping->hpB[j];
            c.lp[0] = ramping->lpA[j];
            c.lp[2] = ramping->lpB[j];
            c.ca = ramping->ca[j];
            c.oneMinusCa = ramping->oneMinusCa[j];
            c.cr = ramping->cr[j];
            c.oneMinusCr = ramping->oneMinusCr[j];
            c.detectorGain = ramping->detectorGain[j];
            c.detectorWeights[2] = ramping->weightB[j];
        }
        float sum[4] = {};
        for (int ch = 0; ch < numChannels; ++ch)
        {
            auto& m = memory[(size_t) ch];
            const float x = (ch == 0 ? x0 : x1)[j];
            const float hA = c.hp[0] * (m.hpAOut + x - m.hpAIn);
            m.hpAOut = hA;
            m.hpAIn = x;
            m.lpA = m.lpA + c.lp[0] * (hA - m.lpA);

            const float hB = c.hp[2] * (m.hpBOut + x - m.hpBIn);
            m.hpBOut = hB;
            m.hpBIn = x;
            m.lpB = m.lpB + c.lp[2] * (hB - m.lpB);

            bandA[numChannels == 2 ? 2 * j + ch : j] = m.lpA;
            sum[0] += std::abs (m.lpA);
            sum[2] += std::abs (m.lpB);
        }
        float d = 0.0f;
        if constexpr (numChannels > 0)
            d = c.detectorGain * (sum[0] * c.detectorWeights[0] + sum[2] * c.detectorWeights[2]);

        const bool attack = d > e;
        e = e * (attack ? c.ca : c.cr) + d * (attack ? c.oneMinusCa : c.oneMinusCr);
        env[j] = e;
    }
    envelope = e;
#endif
}
} // namespace deesser
