/*
 * A literal reference de-esser, generic over a math policy that supplies exp2, exp, pow10 and pow.
 * Each call to process first sets targets on ten ramps (eight settings, power and monitor), then
 * for every sample advances the ramps and rebuilds the band edges, the filter coefficients and the
 * envelope coefficients from the smoothed values. It then filters each channel into bands A and B,
 * drives one envelope from both, and reduces only band A by the resulting gain. Ramps, filter
 * memory and envelope carry over between calls, so the blocks of one signal must go through one
 * instance in order.
 */
#pragma once

// A deliberately literal, per-sample transcription of the de-esser's formulas,
// used to check the production signal path (which is free to be cleverer).
// With the product's own correctly rounded exponentials and powers (OurMath)
// it must agree to the bit: that comparison is about the formulas and their
// order. With the C library's float functions (CLibraryMath) it shows what a
// straightforward implementation would output; there the gain curve
// magnifies any last-bit difference in the envelope or threshold level at a
// threshold crossing, so less accurate functions show up at once.

#include "plugin/dsp/VectorMath.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

namespace reference
{
/** The larger of the worst difference so far and a new one, with NaN as
    infinitely bad: std::max would skip it, and a NaN output would pass. */
inline float largerError (float worst, float error) { return std::isnan (error) ? INFINITY : std::max (worst, error); }

// Routes every exponential and power through vecmath, the product's own functions, for bit-exact
// agreement.
struct OurMath
{
    static float exp2 (float x) { return vecmath::exp2 (x); }
    static float exp (float x) { return vecmath::exp (x); }
    static float pow10 (float x) { return vecmath::pow10 (x); }
    static float pow (float x, float y) { return vecmath::pow (x, y); }
};

// The same operations through the standard float functions; pow10 goes through std::pow with base
// 10.
struct CLibraryMath
{
    static float exp2 (float x) { return std::exp2 (x); }
    static float exp (float x) { return std::exp (x); }
    static float pow10 (float x) { return std::pow (10.0f, x); }
    static float pow (float x, float y) { return std::pow (x, y); }
};

// Linear smoother: moves current to target over `steps` samples, one step per call to next.
struct Ramp
{
    float current = 0, target = 0, step = 0;
    int steps = 0, countdown = 0;

    void snap (float v) { current = target = v; countdown = 0; }

    void setTarget (float v)
    {
        // Changes too small to matter are ignored: with target 1000 and v 1000.00006, diff ≈ 6e-5
        // is under FLT_EPSILON × 1000 ≈ 1.2e-4, so the ramp keeps running as before.
        const float diff = std::abs (v - target);
        if (diff <= FLT_MIN || diff <= FLT_EPSILON * std::max (std::abs (v), std::abs (target)))
            return;
        if (steps <= 0)
        {
            snap (v);
            return;
        }
        target = v;
        countdown = steps;
        // The step starts from current, not the old target, so a new target during a ramp
        // continues from wherever the value has reached.
        step = (target - current) / (float) countdown;
    }

    float next()
    {
        if (countdown <= 0)
            return target;
        --countdown;
        // The last step assigns target exactly, so rounding in the summed steps cannot leave the
        // value slightly off.
        current = countdown == 0 ? target : current + step;
        return current;
    }
};

struct Settings
{
    // amount, focus and mix are percentages (process multiplies them by 0.01), threshold is in dB,
    // attack and release in ms, frequency in Hz.
    float amount = 50, threshold = -30, attack = 0.32f, release = 48, frequency = 6500, focus = 50, range = 8,
          mix = 100;
    bool power = true, monitor = false;
};

struct Bands
{
    float low, high, mid, top;
};

template <typename Math = OurMath>
inline Bands bandEdges (float F, float f)
{
    // f is focus / 100. For f = 0.5 and F = 6500: r = 2^0.7625 ≈ 1.696, low ≈ 3832, high ≈ 11027,
    // mid ≈ 3832 + 0.57 × 7195 ≈ 7933, top = high; none of the clamps apply.
    const float r = Math::exp2 (0.5f * (2.6f - 2.15f * f));
    Bands b;
    b.low = F / r;
    if (b.low < 1500) b.low = 1500;
    else if (b.low > 15000) b.low = 15000;
    b.high = F * r;
    if (b.high < b.low + 250) b.high = b.low + 250;
    else if (b.high > 18000) b.high = 18000;
    b.mid = b.low + (0.5f + 0.14f * f) * (b.high - b.low);
    if (b.mid < b.low + 120) b.mid = b.low + 120;
    else if (b.mid > std::max (b.high - 350, b.low + 170)) b.mid = std::max (b.high - 350, b.low + 170);
    b.top = b.high;
    if (b.top < b.mid + 500) b.top = b.mid + 500;
    else if (b.top > 18500) b.top = 18500;
    return b;
}

inline float hpCoef (float fc, float fs)
{
    // One-pole RC high-pass coefficient rc / (rc + 1/fs), the cutoff clamped to 20..20000 Hz; it
    // uses no Math policy, so both policies share it.
    const float c = std::min (std::max (fc, 20.0f), 20000.0f);
    const float rc = 1.0f / (2.0f * 3.14159265358979f * c);
    return std::min (std::max (rc / (rc + 1.0f / fs), 0.0005f), 0.9995f);
}

template <typename Math = OurMath>
inline float lpCoef (float fc, float fs)
{
    const float c = std::min (std::max (fc, 20.0f), 20000.0f);
    return std::min (std::max (1.0f - Math::exp (-2.0f * 3.14159265358979f * c / fs), 0.0005f), 0.99f);
}

template <typename Math = OurMath>
inline float envelopeCoef (float ms, float floorSeconds, float fs)
{
    // The time constant is at least floorSeconds. For attack 0.32 ms at 48 kHz: τ·fs = 15.36 and
    // the coefficient ≈ exp(-0.065) ≈ 0.937; for release 48 ms it is ≈ 0.99957.
    return Math::exp (-1.0f / (std::max (0.001f * ms, floorSeconds) * fs));
}

/** Reduction in dB for an envelope level; a = Amount / 100. */
template <typename Math = OurMath>
inline float reductionDb (float env, float thresholdDb, float a, float rangeDb)
{
    // A threshold of -100 dB or lower counts as zero, and then the floor of 0.0001 (-80 dB)
    // applies. Example: threshold -30 dB gives t ≈ 0.0316; env = 2t gives a base of 1, and amount
    // 50 % scales it by 31.4 dB, which range 8 cuts to 8.
    float t = thresholdDb > -100 ? Math::pow10 (0.05f * thresholdDb) : 0.0f;
    t = std::max (t, 0.0001f);
    float red = Math::pow (std::max (env / t - 1.0f, 0.0f), 0.52f) * (2.8f + 57.2f * a);
    return red < 0 ? 0 : std::min (red, rangeDb);
}

template <typename Math = OurMath>
inline float gainFor (float red) { return red < 100 ? Math::pow10 (-0.05f * red) : 0.0f; }

template <typename Math = OurMath>
class DeEsser
{
public:
    DeEsser (double sampleRate, const Settings& s) : fs ((float) sampleRate)
    {
        for (int i = 0; i < 10; ++i)
            ramps[i].steps = (int) std::floor ((i == 8 ? 0.12 : 0.02) * sampleRate);
        const float v[10] = { s.amount, s.threshold, s.attack, s.release, s.frequency, s.focus, s.range, s.mix };
        for (int i = 0; i < 8; ++i)
            ramps[i].snap (v[i]);
        ramps[8].snap (0);
        // Power alone starts at 0 and ramps to its setting, so a new instance with power on fades
        // in.
        ramps[8].setTarget (s.power ? 1.0f : 0.0f);
        ramps[9].snap (s.monitor ? 1.0f : 0.0f);
    }

    /** Processes one block of numChannels (1 or 2) channels; returns its peak reduction. */
    float process (std::vector<float*> ch, int numSamples, const Settings& s)
    {
        const float v[10] = { s.amount, s.threshold, s.attack, s.release,          s.frequency,
                              s.focus,  s.range,     s.mix,    s.power ? 1.f : 0.f, s.monitor ? 1.f : 0.f };
        // Targets change only at block boundaries; within a block the ramps interpolate.
        for (int i = 0; i < 10; ++i)
            ramps[i].setTarget (v[i]);

        float peak = 0;
        for (int n = 0; n < numSamples; ++n)
        {
            float k[10];
            for (int i = 0; i < 10; ++i)
                k[i] = ramps[i].next();
            const float a = 0.01f * k[0], T = k[1], ta = k[2], tr = k[3], F = k[4], f = 0.01f * k[5], Rg = k[6],
                        m = 0.01f * k[7], p = k[8], L = k[9];

            const Bands b = bandEdges<Math> (F, f);
            const float hpA = hpCoef (b.low, fs), lpA = lpCoef<Math> (b.high, fs);
            const float hpB = hpCoef (b.mid, fs), lpB = lpCoef<Math> (b.top, fs);
            const float ca = envelopeCoef<Math> (ta, 0.00005f, fs), cr = envelopeCoef<Math> (tr, 0.001f, fs);

            // A, B and mem have room for two channels only.
            float A[2] = {}, B[2] = {};
            for (size_t c = 0; c < ch.size(); ++c)
            {
                const float x = ch[c][n];
                // Per channel, mem holds for band A [0] the last high-pass output, [1] the last
                // input and [2] the low-pass state, and [3..5] the same for band B.
                const float hA = hpA * (mem[c][0] + x - mem[c][1]);
                mem[c][0] = hA;
                mem[c][1] = x;
                A[c] = mem[c][2] = mem[c][2] + lpA * (hA - mem[c][2]);
                const float hB = hpB * (mem[c][3] + x - mem[c][4]);
                mem[c][3] = hB;
                mem[c][4] = x;
                B[c] = mem[c][5] = mem[c][5] + lpB * (hB - mem[c][5]);
            }
            float DA = 0, DB = 0;
            if (ch.size() == 1)
            {
                DA = std::abs (A[0]);
                DB = std::abs (B[0]);
            }
            else if (ch.size() == 2)
            {
                // Stereo drives a single envelope from the channels' mean magnitude, so both
                // channels get the same gain.
                DA = (std::abs (A[0]) + std::abs (A[1])) / 2;
                DB = (std::abs (B[0]) + std::abs (B[1])) / 2;
            }
            // Band B, starting at mid, weighs more than band A; at amount 50 % this is 2.15 ×
            // (0.45·DA + 2.25·DB).
            const float d = (1.35f + 1.6f * a) * (0.45f * DA + (1.7f + 1.1f * a) * DB);
            // The attack coefficient applies while the detector rises above the envelope, the
            // release coefficient while it falls.
            const float c = d > env ? ca : cr;
            env = env * c + d * (1 - c);

            const float red = reductionDb<Math> (env, T, a, Rg);
            const float g = gainFor<Math> (red);
            peak = std::max (peak, red);

            for (size_t cc = 0; cc < ch.size(); ++cc)
            {
                const float x = ch[cc][n];
                // Only band A is scaled by g. removed is the part taken out, boosted by 2.4, which
                // monitor L = 1 plays instead; mix and then power crossfade with the dry input.
                const float processed = x - A[cc] + g * A[cc];
                const float removed = 2.4f * (1 - g) * A[cc];
                const float wet = processed * (1 - L) + removed * L;
                const float mixed = x * (1 - m) + wet * m;
                ch[cc][n] = x * (1 - p) + mixed * p;
            }
        }
        return peak;
    }

    float fs;
    Ramp ramps[10];
    float mem[2][6] = {};
    float env = 0;
};
} // namespace reference
