/*
 * Measures the true peak of a signal with a polyphase interpolator: phases 1 to factor − 1 are cut
 * from a 49-tap Hann-windowed sinc, and phase 0, the samples themselves, is tracked as samplePeak.
 * add works in blocks of 128 frames and skips oversampling any block whose samples within reach,
 * times the bound on one phase's gain, cannot exceed the peak so far. A per-channel history keeps
 * the last reach samples of the previous call, so the filters see across call boundaries. The
 * kernels are picked on each call, with AVX2 builds used on x86-64 processors that support it.
 */
#include "tools/render/TruePeakMeter.h"

#include <cmath>
#include <cstring>

#if defined(__GNUC__) && ! defined(__clang__)
    #pragma GCC diagnostic ignored "-Wpsabi" // eight floats stay inside the functions that use them
#endif

namespace
{
typedef float Float8 __attribute__ ((vector_size (32)));
// reach is 23, the number of earlier samples the longest phase (24 taps, at factor 2) can read
// before a block.
constexpr int block = 128, filterTaps = 49, reach = TruePeakMeter::maxTaps - 1;
using Phases = std::vector<std::array<float, TruePeakMeter::maxTaps>>;

/** The largest magnitude of phases 1 to factor - 1 over x[0, n), phase p's
    output at i being the sum of taps[p][t] x[i - t]. */
template <int factor>
inline __attribute__ ((always_inline)) float largest (const float* x, int n, const Phases& phases)
{
    // There are 48 / factor taps per phase: 12 at factor 4 and 24 at factor 2.
    constexpr size_t numPhases = factor - 1, taps = (filterTaps - 1) / factor;
    const auto splat = [] (float v) { return Float8{ v, v, v, v, v, v, v, v }; };
    Float8 c[numPhases][taps];
    for (size_t p = 0; p < numPhases; ++p)
        for (size_t t = 0; t < taps; ++t)
            c[p][t] = splat (phases[p][t]);

    Float8 most = splat (0.0f);
    int i = 0;
    for (; i + 8 <= n; i += 8)
    {
        // Each load of the signal serves every phase.
        Float8 acc[numPhases];
        for (size_t p = 0; p < numPhases; ++p)
            acc[p] = splat (0.0f);
        for (size_t t = 0; t < taps; ++t)
        {
            Float8 v;
            // This is an unaligned load of eight samples starting t frames back. For small i it
            // reads before x[0], so the caller must supply taps − 1 valid samples there, which the
            // history does.
            std::memcpy (&v, x + i - (int) t, sizeof (v));
            for (size_t p = 0; p < numPhases; ++p)
                acc[p] += c[p][t] * v;
        }
        for (size_t p = 0; p < numPhases; ++p)
        {
            // Takes the absolute value lane by lane through a vector compare and select.
            const Float8 magnitude = acc[p] < 0 ? -acc[p] : acc[p];
            most = magnitude > most ? magnitude : most;
        }
    }

    float m = 0;
    for (int l = 0; l < 8; ++l)
        m = std::max (m, most[l]);
    // The last frames, fewer than eight, are done one at a time.
    for (; i < n; ++i)
        for (size_t p = 0; p < numPhases; ++p)
        {
            float acc = 0;
            for (size_t t = 0; t < taps; ++t)
                acc += phases[p][t] * x[i - (int) t];
            m = std::max (m, std::abs (acc));
        }
    return m;
}

/** The largest magnitude of x[0, n). */
inline __attribute__ ((always_inline)) float largestSample (const float* x, int n)
{
    Float8 most{};
    int i = 0;
    for (; i + 8 <= n; i += 8)
    {
        Float8 v;
        std::memcpy (&v, x + i, sizeof (v));
        v = v < 0 ? -v : v;
        most = v > most ? v : most;
    }
    float m = 0;
    for (int l = 0; l < 8; ++l)
        m = std::max (m, most[l]);
    for (; i < n; ++i)
        m = std::max (m, std::abs (x[i]));
    return m;
}

struct Kernels
{
    float (*oversampled) (const float*, int, const Phases&);
    float (*samples) (const float*, int);
};

template <int factor>
float largestBaseline (const float* x, int n, const Phases& p) { return largest<factor> (x, n, p); }
float largestSampleBaseline (const float* x, int n) { return largestSample (x, n); }

#if defined(__x86_64__)
// The same operations in one register instead of two: the same results.
template <int factor>
__attribute__ ((target ("avx2"))) float largestAvx2 (const float* x, int n, const Phases& p) { return largest<factor> (x, n, p); }
__attribute__ ((target ("avx2"))) float largestSampleAvx2 (const float* x, int n) { return largestSample (x, n); }
#endif

Kernels kernels (int factor)
{
#if defined(__x86_64__)
    // The processor's support for AVX2 is checked at run time, not at compile time.
    if (__builtin_cpu_supports ("avx2"))
        return { factor == 4 ? largestAvx2<4> : largestAvx2<2>, largestSampleAvx2 };
#endif
    // Factor 1 gets the factor-2 kernel here, but its phase list is empty, so add never calls it.
    return { factor == 4 ? largestBaseline<4> : largestBaseline<2>, largestSampleBaseline };
}
} // namespace

TruePeakMeter::TruePeakMeter (double rate, int numChannels)
    : channels (juce::jlimit (1, 2, numChannels)),
      factor (rate < 96000.0 ? 4 : rate < 192000.0 ? 2 : 1),
      taps ((filterTaps - 1) / juce::jmax (1, factor))
{
    const double pi = juce::MathConstants<double>::pi;
    double bound = 1;
    for (int p = 1; p < factor; ++p)
    {
        std::array<float, maxTaps> c{};
        double sum = 0;
        // Tap j of the filter belongs to phase j mod factor, at delay j / factor.
        for (int t = 0; t < taps; ++t)
        {
            // At factor 4, phase 1 takes taps 1, 5, 9 … 45 of the 49-tap filter.
            const int j = p + factor * t;
            // The centre tap, j = 24, is a multiple of both 2 and 4, so it belongs to phase 0 and
            // the sinc here never divides by zero.
            const double m = j - (filterTaps - 1) / 2.0;
            const double window = 0.5 * (1.0 - std::cos (2.0 * pi * j / (filterTaps - 1)));
            c[(size_t) t] = (float) (std::sin (m * pi / factor) / (m * pi / factor) * window);
            sum += std::abs ((double) c[(size_t) t]);
        }
        phases.push_back (c);
        // The bound starts at 1 because phase 0 passes the samples through unchanged.
        bound = std::max (bound, sum);
    }
    // A little above: the sums of floats may round up.
    tapSumBound = (float) (bound * 1.001);

    for (auto& h : history)
        h.assign ((size_t) reach, 0.0f); // the signal starts from silence
}

void TruePeakMeter::add (const float* const* in, int n)
{
    if (n <= 0)
        return;

    const auto largestOf = kernels (factor);
    const int firstBlock = std::min (n, block);
    for (int ch = 0; ch < channels; ++ch)
    {
        // The first block reaches back into the previous call's samples.
        auto& h = history[ch];
        // Cutting back to reach drops the block appended on the last call and keeps the samples
        // stored at its end.
        h.resize ((size_t) reach);
        h.insert (h.end(), in[ch], in[ch] + firstBlock);
    }

    for (int from = 0; from < n; from += block)
    {
        const int count = std::min (block, n - from);
        // The first block is read from the history copy so that the reach before it holds the
        // previous call's samples. Later blocks start at least 128 frames into `in`, so their
        // reach lies inside `in`.
        const auto signal = [&] (int ch) { return from == 0 ? history[ch].data() + reach : in[ch] + from; };

        float blockPeak = 0, reachPeak = 0;
        for (int ch = 0; ch < channels; ++ch)
        {
            blockPeak = std::max (blockPeak, largestOf.samples (signal (ch), count));
            reachPeak = std::max (reachPeak, largestOf.samples (signal (ch) - reach, reach));
        }
        samplePeak = std::max (samplePeak, (double) blockPeak);
        // For example, if the peak so far is 0.9 and tapSumBound is 1.3, a block whose samples
        // within reach stay at or below 0.69 can give at most 0.897 and is skipped.
        if (phases.empty() || (double) std::max (blockPeak, reachPeak) * tapSumBound <= peak())
            continue;

        for (int ch = 0; ch < channels; ++ch)
            truePeak = std::max (truePeak, (double) largestOf.oversampled (signal (ch), count, phases));
        oversampled += count;
    }

    // The next call's first block reaches back into the last samples of this one.
    for (int ch = 0; ch < channels; ++ch)
    {
        auto& h = history[ch];
        // After the insert, a short call leaves reach + n samples in the history, and erasing the
        // front keeps only the last reach of them.
        if (n >= reach)
            h.assign (in[ch] + n - reach, in[ch] + n);
        else
            h.erase (h.begin(), h.end() - reach);
    }
}
