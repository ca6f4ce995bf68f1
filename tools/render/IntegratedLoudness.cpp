#include "tools/render/IntegratedLoudness.h"

#include <cmath>
#include <cstring>
#include <limits>

#if defined(__GNUC__) && ! defined(__clang__)
    #pragma GCC diagnostic ignored "-Wpsabi" // eight floats stay inside the functions that use them
#endif

namespace
{
typedef float Float8 __attribute__ ((vector_size (32)));
using Lanes = IntegratedLoudness::State; // per lane below: the same four values
constexpr int lanes = IntegratedLoudness::lanes;

// A block's mean square at -70 LUFS: loudness is -0.691 dB + 10 log10 (mean square).
const double absoluteGate = std::pow (10.0, (-70.0 + 0.691) / 10.0);

struct Kernel
{
    // Per biquad, as y = b0 x + z1, z1' = c1 x - a1 z1 + z2, z2' = c2 x - a2 z1
    // (c1 = b1 - a1 b0, c2 = b2 - a2 b0): a state's own recursion is one
    // multiply and one add long. The high-pass's poles lie so close to 1
    // (closer the higher the rate) that a1 and a2 rounded to floats would
    // move them by a tenth of their distance from it: a1 = -2 + d1 and
    // a2 = 1 - d2 instead, with the small d1 and d2 held to full precision.
    float b0[2], c1[2], c2[2], d1[2], d2[2];
};

struct LaneStates
{
    float z[4][lanes]; // z1, z2 of the shelf, z1, z2 of the high-pass
};

/** Runs `n` lane-interleaved frames through the filters from `s`, leaving
    the end states there; with `sums`, adds each lane's sum of squares. */
template <bool squares>
inline __attribute__ ((always_inline)) void runLanes (const float* in, int n, const Kernel& k, LaneStates& s, double* sums)
{
    const auto splat = [] (float v) { return Float8{ v, v, v, v, v, v, v, v }; };
    const auto load = [] (const float* p)
    {
        Float8 v;
        std::memcpy (&v, p, sizeof (v));
        return v;
    };
    Float8 b0[2], c1[2], c2[2], d1[2], d2[2], z[4];
    for (int f = 0; f < 2; ++f)
    {
        b0[f] = splat (k.b0[f]);
        c1[f] = splat (k.c1[f]);
        c2[f] = splat (k.c2[f]);
        d1[f] = splat (k.d1[f]);
        d2[f] = splat (k.d2[f]);
    }
    for (int i = 0; i < 4; ++i)
        z[i] = load (s.z[i]);

    // Squares summed in single precision over short runs only.
    constexpr int run = 256;
    for (int from = 0; from < n; from += run)
    {
        Float8 acc = splat (0.0f);
        const int to = std::min (n, from + run);
        for (int i = from; i < to; ++i)
        {
            const Float8 x = load (in + (size_t) i * lanes);
            const Float8 s1 = z[0];
            const Float8 shelf = b0[0] * x + s1;
            z[0] = ((s1 + s1) + (c1[0] * x + z[1])) - d1[0] * s1;
            z[1] = (c2[0] * x - s1) + d2[0] * s1;

            // The high-pass's numerator is 1, -2, 1, so b0 = 1, c1 = -d1 and c2 = d2.
            const Float8 h1 = z[2];
            const Float8 y = shelf + h1;
            z[2] = ((h1 + h1) + z[3]) - d1[1] * y;
            z[3] = d2[1] * y - h1;
            if (squares)
                acc += y * y;
        }
        if (squares)
            for (int l = 0; l < lanes; ++l)
                sums[l] += (double) acc[l];
    }

    for (int i = 0; i < 4; ++i)
        std::memcpy (s.z[i], &z[i], sizeof (z[i]));
}

template <bool squares>
void runBaseline (const float* in, int n, const Kernel& k, LaneStates& s, double* sums)
{
    runLanes<squares> (in, n, k, s, sums);
}

#if defined(__x86_64__)
// The same operations in one register instead of two: the same results.
template <bool squares>
__attribute__ ((target ("avx2"))) void runAvx2 (const float* in, int n, const Kernel& k, LaneStates& s, double* sums)
{
    runLanes<squares> (in, n, k, s, sums);
}
#endif

template <bool squares>
void runFilters (const float* in, int n, const Kernel& k, LaneStates& s, double* sums)
{
#if defined(__x86_64__)
    static const bool avx2 = __builtin_cpu_supports ("avx2");
    if (avx2)
        return runAvx2<squares> (in, n, k, s, sums);
#endif
    runBaseline<squares> (in, n, k, s, sums);
}

using Matrix = std::array<std::array<double, 4>, 4>;

Matrix multiply (const Matrix& a, const Matrix& b)
{
    Matrix m{};
    for (size_t i = 0; i < 4; ++i)
        for (size_t j = 0; j < 4; ++j)
            for (size_t k = 0; k < 4; ++k)
                m[i][j] += a[i][k] * b[k][j];
    return m;
}

Lanes times (const Matrix& m, const Lanes& v)
{
    Lanes r{};
    for (size_t i = 0; i < 4; ++i)
        for (size_t k = 0; k < 4; ++k)
            r[i] += m[i][k] * v[k];
    return r;
}
} // namespace

std::array<IntegratedLoudness::Biquad, 2> IntegratedLoudness::kWeighting (double rate)
{
    // The analog prototypes behind the 48 kHz coefficients of BS.1770, taken
    // to the rate by the bilinear transform with prewarping.
    const double pi = juce::MathConstants<double>::pi;

    // The head's acoustic effect: a high shelf of about +4 dB above 1.7 kHz.
    double f0 = 1681.974450955533, q = 0.7071752369554196;
    const double gainDb = 3.999843853973347;
    double k = std::tan (pi * f0 / rate);
    const double vh = std::pow (10.0, gainDb / 20.0), vb = std::pow (vh, 0.4996667741545416);
    double a0 = 1.0 + k / q + k * k;
    const Biquad shelf{ (vh + vb * k / q + k * k) / a0, 2.0 * (k * k - vh) / a0, (vh - vb * k / q + k * k) / a0,
                        2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0 };

    // The revised low-frequency B curve: a high-pass at 38 Hz; its gain is
    // exactly 1 at high frequencies, so the numerator is not scaled.
    f0 = 38.13547087602444;
    q = 0.5003270373238773;
    k = std::tan (pi * f0 / rate);
    a0 = 1.0 + k / q + k * k;
    const Biquad highPass{ 1.0, -2.0, 1.0, 2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0 };

    return { shelf, highPass };
}

IntegratedLoudness::IntegratedLoudness (double rate, int numChannels, bool monoTwice)
    : channels (juce::jlimit (1, 2, numChannels)),
      dualMono (monoTwice),
      stepFrames ((int) ((std::lround (rate) + 5) / 10)),
      filter (kWeighting (rate)),
      pending ((size_t) (stepFrames * lanes))
{
    weights[0] = 1.0;
    weights[1] = channels == 2 ? 1.0 : 0.0; // a mono signal runs in both lanes; the second is not counted

    // One sample without input: the shelf's output z1 is the high-pass's input.
    const auto& s = filter[0];
    const auto& h = filter[1];
    Matrix a{};
    a[0] = { -s.a1, 1, 0, 0 };
    a[1] = { -s.a2, 0, 0, 0 };
    a[2] = { h.b1 - h.a1 * h.b0, 0, -h.a1, 1 };
    a[3] = { h.b2 - h.a2 * h.b0, 0, -h.a2, 0 };

    Matrix power{};
    for (size_t i = 0; i < 4; ++i)
        power[i][i] = 1;
    for (int e = stepFrames; e > 0; e >>= 1, a = multiply (a, a))
        if ((e & 1) != 0)
            power = multiply (power, a);
    stepTransition = power;
}

void IntegratedLoudness::add (const float* const* in, int n)
{
    const int groupFrames = stepsAtOnce * stepFrames;
    for (int done = 0; done < n;)
    {
        const int step = framesPending / stepFrames, at = framesPending % stepFrames;
        const int count = std::min (n - done, stepFrames - at);
        const float* left = in[0] + done;
        const float* right = in[channels - 1] + done;
        float* out = pending.data() + (size_t) at * lanes + (size_t) (2 * step);
        for (int i = 0; i < count; ++i)
        {
            const float pair[2] = { left[i], right[i] }; // one store
            std::memcpy (out + (size_t) i * lanes, pair, sizeof (pair));
        }
        done += count;
        framesPending += count;
        if (framesPending == groupFrames)
            runSteps (stepsAtOnce);
    }
}

void IntegratedLoudness::runSteps (int count)
{
    // A signal that falls silent leaves the high-pass ringing out into denormal numbers.
    const juce::ScopedNoDenormals noDenormals;

    Kernel k{};
    for (size_t f = 0; f < 2; ++f)
    {
        const auto& b = filter[f];
        k.b0[f] = (float) b.b0;
        k.c1[f] = (float) (b.b1 - b.a1 * b.b0);
        k.c2[f] = (float) (b.b2 - b.a2 * b.b0);
        k.d1[f] = (float) (b.a1 + 2.0);
        k.d2[f] = (float) (1.0 - b.a2);
    }

    // Each step from silence: where it ends, less its start state's share.
    LaneStates s{};
    runFilters<false> (pending.data(), stepFrames, k, s, nullptr);

    LaneStates real{};
    for (int ch = 0; ch < 2; ++ch)
        for (int step = 0; step < stepsAtOnce; ++step)
        {
            const int lane = 2 * step + ch;
            for (size_t i = 0; i < 4; ++i)
                real.z[i][lane] = (float) start[ch][i];

            auto next = times (stepTransition, start[ch]);
            for (size_t i = 0; i < 4; ++i)
                next[i] += (double) s.z[i][lane];
            start[ch] = next;
        }

    double sums[lanes] {};
    runFilters<true> (pending.data(), stepFrames, k, real, sums);
    for (int step = 0; step < count; ++step)
        endStep (weights[0] * sums[2 * step] + weights[1] * sums[2 * step + 1]);
    framesPending = 0;
}

void IntegratedLoudness::endStep (double step)
{
    // A block is the last four steps: 400 ms, overlapping the one before by 300 ms.
    if (++stepsDone >= 4)
    {
        blocks.push_back ((step + lastSteps[0] + lastSteps[1] + lastSteps[2]) / (4.0 * stepFrames));
    }
    lastSteps[2] = lastSteps[1];
    lastSteps[1] = lastSteps[0];
    lastSteps[0] = step;
}

double IntegratedLoudness::lufs (bool asDualMono) const
{
    // The whole steps still pending count; a step cut short by the end does not.
    if (framesPending >= stepFrames)
    {
        auto rest = *this;
        rest.runSteps (framesPending / stepFrames);
        return rest.gatedLufs (asDualMono);
    }
    return gatedLufs (asDualMono);
}

double IntegratedLoudness::gatedLufs (bool asDualMono) const
{
    const double weight = channels == 1 && asDualMono ? 2.0 : 1.0;
    double sum = 0;
    size_t count = 0;
    for (auto b : blocks)
        if (weight * b >= absoluteGate)
        {
            sum += weight * b;
            ++count;
        }

    const auto none = -std::numeric_limits<double>::infinity();
    if (count == 0)
        return none;
    const double relativeGate = 0.1 * sum / (double) count; // 10 LU below

    double gated = 0;
    count = 0;
    for (auto b : blocks)
        if (weight * b >= absoluteGate && weight * b >= relativeGate)
        {
            gated += weight * b;
            ++count;
        }

    return count == 0 ? none : -0.691 + 10.0 * std::log10 (gated / (double) count);
}
