// The renderer's own integrated loudness and true peak against the
// published figures of the EBU's loudness test signals and against
// libebur128 on the same audio.

#include "TestSignals.h"
#include "tools/render/IntegratedLoudness.h"
#include "tools/render/TruePeakMeter.h"

#include <ebur128.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
struct Part
{
    double dbfs, seconds; // a 1 kHz sine's peak level and length
};

juce::AudioBuffer<float> sines (double rate, int channels, const std::vector<Part>& parts)
{
    double total = 0;
    for (const auto& p : parts)
        total += p.seconds;
    juce::AudioBuffer<float> out (channels, (int) std::lround (total * rate));
    int at = 0;
    for (const auto& p : parts)
    {
        const int n = (int) std::lround (p.seconds * rate);
        const double amplitude = std::pow (10.0, p.dbfs / 20.0);
        for (int i = 0; i < n; ++i)
            for (int ch = 0; ch < channels; ++ch)
                out.setSample (ch, at + i, (float) (amplitude * std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * i / rate)));
        at += n;
    }
    return out;
}

/** Speech with hum and a DC offset: what the 38 Hz high-pass must get right. */
juce::AudioBuffer<float> speechWithRumble (double rate, double seconds)
{
    auto out = testsignals::speechLike (rate, seconds);
    for (int ch = 0; ch < out.getNumChannels(); ++ch)
        for (int i = 0; i < out.getNumSamples(); ++i)
            out.setSample (ch, i, out.getSample (ch, i) * 0.5f + 0.2f
                                      + 0.2f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 50.0 * i / rate));
    return out;
}

double ours (const juce::AudioBuffer<float>& audio, double rate, bool dualMono)
{
    IntegratedLoudness meter (rate, audio.getNumChannels(), dualMono);
    // Pieces of an odd size, so that they end anywhere in a 100 ms step.
    constexpr int piece = 997;
    for (int pos = 0; pos < audio.getNumSamples(); pos += piece)
    {
        const float* channels[2] = { audio.getReadPointer (0) + pos,
                                     audio.getReadPointer (audio.getNumChannels() - 1) + pos };
        meter.add (channels, std::min (piece, audio.getNumSamples() - pos));
    }
    return meter.lufs();
}

double oursTruePeak (const juce::AudioBuffer<float>& audio, double rate)
{
    TruePeakMeter meter (rate, audio.getNumChannels());
    constexpr int piece = 997;
    for (int pos = 0; pos < audio.getNumSamples(); pos += piece)
    {
        const float* channels[2] = { audio.getReadPointer (0) + pos,
                                     audio.getReadPointer (audio.getNumChannels() - 1) + pos };
        meter.add (channels, std::min (piece, audio.getNumSamples() - pos));
    }
    return 20.0 * std::log10 (meter.peak());
}

/** Integrated loudness, or with `truePeak` the true peak in dBTP. */
double libebur128 (const juce::AudioBuffer<float>& audio, double rate, bool dualMono, bool truePeak = false)
{
    const int channels = audio.getNumChannels();
    auto* st = ebur128_init ((unsigned) channels, (unsigned long) rate, truePeak ? EBUR128_MODE_TRUE_PEAK : EBUR128_MODE_I);
    if (channels == 1 && dualMono)
        ebur128_set_channel (st, 0, EBUR128_DUAL_MONO);
    std::vector<float> frames ((size_t) (audio.getNumSamples() * channels));
    for (int i = 0; i < audio.getNumSamples(); ++i)
        for (int ch = 0; ch < channels; ++ch)
            frames[(size_t) (i * channels + ch)] = audio.getSample (ch, i);
    ebur128_add_frames_float (st, frames.data(), (size_t) audio.getNumSamples());
    double result = 0;
    if (truePeak)
        for (int ch = 0; ch < channels; ++ch)
        {
            double p = 0;
            ebur128_true_peak (st, (unsigned) ch, &p);
            result = std::max (result, p);
        }
    else
        ebur128_loudness_global (st, &result);
    ebur128_destroy (&st);
    return truePeak ? 20.0 * std::log10 (result) : result;
}

struct Case
{
    const char* name;
    int channels;
    bool dualMono;
    std::vector<Part> parts;
    double published; // NAN: no published integrated figure
    bool everyRate = true;
};
} // namespace

TEST (IntegratedLoudness, TestSignalsReadTheirFiguresAtEveryRate)
{
    const std::vector<Case> cases{
        // EBU Tech 3341, cases 1 to 5 (stereo), and case 1 in mono.
        { "3341-1", 2, false, { { -23, 20 } }, -23.0 },
        { "3341-2", 2, false, { { -33, 20 } }, -33.0 },
        { "3341-3", 2, false, { { -36, 10 }, { -23, 60 }, { -36, 10 } }, -23.0 },
        { "3341-4", 2, false, { { -72, 10 }, { -36, 10 }, { -23, 60 }, { -36, 10 }, { -72, 10 } }, -23.0 },
        { "3341-5", 2, false, { { -26, 20 }, { -20, 20.1 }, { -26, 20 } }, -23.0 },
        { "3341-1 dual mono", 1, true, { { -23, 20 } }, -23.0 },
        { "3341-1 mono", 1, false, { { -23, 20 } }, -26.0 },
        // EBU Tech 3342's loudness range signals, at 48 kHz: their integrated
        // loudness has no published figure; libebur128's reading is the reference.
        { "3342-1", 2, false, { { -20, 20 }, { -30, 20 } }, NAN, false },
        { "3342-3", 2, false, { { -40, 20 }, { -20, 20 } }, NAN, false },
        { "3342-4", 2, false, { { -50, 20 }, { -35, 20 }, { -20, 20 }, { -35, 20 }, { -50, 20 } }, NAN, false },
        // Below the absolute gate throughout; shorter than one block.
        { "-75 dBFS", 2, false, { { -75, 5 } }, -INFINITY },
        { "0.3 s", 2, false, { { -23, 0.3 } }, -INFINITY },
    };

    for (const double rate : { 44100.0, 48000.0, 96000.0 })
        for (const auto& c : cases)
        {
            if (! c.everyRate && rate != 48000.0)
                continue;
            SCOPED_TRACE (juce::String (c.name) + " at " + juce::String (rate) + " Hz");
            const auto audio = sines (rate, c.channels, c.parts);
            const double mine = ours (audio, rate, c.dualMono), reference = libebur128 (audio, rate, c.dualMono);
            if (std::isinf (c.published))
            {
                EXPECT_EQ (mine, c.published);
                continue;
            }
            EXPECT_NEAR (mine, reference, 0.001); // the same computation: only rounding apart
            if (std::isfinite (c.published))
            {
                EXPECT_NEAR (mine, c.published, 0.05);
            }
        }
}

TEST (IntegratedLoudness, SpeechWithHumAndOffsetReadsAsLibebur128)
{
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        const auto audio = speechWithRumble (rate, 12.34);
        EXPECT_NEAR (ours (audio, rate, false), libebur128 (audio, rate, false), 0.001);
    }
}

// Sines whose samples all miss the crests: the sample peak reads low, the
// true peak must not. A quarter of the rate at 45 degrees (3 dB between
// sample and crest) is held to EBU Tech 3341's tolerance; at higher
// fractions of the rate the 49-tap filter both meters share reads up to
// 0.7 dB high, so those are held to libebur128 alone. Then speech, whose
// quiet blocks the meter skips, and a lone click.
TEST (TruePeak, ReadsTheCrestsBetweenSamplesAsLibebur128)
{
    struct Sine
    {
        double cyclesPerSample, phaseDegrees, dbtp;
        bool withinTolerance;
    };
    const std::vector<Sine> sines{ { 0.25, 45, -6, true }, { 0.25, 45, 3, true }, { 1.0 / 6, 60, -6, false },
                                   { 0.125, 67.5, -6, false }, { 0.1, 10, 0, false } };

    for (const double rate : { 44100.0, 48000.0, 96000.0 })
    {
        for (const auto& sine : sines)
        {
            SCOPED_TRACE (juce::String (rate) + " Hz, " + juce::String (sine.cyclesPerSample) + " cycles per sample");
            juce::AudioBuffer<float> audio (2, (int) rate);
            const double amplitude = std::pow (10.0, sine.dbtp / 20.0);
            for (int i = 0; i < audio.getNumSamples(); ++i)
                for (int ch = 0; ch < 2; ++ch)
                    audio.setSample (ch, i, (float) (amplitude * std::sin (2.0 * juce::MathConstants<double>::pi
                                                                          * (sine.cyclesPerSample * i + sine.phaseDegrees / 360.0))));
            const double mine = oursTruePeak (audio, rate);
            EXPECT_NEAR (mine, libebur128 (audio, rate, false, true), 0.01);
            EXPECT_GT (mine, sine.dbtp - 0.4); // never below what a meter must read
            if (sine.withinTolerance)
            {
                EXPECT_LT (mine, sine.dbtp + 0.2); // Tech 3341: +0.2 / -0.4 dB
            }
        }

        SCOPED_TRACE (rate);
        auto speech = testsignals::speechLike (rate, 7.0);
        EXPECT_NEAR (oursTruePeak (speech, rate), libebur128 (speech, rate, false, true), 0.01);

        juce::AudioBuffer<float> click (1, (int) rate);
        click.clear();
        click.setSample (0, click.getNumSamples() / 2, 0.5f);
        click.setSample (0, click.getNumSamples() / 2 + 1, -0.5f);
        EXPECT_NEAR (oursTruePeak (click, rate), libebur128 (click, rate, false, true), 0.01);
    }
}
