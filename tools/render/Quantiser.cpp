#include "tools/render/Quantiser.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
constexpr int lanes = 8;

struct Scaling
{
    float scale, step; // full scale in steps; dither units per step (0 without dither)
    int shift;
};

/** The loop, written once and compiled for the baseline and for AVX2. In
    float: the dither keeps its fine resolution where it matters, in quiet
    passages; near full scale the signal itself decorrelates the error. */
[[gnu::always_inline]] inline int quantise (const float* in, int* out, int n, juce::uint32* state, Scaling k)
{
    const float low = -k.scale, high = k.scale - 1.0f;
    int clipped = 0;

    juce::uint32 s[lanes];
    std::memcpy (s, state, sizeof (s));

    const auto one = [&] (juce::uint32& x, int i)
    {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;

        // Low and high halves are the two uniform values: their difference is triangular.
        const int noise = (int) (x & 0xffffu) - (int) (x >> 16);
        const float sample = in[i];
        clipped += std::abs (sample) > 1.0f ? 1 : 0;
        const float v = std::min (high, std::max (low, sample * k.scale + (float) noise * k.step));
        out[i] = (int) ((unsigned int) (int) std::nearbyint (v) << k.shift);
    };

    int i = 0;
    for (; i + lanes <= n; i += lanes)
        for (int l = 0; l < lanes; ++l)
            one (s[l], i + l);

    for (int l = 0; i < n; ++i, ++l)
        one (s[l], i);

    std::memcpy (state, s, sizeof (s));
    return clipped;
}

int quantiseBaseline (const float* in, int* out, int n, juce::uint32* state, Scaling k)
{
    return quantise (in, out, n, state, k);
}

#if defined(__x86_64__)
__attribute__ ((target ("avx2"))) int quantiseAvx2 (const float* in, int* out, int n, juce::uint32* state, Scaling k)
{
    return quantise (in, out, n, state, k);
}
#endif
} // namespace

Quantiser::Quantiser (int bits, bool d, int numChannels)
    : scale (std::ldexp (1.0, bits - 1)), shift (32 - bits), dither (d), state ((size_t) numChannels)
{
    static_assert (lanes == Quantiser::lanes);

    juce::uint32 seed = 0x9e3779b9u;
    for (auto& lanesOfChannel : state)
        for (auto& s : lanesOfChannel)
            s = (seed = seed * 1664525u + 1013904223u) | 1u; // xorshift must not start at 0
}

int Quantiser::convert (const float* in, int* out, int n, int channel)
{
    const Scaling k{ (float) scale, dither ? 1.0f / 65536.0f : 0.0f, shift };
    auto* s = state[(size_t) channel].data();

#if defined(__x86_64__)
    // Both give the same integers: every operation is exact or correctly rounded either way.
    static const bool avx2 = __builtin_cpu_supports ("avx2");
    if (avx2)
        return quantiseAvx2 (in, out, n, s, k);
#endif
    return quantiseBaseline (in, out, n, s, k);
}
