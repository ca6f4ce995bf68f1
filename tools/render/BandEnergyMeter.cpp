/*
 * Measures band and below-band power of the input and the output together. The two signals are
 * carried as four float lanes: input L, input R, output L, output R. add() walks the file position
 * and decides which stretches count: all frames up to wholeFrames, then in each period a warm-up,
 * a counted window and a skipped remainder. Filter state is reset at the start of each period, and
 * the warm-up runs the filters without counting. run() filters each stretch and adds the squared
 * samples to the sums, carrying filter state between calls in `state`. toDb() turns a sum into
 * mean power per channel and frame.
 */
#include "tools/render/BandEnergyMeter.h"

#include <cmath>
#include <limits>

namespace
{
// Four lanes in one vector register where the machine has one (GCC and Clang vectors).
typedef float Vec __attribute__ ((vector_size (16)));

/** A Butterworth 2nd-order low- or high-pass by the bilinear transform with
    prewarping: two in a row make the Linkwitz-Riley 4th-order filter. */
auto butterworth (bool highPass, double cutoff, double rate)
{
    // Prewarped bilinear frequency. Example: a 4 kHz cutoff at 48 kHz gives k = tan(pi/12), about
    // 0.268.
    const double k = std::tan (juce::MathConstants<double>::pi * cutoff / rate);
    // Q of 1/sqrt(2) is the Butterworth value, so the two cascaded sections sum flat at the
    // crossover.
    const double q = 1.0 / std::sqrt (2.0);
    const double norm = 1.0 / (1.0 + k / q + k * k);
    // The low-pass numerator is k²·norm·(1, 2, 1) and the high-pass numerator is norm·(1, -2, 1);
    // b2 always equals b0.
    const double b0 = highPass ? norm : k * k * norm;
    const double b1 = highPass ? -2.0 * b0 : 2.0 * b0;
    const double a1 = 2.0 * (k * k - 1.0) * norm, a2 = (1.0 - k / q + k * k) * norm;
    // The coefficients are normalised so that a0 is 1, with the order b0, b1, b2, a1, a2.
    return std::array<float, 5>{ (float) b0, (float) b1, (float) b0, (float) a1, (float) a2 };
}
} // namespace

// Only one or two channels are handled; for mono, channel 0 feeds both lanes of each side.
BandEnergyMeter::BandEnergyMeter (double rate, int channels, float bandLowHz, float bandHighHz)
    : numChannels (juce::jlimit (1, 2, channels))
{
    // Example at 48 kHz: the limit is 21600 Hz. A 22000 Hz upper edge leaves the band without a
    // top, and high reports 24000 Hz.
    const auto limit = (float) (0.45 * rate);
    bandHasTop = bandHighHz < limit;
    low = juce::jmin (bandLowHz, limit);
    high = bandHasTop ? bandHighHz : (float) (0.5 * rate);

    const auto set = [] (Section& s, std::array<float, 5> c) { s = { c[0], c[1], c[2], c[3], c[4] }; };
    set (belowSection, butterworth (false, low, rate));
    set (bandHighPass, butterworth (true, low, rate));
    // Without a top, this low-pass is designed at `low` only to hold finite coefficients; run()
    // never applies it in that case.
    set (bandLowPass, butterworth (false, bandHasTop ? high : low, rate));

    // Example at 48 kHz: 1,440,000 whole frames, then a 960-frame window after about 288 warm-up
    // frames in every 15360.
    wholeFrames = (juce::int64) (wholeSeconds * rate);
    // At least one frame, so a tiny rate still counts something per period.
    windowFrames = juce::jmax<juce::int64> (1, (juce::int64) (windowSeconds * rate));
    warmUpFrames = (juce::int64) std::ceil (warmUpSeconds * rate);
    periodFrames = (juce::int64) (periodSeconds * rate);
}

void BandEnergyMeter::add (const juce::AudioBuffer<float>& before, const juce::AudioBuffer<float>& after, int n)
{
    // Filters ringing out into silence reach denormal numbers, which cost a
    // hundred times as much as normal ones.
    const juce::ScopedNoDenormals noDenormals;
    // With one channel, both pointers name channel 0.
    const float* in[2] = { before.getReadPointer (0), before.getReadPointer (numChannels - 1) };
    const float* out[2] = { after.getReadPointer (0), after.getReadPointer (numChannels - 1) };

    for (int done = 0; done < n;)
    {
        const auto pos = position + done;
        if (pos < wholeFrames)
        {
            // The whole part is counted frame by frame, stopping exactly at its end so the
            // windowed logic starts at phase 0.
            const int count = (int) juce::jmin<juce::int64> (n - done, wholeFrames - pos);
            run (in, out, done, count, true);
            done += count;
            continue;
        }

        // Windows after the whole part: warm-up, window, then nothing up to the period's end.
        const auto phase = (pos - wholeFrames) % periodFrames;
        const auto left = periodFrames - phase;
        if (phase < warmUpFrames)
        {
            // The reset gives each window the same start from silence, however long the skipped
            // gap before it was.
            if (phase == 0)
                for (auto& filter : state)
                    for (auto& section : filter)
                        for (auto& z : section)
                            z.fill (0.0f);
            const int count = (int) juce::jmin<juce::int64> (n - done, warmUpFrames - phase);
            // The warm-up runs the filters to settle them, but its power is not added.
            run (in, out, done, count, false);
            done += count;
        }
        else if (phase < warmUpFrames + windowFrames)
        {
            const int count = (int) juce::jmin<juce::int64> (n - done, warmUpFrames + windowFrames - phase);
            run (in, out, done, count, true);
            done += count;
        }
        else
            done += (int) juce::jmin<juce::int64> (n - done, left);
    }

    position += n;
}

void BandEnergyMeter::run (const float* const* in, const float* const* out, int start, int n, bool count)
{
    const auto splat = [] (float v) { return Vec{ v, v, v, v }; };
    const auto load = [] (const std::array<float, 4>& a) { return Vec{ a[0], a[1], a[2], a[3] }; };
    const auto store = [] (Vec v, std::array<float, 4>& a) { a = { v[0], v[1], v[2], v[3] }; };

    struct Coeffs
    {
        Vec b0, b1, b2, a1, a2;
    };
    const auto coeffs = [&] (const Section& s) { return Coeffs{ splat (s.b0), splat (s.b1), splat (s.b2), splat (s.a1), splat (s.a2) }; };
    // The same coefficients go to all four lanes, so input and output pass through identical
    // filters.
    const Coeffs c[3] = { coeffs (belowSection), coeffs (bandHighPass), coeffs (bandLowPass) };

    // The state is copied into vectors for the loop and stored back afterwards, so it carries over
    // to the next call.
    Vec z[3][2][2];
    for (int f = 0; f < 3; ++f)
        for (int s = 0; s < 2; ++s)
            for (int k = 0; k < 2; ++k)
                z[f][s][k] = load (state[f][s][k]);

    // Transposed direct form II.
    const auto section = [] (const Coeffs& k, Vec (&zz)[2], Vec x)
    {
        const Vec y = k.b0 * x + zz[0];
        zz[0] = k.b1 * x - k.a1 * y + zz[1];
        zz[1] = k.b2 * x - k.a2 * y;
        return y;
    };

    Vec bandAcc = splat (0.0f), belowAcc = splat (0.0f);
    const bool top = bandHasTop;

    for (int i = start; i < start + n; ++i)
    {
        // Lane order: input L, input R, output L, output R; this order is what the side sums below
        // rely on.
        const Vec x{ in[0][i], in[1][i], out[0][i], out[1][i] };

        // Two identical Butterworth sections in a row form the Linkwitz-Riley 4th-order low-pass
        // below the band.
        const Vec below = section (c[0], z[0][1], section (c[0], z[0][0], x));
        Vec band = section (c[1], z[1][1], section (c[1], z[1][0], x));
        if (top)
            band = section (c[2], z[2][1], section (c[2], z[2][0], band));

        belowAcc += below * below;
        bandAcc += band * band;
    }

    for (int f = 0; f < 3; ++f)
        for (int s = 0; s < 2; ++s)
            for (int k = 0; k < 2; ++k)
                store (z[f][s][k], state[f][s][k]);

    // The filter state was already stored, so a warm-up stretch still leaves the filters settled.
    if (! count)
        return;

    // Mono fills both lanes of a side with the same channel: counted once.
    const Vec b = bandAcc, w = belowAcc;
    // For mono, both lanes of a side hold the same channel, so the 0.5 keeps the channel from
    // being counted twice.
    const double share = numChannels == 2 ? 1.0 : 0.5;
    for (int side = 0; side < 2; ++side)
    {
        // Side 0 sums lanes 0 and 1, the input; side 1 sums lanes 2 and 3, the output.
        bandSum[(size_t) side] += share * ((double) b[2 * side] + (double) b[2 * side + 1]);
        belowSum[(size_t) side] += share * ((double) w[2 * side] + (double) w[2 * side + 1]);
    }
    // `measured` counts frames, not samples; toDb() multiplies by the channel count.
    measured += n;
}

double BandEnergyMeter::toDb (double sum) const
{
    // Gives minus infinity when nothing has been counted yet or when the sum is zero.
    if (measured == 0 || sum <= 0)
        return -std::numeric_limits<double>::infinity();

    // Example: a stereo full-scale square wave adds 2 per frame, so the mean over measured × 2 is
    // 1, which reads 0 dB. Mono adds 0.5 × 2 = 1 per frame and also reads 0 dB.
    return 10.0 * std::log10 (sum / (double) (measured * numChannels));
}
