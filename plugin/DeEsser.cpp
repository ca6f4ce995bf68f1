#include "plugin/DeEsser.h"

#include "plugin/dsp/Formulas.h"
#include "plugin/dsp/KernelSets.h"

#include <algorithm>
#include <type_traits>

// Every value below is computed with exactly the operations, in exactly the
// order, of the straightforward per-sample formulas; the speed comes only
// from not computing what cannot have changed, from computing four or eight
// samples' coefficients, gains and output at once, and from keeping the
// serial recurrences (filters, envelope) apart from the work that can run in
// parallel.

using namespace deesser;

namespace
{
inline bool isFinite (float x) noexcept { return std::abs (x) <= 3.402823466e38f; }
} // namespace

DeEsser::Bands DeEsser::bandEdges (float frequency, float f) noexcept
{
    const auto b = deesser::bandEdges (frequency, f);
    return { b.low, b.high, b.mid, b.top };
}

void DeEsser::prepare (double sampleRate)
{
    fs = (float) sampleRate;

    for (int i = 0; i < numSmoothers; ++i)
        smoothers[(size_t) i].setRampLength ((int) std::floor ((i == powerS ? 0.12 : 0.02) * sampleRate));

    // Cached coefficients depend on the rate.
    cache = {};
    gainBounds = {};
}

void DeEsser::reset (const Targets& t)
{
    memory = {};
    envelope = 0.0f;

    const float values[] = { t.amount, t.threshold, t.attack, t.release, t.frequency, t.focus, t.range, t.mix };
    for (int i = 0; i < mixS + 1; ++i)
        smoothers[(size_t) i].snapTo (values[i]);

    smoothers[powerS].snapTo (0.0f);
    smoothers[powerS].setTarget (t.power);
    smoothers[monitorS].snapTo (t.monitor);
}

float DeEsser::process (float* const* channels, int numChannels, int numSamples, const Targets& t) noexcept
{
    const float values[] = { t.amount, t.threshold, t.attack, t.release, t.frequency,
                             t.focus,  t.range,     t.mix,    t.power,   t.monitor };
    for (int i = 0; i < numSmoothers; ++i)
        smoothers[(size_t) i].setTarget (values[i]);

    const int nCh = channels == nullptr ? 0 : std::clamp (numChannels, 0, 2);
#if ZERI_HAS_AVX2_PATH
    if (cpuHasAvx2())
        return processBlock<Avx2KernelSet> (channels, nCh, numSamples);
#endif
    return processBlock<BaseKernelSet> (channels, nCh, numSamples);
}

template <typename Kernels>
float DeEsser::processBlock (float* const* channels, int nCh, int numSamples) noexcept
{
    float peak = 0.0f;

    for (int offset = 0, n = 0; offset < numSamples; offset += n)
    {
        // Longer stretches while nothing ramps (a ramp can only start with a block).
        const bool idle = std::none_of (smoothers.begin(), smoothers.end(), [] (auto& sm) { return sm.isRamping(); });
        n = std::min (idle ? maxSteadyChunk : maxChunk, numSamples - offset);
        const auto run = [&] (int start, int count, bool wholeStretch) {
            const bool steady = wholeStretch && idle;
            switch (nCh * 2 + (steady ? 1 : 0))
            {
                case 5: return processChunk<Kernels, 2, true> (channels, start, count, wholeStretch);
                case 4: return processChunk<Kernels, 2, false> (channels, start, count, wholeStretch);
                case 3: return processChunk<Kernels, 1, true> (channels, start, count, wholeStretch);
                case 2: return processChunk<Kernels, 1, false> (channels, start, count, wholeStretch);
                case 1: return processChunk<Kernels, 0, true> (channels, start, count, wholeStretch);
                default: return processChunk<Kernels, 0, false> (channels, start, count, wholeStretch);
            }
        };

        const float stretchPeak = run (offset, n, true);
        if (stretchPeak >= 0.0f)
        {
            peak = std::max (peak, stretchPeak);
        }
        else
        {
            // A non-finite input sample: one sample at a time, so that the
            // state it spoils is cleared before the next one.
            for (int i = 0; i < n; ++i)
                peak = std::max (peak, run (offset + i, 1, false));
        }
    }

    return peak;
}

const DeEsser::Coefficients& DeEsser::steadyCoefficients (float F, float focus, float ta, float tr, float amount,
                                                          int numChannels) noexcept
{
    auto& k = cache.coefficients;
    const bool layoutChanged = numChannels != cache.numChannels;
    cache.numChannels = numChannels;

    if (! (F == cache.frequency && focus == cache.focus))
    {
        const auto b = bandCoefficients (F, focus, fs);
        cache.frequency = F;
        cache.focus = focus;
        std::fill (k.hp, k.hp + 2, b.hpA);
        std::fill (k.hp + 2, k.hp + 4, b.hpB);
        std::fill (k.lp, k.lp + 2, b.lpA);
        std::fill (k.lp + 2, k.lp + 4, b.lpB);
    }
    if (! (ta == cache.attack))
    {
        cache.attack = ta;
        k.ca = envelopeCoefficient (ta, 0.00005f, fs);
        k.oneMinusCa = 1.0f - k.ca;
    }
    if (! (tr == cache.release))
    {
        cache.release = tr;
        k.cr = envelopeCoefficient (tr, 0.001f, fs);
        k.oneMinusCr = 1.0f - k.cr;
    }
    if (! (amount == cache.amount) || layoutChanged)
    {
        const float a = 0.01f * amount;
        cache.amount = amount;
        k.detectorGain = 1.35f + 1.6f * a;
        const float weightB = (1.7f + 1.1f * a) * bandBWeightScale (numChannels);
        k.detectorWeights[0] = bandAWeight (numChannels);
        k.detectorWeights[1] = 0.0f;
        k.detectorWeights[2] = weightB;
        k.detectorWeights[3] = 0.0f;
    }
    return k;
}
bool DeEsser::useAvx2IfAvailable (bool allowed) noexcept
{
#if ZERI_HAS_AVX2_PATH
    return enableAvx2 (allowed);
#else
    (void) allowed;
    return false;
#endif
}

template <typename Kernels, int numChannels, bool steady>
float DeEsser::processChunk (float* const* channels, int offset, int n, bool refuseNonFinite) noexcept
{
    // The input in the serial loop's lane order, checked on the way.
    constexpr size_t capacity = (size_t) (steady ? maxSteadyChunk : maxChunk);
    alignas (32) float inputs[4 * capacity];
    const float* x0 = numChannels > 0 ? channels[0] + offset : nullptr;
    const float* x1 = numChannels > 1 ? channels[1] + offset : x0;
    const bool finite = Kernels::template gatherInputs<numChannels> (x0, x1, n, inputs);
    if (refuseNonFinite && ! finite)
        return -1.0f;

    // Four or eight samples at a time below: stretches are padded to a
    // multiple of eight with copies of their last sample's values.
    const int padded = (n + 7) & ~7;

    StretchValues<steady> values;
    advanceRamps (values, n, padded);

    // Coefficients: per sample while their inputs ramp, otherwise from a
    // cache refreshed only when the inputs moved.
    const Coefficients& fixed = steadyCoefficients (values.at (frequencyS, 0), values.at (focusS, 0),
                                                    values.at (attackS, 0), values.at (releaseS, 0),
                                                    values.at (amountS, 0), numChannels);

    // The serial part.
    alignas (16) float bandA[2 * capacity], env[capacity], gain[capacity];
    if constexpr (! steady)
    {
        if (values.filtersMove)
        {
            static_assert (maxStretch == maxChunk);
            Ramping ramping;
            fillRampingCoefficients<Kernels, numChannels> (values, fixed, padded, ramping);
            Kernels::template runFilters<numChannels, false> (inputs, x0, x1, n, fixed, &ramping, memory, envelope,
                                                              bandA, env);
        }
    }
    if (! values.filtersMove)
        Kernels::template runFilters<numChannels, true> (inputs, x0, x1, n, fixed, nullptr, memory, envelope, bandA,
                                                         env);
    std::fill (env + n, env + padded, env[n - 1]);

    const GainBounds bounds = gainBoundsFor (values, n);

    // Samples from 'done' on still hold their input.
    int done = 0;
    float donePeak = 0.0f;
    if constexpr (Kernels::hasPlainOutput && numChannels > 0)
    {
        if (values.plain && ! values.moving[rangeS])
        {
            float* out[2] = { channels[0] + offset, numChannels > 1 ? channels[1] + offset : nullptr };
            bool anyAbove = false;
            done = Kernels::template plainOutput<numChannels> (env, bandA, out, n, bounds.tFloor, bounds.envelopeCap,
                                                                bounds.rangeGain, anyAbove);
            donePeak = anyAbove ? values.v[rangeS][0] : 0.0f;
            if (done == n)
            {
                clearNonFiniteState();
                return donePeak;
            }
        }
    }

    const GainInputs gainInputs { env,          values.v[rangeS],         values.v[thresholdS], values.v[amountS],
                                  steady,       values.moving[thresholdS], bounds.tFloor,        bounds.envelopeCap,
                                  bounds.overCap, bounds.levelLow,         bounds.rangeGain };
    const float peak = std::max (Kernels::computeGains (gainInputs, done, padded, gain), donePeak);

    blend<numChannels, steady> (channels, offset, done, n, bandA, gain, values);

    clearNonFiniteState();
    return peak;
}

template <bool steady>
void DeEsser::advanceRamps (StretchValues<steady>& values, [[maybe_unused]] int n, [[maybe_unused]] int padded) noexcept
{
    auto& v = values.v;
    auto& moving = values.moving;

    // Listen Removed off and Mix and Power full, for the whole stretch.
    const auto plainOutput = [this, &moving] {
        return ! moving[monitorS] && ! moving[mixS] && ! moving[powerS] && smoothers[monitorS].getTarget() == 0.0f
               && smoothers[mixS].getTarget() == 100.0f && smoothers[powerS].getTarget() == 1.0f;
    };

    if constexpr (steady)
    {
        for (int i = 0; i < numSmoothers; ++i)
            v[i][0] = smoothers[(size_t) i].getTarget();
        values.plain = plainOutput();
    }
    else
    {
        // All ramps advance in one pass, so that their serial additions
        // overlap instead of running one smoother after the other.
        alignas (16) float current[numSmoothers], step[numSmoothers];
        int ramped[numSmoothers];
        for (int i = 0; i < numSmoothers; ++i)
        {
            const auto& sm = smoothers[(size_t) i];
            ramped[i] = sm.rampedSamples (n);
            moving[i] = ramped[i] > 0;
            current[i] = sm.getCurrentValue();
            step[i] = sm.getStep();
        }

        // The eight continuous parameters, then Power and Listen Removed,
        // which mostly stand still.
        const auto advance = [&] (int from, int to) {
            const auto count = std::count (moving + from, moving + to, true);
            if (2 * count > to - from)
            {
                for (int j = 0; j < n; ++j)
                    for (int i = from; i < to; ++i)
                        v[i][j] = current[i] += step[i];
                return;
            }
            // Drawn automation moves one or two: writing every value of
            // the others only to overwrite them below would cost more than
            // running each ramp's additions alone.
            for (int i = from; i < to; ++i)
                if (moving[i])
                    for (int j = 0; j < ramped[i]; ++j)
                        v[i][j] = current[i] += step[i];
        };
        advance (0, mixS + 1);
        advance (powerS, numSmoothers);

        // Threshold, Range, Mix, Power and Listen Removed act after the
        // envelope: while only they ramp (drawn Threshold automation, a Power
        // toggle), the filters and the envelope run as if everything stood still.
        const bool filtersMove = moving[frequencyS] || moving[focusS] || moving[attackS] || moving[releaseS]
                                 || moving[amountS];
        const bool plain = plainOutput();
        values.filtersMove = filtersMove;
        values.plain = plain;

        // Which values are read sample by sample later: the gain computer's
        // always, the filters' while any of them moves, the blends' unless
        // the output is plain. The others are read at sample 0 only.
        const bool readPerSample[numSmoothers] = { true, true, filtersMove, filtersMove, filtersMove,
                                                   filtersMove, true, ! plain, ! plain, ! plain };
        static_assert (amountS == 0 && thresholdS == 1 && attackS == 2 && releaseS == 3 && frequencyS == 4
                       && focusS == 5 && rangeS == 6 && mixS == 7 && powerS == 8 && monitorS == 9);

        for (int i = 0; i < numSmoothers; ++i)
        {
            auto& sm = smoothers[(size_t) i];
            int kept = ramped[i];
            if (kept > 0)
            {
                sm.skip (n, v[i][kept - 1]);
                if (! sm.isRamping())
                    --kept; // the last step lands exactly on the target
            }
            if (! readPerSample[i])
            {
                v[i][0] = sm.getTarget();
                continue;
            }
            std::fill (v[i] + kept, v[i] + n, sm.getTarget());
            std::fill (v[i] + n, v[i] + padded, v[i][n - 1]);
        }
    }
}

template <typename Kernels, int numChannels>
void DeEsser::fillRampingCoefficients (const StretchValues<false>& values, const Coefficients& fixed, int padded,
                                       Ramping& ramping) const noexcept
{
    const auto& v = values.v;
    const auto& moving = values.moving;
    const RampInputs rampInputs { v[frequencyS], v[focusS], v[attackS], v[releaseS], v[amountS],
                                  moving[frequencyS] || moving[focusS], moving[attackS], moving[releaseS],
                                  moving[amountS] };
    Kernels::template fillRamping<numChannels> (ramping, rampInputs, padded, fs);

    const auto fill = [padded] (float* row, float constant) { std::fill (row, row + padded, constant); };
    if (! (moving[frequencyS] || moving[focusS]))
    {
        fill (ramping.hpA, fixed.hp[0]);
        fill (ramping.hpB, fixed.hp[2]);
        fill (ramping.lpA, fixed.lp[0]);
        fill (ramping.lpB, fixed.lp[2]);
    }
    if (! moving[attackS])
    {
        fill (ramping.ca, fixed.ca);
        fill (ramping.oneMinusCa, fixed.oneMinusCa);
    }
    if (! moving[releaseS])
    {
        fill (ramping.cr, fixed.cr);
        fill (ramping.oneMinusCr, fixed.oneMinusCr);
    }
    if (! moving[amountS])
    {
        fill (ramping.detectorGain, fixed.detectorGain);
        fill (ramping.weightB, fixed.detectorWeights[2]);
    }
}

template <bool steady>
DeEsser::GainBounds DeEsser::gainBoundsFor (const StretchValues<steady>& values, int n) noexcept
{
    // Below the threshold level the reduction is exactly 0 (env / t <= 1),
    // and far enough above it the curve certainly exceeds Range, so the
    // reduction is Range itself: the power functions only run in between.
    // The bounds hold for the whole stretch: a ramp runs one way, so its
    // extremes are its ends, give or take the rounding of its steps, which
    // the margins cover.
    const auto& moving = values.moving;
    const auto ends = [&] (Smoother s) noexcept { return std::minmax (values.v[s][0], values.v[s][steady ? 0 : n - 1]); };
    const auto [thresholdLow, thresholdHigh] = ends (thresholdS);
    const float amountLow = ends (amountS).first, rangeHigh = ends (rangeS).second;

    if (steady && gainBounds.threshold == thresholdLow && gainBounds.amount == amountLow
        && gainBounds.range == rangeHigh)
        return gainBounds;

    GainBounds b;
    b.threshold = thresholdLow;
    b.amount = amountLow;
    b.range = rangeHigh;
    b.levelLow = thresholdToLevel (thresholdLow);
    b.tFloor = moving[thresholdS] ? b.levelLow * 0.999f : b.levelLow;

    const float slopeLow = 2.8f + 57.2f * (0.01f * amountLow);
    const float capMargin = moving[rangeS] || moving[amountS] ? 1.001f : 1.0001f;
    b.overCap = slopeLow > 0.0f && rangeHigh > 0.0f ? std::pow (rangeHigh / slopeLow, 1.0f / 0.52f) * capMargin
                                                    : INFINITY;
    b.envelopeCap = thresholdToLevel (thresholdHigh) * (moving[thresholdS] ? 1.001f : 1.0f) * (1.0f + b.overCap)
                    * 1.00001f;
    b.rangeGain = gainFor (values.at (rangeS, 0));
    if constexpr (steady)
        gainBounds = b;
    return b;
}

template <int numChannels, bool steady>
void DeEsser::blend (float* const* channels, int offset, int from, int n, const float* bandA, const float* gain,
                     const StretchValues<steady>& values) noexcept
{
    for (int c = 0; c < numChannels; ++c)
    {
        float* out = channels[c] + offset;
        const float* A = bandA + (numChannels == 2 ? c : 0);
        constexpr int stride = numChannels == 2 ? 2 : 1;

        if (values.plain)
        {
            // With Listen Removed off and Mix and Power full, the blends
            // below reduce exactly to the processed signal.
            int j = from;
            for (; j + 4 <= n; j += 4)
            {
                const Float4 a = bandAOf<numChannels> (bandA, c, j), x = vecmath::load (out + j);
                vecmath::store (out + j, x - a + vecmath::load (gain + j) * a);
            }
            for (; j < n; ++j)
                out[j] = out[j] - A[stride * j] + gain[j] * A[stride * j];
            continue;
        }

        // Written once for one sample or four: the same operations.
        const auto mixed = [] (auto x, auto a, auto g, auto L, auto m, auto p) noexcept {
            const auto processed = x - a + g * a;
            const auto removed = 2.4f * (1.0f - g) * a;
            const auto wet = processed * (1.0f - L) + removed * L;
            const auto dryWet = x * (1.0f - m) + wet * m;
            return x * (1.0f - p) + dryWet * p;
        };
        const auto four = [&values] (int smoother, int j) noexcept {
            if constexpr (steady)
                return vecmath::splat (values.v[smoother][0]);
            else
                return vecmath::load (values.v[smoother] + j);
        };

        int j = from;
        for (; j + 4 <= n; j += 4)
        {
            const Float4 a = bandAOf<numChannels> (bandA, c, j);
            vecmath::store (out + j, mixed (vecmath::load (out + j), a, vecmath::load (gain + j), four (monitorS, j),
                                            0.01f * four (mixS, j), four (powerS, j)));
        }
        for (; j < n; ++j)
            out[j] = mixed (out[j], A[stride * j], gain[j], values.at (monitorS, j), 0.01f * values.at (mixS, j),
                            values.at (powerS, j));
    }
}

void DeEsser::clearNonFiniteState() noexcept
{
    for (auto& m : memory)
        for (float* s : { &m.hpAOut, &m.hpAIn, &m.lpA, &m.hpBOut, &m.hpBIn, &m.lpB })
            if (! isFinite (*s))
                *s = 0.0f;

    if (! isFinite (envelope))
        envelope = 0.0f;
}
