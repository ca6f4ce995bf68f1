#include "tools/render/TruePeakMeter.h"

#include <cmath>
#include <cstring>

#if defined(__GNUC__) && ! defined(__clang__)
    #pragma GCC diagnostic ignored "-Wpsabi" // eight floats stay inside the functions that use them
#endif

namespace
{
typedef float Float8 __attribute__ ((vector_size (32)));
constexpr int block = 512, filterTaps = 49, reach = TruePeakMeter::maxTaps - 1;

/** The largest magnitude of all `numPhases` phases over x[0, n), each
    phase's output at i being the sum of taps[t] x[i - t]. */
inline __attribute__ ((always_inline)) float largest (const float* x, int n, const std::array<float, TruePeakMeter::maxTaps>* phases,
                                                    int numPhases, int taps)
{
    const auto splat = [] (float v) { return Float8{ v, v, v, v, v, v, v, v }; };
    Float8 most = splat (0.0f);
    int i = 0;
    for (; i + 8 <= n; i += 8)
        for (int p = 0; p < numPhases; ++p)
        {
            Float8 acc = splat (0.0f);
            for (int t = 0; t < taps; ++t)
            {
                Float8 v;
                std::memcpy (&v, x + i - t, sizeof (v));
                acc += splat (phases[p][(size_t) t]) * v;
            }
            const Float8 magnitude = acc < 0 ? -acc : acc;
            most = magnitude > most ? magnitude : most;
        }

    float m = 0;
    for (int l = 0; l < 8; ++l)
        m = std::max (m, most[l]);
    for (; i < n; ++i)
        for (int p = 0; p < numPhases; ++p)
        {
            float acc = 0;
            for (int t = 0; t < taps; ++t)
                acc += phases[p][(size_t) t] * x[i - t];
            m = std::max (m, std::abs (acc));
        }
    return m;
}

float largestBaseline (const float* x, int n, const std::array<float, TruePeakMeter::maxTaps>* phases, int numPhases, int taps)
{
    return largest (x, n, phases, numPhases, taps);
}

#if defined(__x86_64__)
__attribute__ ((target ("avx2"))) float largestAvx2 (const float* x, int n, const std::array<float, TruePeakMeter::maxTaps>* phases,
                                                    int numPhases, int taps)
{
    return largest (x, n, phases, numPhases, taps);
}
#endif

float largestOversampled (const float* x, int n, const std::array<float, TruePeakMeter::maxTaps>* phases, int numPhases, int taps)
{
#if defined(__x86_64__)
    static const bool avx2 = __builtin_cpu_supports ("avx2");
    if (avx2)
        return largestAvx2 (x, n, phases, numPhases, taps);
#endif
    return largestBaseline (x, n, phases, numPhases, taps);
}

float largestMagnitude (const float* x, int n)
{
    float m = 0;
    for (int i = 0; i < n; ++i)
        m = std::max (m, std::abs (x[i]));
    return m;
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
            const int j = p + factor * t;
            const double m = j - (filterTaps - 1) / 2.0;
            const double window = 0.5 * (1.0 - std::cos (2.0 * pi * j / (filterTaps - 1)));
            c[(size_t) t] = (float) (std::sin (m * pi / factor) / (m * pi / factor) * window);
            sum += std::abs ((double) c[(size_t) t]);
        }
        phases.push_back (c);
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

    for (int ch = 0; ch < channels; ++ch)
    {
        auto& h = history[ch];
        h.insert (h.end(), in[ch], in[ch] + n);
        samplePeak = std::max (samplePeak, (double) largestMagnitude (in[ch], n));
    }
    if (phases.empty())
        return;

    for (int from = 0; from < n; from += block)
    {
        const int count = std::min (block, n - from);
        float reachPeak = 0;
        for (int ch = 0; ch < channels; ++ch)
            reachPeak = std::max (reachPeak, largestMagnitude (history[ch].data() + from, count + reach));
        if ((double) reachPeak * tapSumBound <= peak())
            continue;

        for (int ch = 0; ch < channels; ++ch)
            truePeak = std::max (truePeak, (double) largestOversampled (history[ch].data() + reach + from, count,
                                                                       phases.data(), (int) phases.size(), taps));
        oversampled += count;
    }

    // The next call's blocks start from the last samples of this one.
    for (int ch = 0; ch < channels; ++ch)
    {
        auto& h = history[ch];
        h.erase (h.begin(), h.end() - reach);
    }
}
