#pragma once

#include "plugin/dsp/VectorMath.h"

#include <algorithm>
#include <type_traits>

/** The de-esser's formulas: band edges in Hz, one-pole filter and envelope
    coefficients, the threshold level and the gain curve.

    Each is written once for F = float or vecmath::Float4 / Float8 (samples
    in lanes): the same operations either way, so a value computed alone and
    in a group agree to the bit. D is the double vector the exponentials are
    computed in (vecmath::Double2, or Double4 in AVX code). */
namespace deesser
{
using vecmath::maximum;
using vecmath::minimum;

constexpr float twoPi = 6.283185307179586f;

/** v below lo gives lo, otherwise at most hi: the lower bound is tested
    first (max then min: the same for lo <= hi, which holds wherever it is used). */
template <typename F, typename Lo, typename Hi>
VECMATH_INLINE F limit (Lo lo, Hi hi, F v) noexcept
{
    return minimum (maximum (v, F {} + lo), F {} + hi);
}

/** A cutoff in Hz kept to 20..20000 Hz. */
template <typename F>
VECMATH_INLINE F limitCutoff (F fc) noexcept
{
    return limit (20.0f, 20000.0f, fc);
}

/** One-pole high-pass coefficient (0.0005..0.9995) for a cutoff in Hz;
    oneOverFs is the sample period in seconds. */
template <typename F>
VECMATH_INLINE F highPassCoefficient (F fc, float oneOverFs) noexcept
{
    const F rc = 1.0f / (twoPi * limitCutoff (fc));
    return limit (0.0005f, 0.9995f, rc / (rc + oneOverFs));
}

/** One-pole low-pass coefficient (0.0005..0.99) for a cutoff in Hz at a
    sample rate fs in Hz. */
template <typename D, typename F>
VECMATH_INLINE F lowPassCoefficient (F fc, float fs) noexcept
{
    return limit (0.0005f, 0.99f, 1.0f - vecmath::exp<D> (-twoPi * limitCutoff (fc) / fs));
}

/** Envelope coefficient for a time in ms, with a floor in seconds. */
template <typename D = vecmath::Double2, typename F>
VECMATH_INLINE F envelopeCoefficient (F ms, float floorSeconds, float fs) noexcept
{
    return vecmath::exp<D> (-1.0f / (maximum (0.001f * ms, F {} + floorSeconds) * fs));
}

/** Threshold level (linear) for a threshold in dB. */
inline float thresholdToLevel (float dB) noexcept
{
    const float t = dB > -100.0f ? vecmath::pow10 (0.05f * dB) : 0.0f;
    return std::max (t, 0.0001f);
}

template <typename D, typename F>
VECMATH_INLINE F thresholdToLevel (F dB) noexcept
{
    const F t = vecmath::select (dB > -100.0f, vecmath::pow10<D> (0.05f * dB), F {});
    return maximum (t, F {} + 0.0001f);
}

/** Reduction in dB for an envelope's excess over the threshold level,
    over = env / t - 1; a = Amount / 100. */
template <typename D, typename F>
VECMATH_INLINE F reductionDb (F over, F a, F rangeDb) noexcept
{
    const F red = vecmath::pow<D> (maximum (over, F {}), 0.52f) * (2.8f + 57.2f * a);
    return vecmath::select (red < 0.0f, F {}, minimum (red, rangeDb));
}

/** Linear gain for a reduction in dB. */
template <typename D = vecmath::Double2, typename F>
VECMATH_INLINE F gainFor (F reductionDb) noexcept
{
    if constexpr (std::is_same_v<F, float>)
        return reductionDb < 100.0f ? vecmath::pow10<D> (-0.05f * reductionDb) : 0.0f;
    else
        return vecmath::select (reductionDb < 100.0f, vecmath::pow10<D> (-0.05f * reductionDb), F {});
}

/** Edges in Hz of band A (low..high) and band B (mid..top). */
template <typename F>
struct BandEdges
{
    F low, high, mid, top;
};

/** The bands for a Frequency in Hz and a Focus f of 0..1. */
template <typename D = vecmath::Double2, typename F>
VECMATH_INLINE BandEdges<F> bandEdges (F frequency, F f) noexcept
{
    const F r = vecmath::exp2<D> (0.5f * (2.6f - 2.15f * f));

    // Each limit tests its lower bound first; every lower bound here lies below its upper bound.
    const F low = limit (1500.0f, 15000.0f, frequency / r);
    const F high = limit (low + 250.0f, 18000.0f, frequency * r);
    const F mid = limit (low + 120.0f, maximum (high - 350.0f, low + 170.0f), low + (0.5f + 0.14f * f) * (high - low));
    const F top = limit (mid + 500.0f, 18500.0f, high);
    return { low, high, mid, top };
}

template <typename F>
struct BandCoefficients
{
    F hpA, lpA, hpB, lpB;
};

/** Band edges and their filter coefficients, for a Frequency in Hz, a
    Focus in percent and a sample rate fs in Hz. */
template <typename D = vecmath::Double2, typename F>
VECMATH_INLINE BandCoefficients<F> bandCoefficients (F frequency, F focusPercent, float fs) noexcept
{
    const float oneOverFs = 1.0f / fs;
    const auto b = bandEdges<D> (frequency, 0.01f * focusPercent);
    const F lpA = lowPassCoefficient<D> (b.high, fs);
    // Band B's top usually coincides with band A's high edge.
    F lpB;
    if constexpr (std::is_same_v<F, float>)
        lpB = b.top == b.high ? lpA : lowPassCoefficient<D> (b.top, fs);
    else
        lpB = vecmath::all (b.top == b.high) ? lpA : lowPassCoefficient<D> (b.top, fs);
    return { highPassCoefficient (b.low, oneOverFs), lpA, highPassCoefficient (b.mid, oneOverFs), lpB };
}

/** The detector's weight on band A and the factor on band B's weight.
    DA and DB are averages of two channels' magnitudes for stereo: halving
    a sum and then weighting it equals weighting it by half the weight (both
    are exact scalings by 2), so stereo uses halved weights on the sums. */
constexpr float bandAWeight (int numChannels) { return numChannels == 2 ? 0.225f : 0.45f; }
constexpr float bandBWeightScale (int numChannels) { return numChannels == 2 ? 0.5f : 1.0f; }
} // namespace deesser
