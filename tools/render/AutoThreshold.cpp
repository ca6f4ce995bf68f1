/*
 * Chooses the Threshold for --threshold auto from IN. Each block of IN goes to a loudness meter
 * and a band meter, so both see the same samples. choose() then writes the figures into the
 * summary. It either sets the threshold to loudness plus aboveLoudness plus the offset, clamped to
 * Threshold's range, or keeps `current` and records why. The loudness meter can be moved out
 * afterwards for the summary.
 */
#include "tools/render/AutoThreshold.h"

#include "tools/render/RenderOptions.h"

AutoThreshold::AutoThreshold (double rate, int numChannels, DeEsser::Bands edges, bool truePeak)
    : level (std::make_unique<LoudnessMeter> (rate, numChannels, truePeak)), band (rate, numChannels, edges.low, edges.high)
{
}

void AutoThreshold::add (const juce::AudioBuffer<float>& audio, int n)
{
    level->add (audio, n);
    // IN serves as both the "before" and the "after" of the band meter, because only the input
    // side's band level is read here.
    band.add (audio, audio, n);
}

double AutoThreshold::choose (double offset, float current, RenderSummary& summary, juce::StringArray& notes)
{
    summary.thresholdAuto = true;
    summary.autoOffset = offset;
    summary.autoLoudness = level->dualMonoLufs();
    const auto bandLevel = band.bandDb (BandEnergyMeter::Side::input);

    // The band meter reads mean power per channel, the loudness the channels' sum (dual mono for one).
    if (! std::isfinite (summary.autoLoudness))
        summary.autoFallback = "IN is silent (or quieter than -70 LUFS throughout)";
    else if (! std::isfinite (bandLevel) || bandLevel < summary.autoLoudness - noSibilanceBelowLoudness)
        summary.autoFallback = "IN has no sibilance (its sibilance band is more than "
                               + formatNumber (noSibilanceBelowLoudness) + " dB below its loudness)";

    const auto& range = params::info (Param::threshold);
    if (summary.autoFallback.isNotEmpty())
    {
        summary.autoThreshold = current; // the default, or the preset's
        notes.add ("note: --threshold auto: " + summary.autoFallback + "; rendering with the default threshold "
                   + formatNumber (summary.autoThreshold) + " dB");
    }
    else
    {
        // Example: -23 LUFS with an offset of -2 gives -23 + 5.85 - 2 = -19.15 dB, before the
        // clamp.
        const auto t = summary.autoLoudness + aboveLoudness + offset;
        summary.autoThreshold = juce::jlimit ((double) range.min, (double) range.max, t);
        // A note is added only when the clamp moved the value.
        if (summary.autoThreshold != t)
            notes.add ("note: --threshold auto: " + juce::String (t, 1) + " dB is outside Threshold's range; using "
                       + formatNumber (summary.autoThreshold) + " dB");
    }
    return summary.autoThreshold;
}
