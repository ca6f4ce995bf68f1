#include "tools/render/Quantiser.h"

#include <cmath>

Quantiser::Quantiser (int bits, bool d, int numChannels)
    : scale (std::ldexp (1.0, bits - 1)), shift (32 - bits), dither (d), state ((size_t) numChannels)
{
    juce::uint32 seed = 0x9e3779b9u;
    for (auto& lanesOfChannel : state)
        for (auto& s : lanesOfChannel)
            s = (seed = seed * 1664525u + 1013904223u) | 1u; // xorshift must not start at 0
}

int Quantiser::convert (const float* in, int* out, int n, int channel)
{
    auto& s = state[(size_t) channel];
    // The offset keeps the value positive, so truncation is floor(x + 0.5) and vectorises.
    const double offset = scale + 0.5, low = -scale, high = scale - 1.0;
    const double step = dither ? 1.0 / 65536.0 : 0.0;
    int clipped = 0;

    const auto one = [&] (juce::uint32& x, int i)
    {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;

        // Low and high halves are the two uniform values: their difference is triangular.
        const double noise = ((double) (x & 0xffffu) - (double) (x >> 16)) * step;
        const float sample = in[i];
        clipped += std::abs (sample) > 1.0f ? 1 : 0;
        const double v = juce::jlimit (low, high, (double) sample * scale + noise);
        out[i] = (int) ((juce::int64) (v + offset) - (juce::int64) scale) * (1 << shift);
    };

    int i = 0;
    for (; i + lanes <= n; i += lanes)
        for (int l = 0; l < lanes; ++l)
            one (s[(size_t) l], i + l);

    for (int l = 0; i < n; ++i, ++l)
        one (s[(size_t) l], i);

    return clipped;
}
