// The signal path's reference comparisons, run on its own, without the
// framework: built as usual, and built a second time with only the portable
// code (ZERI_PORTABLE_SIGNAL_PATH), the only code machines without SSE2 or
// AVX2 run.

#include "ReferenceDeEsser.h"
#include "plugin/DeEsser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{
/** A voiced tone with harmonics, interrupted twice a second by bursts of
    band-limited noise, as sibilants interrupt a voice; one vector per
    channel. */
std::vector<std::vector<float>> voiceWithSibilants (double rate, double seconds, int channels, unsigned seed)
{
    const int n = (int) (rate * seconds);
    std::vector<std::vector<float>> out ((size_t) channels, std::vector<float> ((size_t) n));
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> white (-1.0f, 1.0f);
    float low1 = 0, low2 = 0;
    const float k1 = 1.0f - std::exp (-6.2831853f * 10000.0f / (float) rate);
    const float k2 = 1.0f - std::exp (-6.2831853f * 4000.0f / (float) rate);
    for (int i = 0; i < n; ++i)
    {
        const double t = i / rate;
        double voiced = 0;
        for (int h = 1; h <= 10; ++h)
            voiced += std::sin (6.283185307179586 * 140.0 * h * t) * 0.12 / h;
        const float w = white (rng);
        low1 += k1 * (w - low1);
        low2 += k2 * (w - low2);
        const double phase = std::fmod (t, 0.5);
        const float hiss = phase > 0.3 && phase < 0.42 ? 1.2f * (low1 - low2) : 0.0f;
        for (int c = 0; c < channels; ++c)
            out[(size_t) c][(size_t) i] = (float) voiced * (c == 0 ? 1.0f : 0.9f) + hiss * (c == 0 ? 0.9f : 1.0f);
    }
    return out;
}

DeEsser::Targets targetsOf (const reference::Settings& s)
{
    return { s.amount, s.threshold, s.attack, s.release, s.frequency, s.focus, s.range, s.mix,
             s.power ? 1.0f : 0.0f, s.monitor ? 1.0f : 0.0f };
}

/** New values for about a third of the parameters, anywhere in their ranges. */
void automate (reference::Settings& s, std::mt19937& rng)
{
    std::uniform_real_distribution<float> u (0.0f, 1.0f);
    const auto maybe = [&] (float& value, float low, float high) {
        if (u (rng) < 0.3f)
            value = low + (high - low) * u (rng);
    };
    maybe (s.amount, 0, 100);
    maybe (s.threshold, -60, 0);
    maybe (s.attack, 0.05f, 20);
    maybe (s.release, 10, 300);
    maybe (s.frequency, 2000, 16000);
    maybe (s.focus, 0, 100);
    maybe (s.range, 0, 36);
    maybe (s.mix, 0, 100);
    if (u (rng) < 0.02f)
        s.power = ! s.power;
    if (u (rng) < 0.02f)
        s.monitor = ! s.monitor;
}

float largestDifference (const std::vector<std::vector<float>>& a, const std::vector<std::vector<float>>& b)
{
    float worst = 0;
    for (size_t c = 0; c < a.size(); ++c)
        for (size_t i = 0; i < a[c].size(); ++i)
            worst = reference::largerError (worst, std::abs (a[c][i] - b[c][i]));
    return worst;
}

std::vector<float*> pointers (std::vector<std::vector<float>>& audio, int offset)
{
    std::vector<float*> p;
    for (auto& channel : audio)
        p.push_back (channel.data() + offset);
    return p;
}
} // namespace

// Random automation and block lengths: the transcription with our
// exponentials agrees to the bit, the one with the C library's within 1e-6.
TEST (SignalPathAlone, MatchesLiteralFormulasUnderRandomAutomation)
{
    struct Case
    {
        double rate;
        int channels;
        double seconds;
    };
    for (const Case c : { Case { 48000, 2, 60 }, Case { 44100, 1, 20 }, Case { 96000, 2, 10 } })
    {
        SCOPED_TRACE (testing::Message() << c.rate << " Hz, " << c.channels << " channels");
        const auto input = voiceWithSibilants (c.rate, c.seconds, c.channels, 7);
        auto viaDeEsser = input, viaReference = input, viaCLibrary = input;

        reference::Settings settings;
        DeEsser deEsser;
        deEsser.prepare (c.rate);
        deEsser.reset (targetsOf (settings));
        reference::DeEsser ref (c.rate, settings);
        reference::DeEsser<reference::CLibraryMath> withCLibrary (c.rate, settings);

        std::mt19937 rng (42);
        float worstPeakError = 0;
        const int length = (int) input[0].size();
        for (int start = 0; start < length;)
        {
            automate (settings, rng);
            const int n = std::min (1 + (int) (rng() % 1024), length - start);
            const float peak = deEsser.process (pointers (viaDeEsser, start).data(), c.channels, n, targetsOf (settings));
            const float expectedPeak = ref.process (pointers (viaReference, start), n, settings);
            withCLibrary.process (pointers (viaCLibrary, start), n, settings);
            worstPeakError = reference::largerError (worstPeakError, std::abs (peak - expectedPeak));
            start += n;
        }

        EXPECT_EQ (largestDifference (viaDeEsser, viaReference), 0.0f);
        EXPECT_LE (worstPeakError, 1e-4f);
        EXPECT_LE (largestDifference (viaDeEsser, viaCLibrary), 1e-6f);
    }
}

// Ramps running across block edges give the same output whatever the blocks.
TEST (SignalPathAlone, OutputIndependentOfBlockSize)
{
    const double rate = 44100;
    const auto input = voiceWithSibilants (rate, 1.0, 2, 3);
    reference::Settings later;
    later.frequency = 4000;
    later.threshold = -50;
    later.attack = 5;
    later.mix = 70;
    later.power = false;

    std::vector<std::vector<float>> first;
    for (int blockSize : { 4096, 1, 7, 256, 333 })
    {
        auto audio = input;
        DeEsser deEsser;
        deEsser.prepare (rate);
        deEsser.reset (targetsOf ({}));
        // The new settings arrive with the block at a third of the way in,
        // whatever the blocks before it.
        const int length = (int) audio[0].size(), change = length / 3;
        for (int start = 0; start < length;)
        {
            const int end = std::min (start + blockSize, start < change ? change : length);
            const auto targets = targetsOf (start < change ? reference::Settings {} : later);
            deEsser.process (pointers (audio, start).data(), 2, end - start, targets);
            start = end;
        }
        if (first.empty())
            first = audio;
        else
            EXPECT_EQ (largestDifference (audio, first), 0.0f) << blockSize;
    }
}
