/*
 * Turns the figures gathered in a RenderSummary into two reports: aligned text rows for people and
 * a nested JSON object for scripts. Both read the same fields and treat a non-finite level as
 * silence, printing "silent" in text and null in JSON. The text shows the auto-threshold,
 * loudness, events and clipping rows only when their flag or count says they were measured. The
 * JSON keeps keys for these sections and sets the ones that were not measured to null. The helpers
 * in the anonymous namespace do the formatting that both reports share.
 */
#include "tools/render/RenderSummary.h"

#include "tools/render/RenderOptions.h"

#include <cmath>

namespace
{
// Minus infinity, the level of silence, becomes "silent"; otherwise a fixed number of decimals,
// e.g. -23.456 at one decimal gives "-23.5 dB".
juce::String db (double value, int decimals = 1)
{
    return std::isfinite (value) ? juce::String (value, decimals) + " dB" : juce::String ("silent");
}

// The signed difference shown after a before/after pair, e.g. -20.0 then -26.5 gives " (-6.5 dB)"
// and -30 then -28 gives " (+2.0 dB)"; empty when either side is silent, since a difference with
// infinity says nothing.
juce::String change (double before, double after)
{
    if (! std::isfinite (before) || ! std::isfinite (after))
        return {};

    const auto d = after - before;
    return " (" + juce::String (d >= 0 ? "+" : "") + juce::String (d, 1) + " dB)";
}

// Rounds so the JSON carries few digits: 12.34567 at 3 decimals becomes round(12345.67) / 1000 =
// 12.346.
juce::var jsonNumber (double value, int decimals)
{
    if (! std::isfinite (value))
        return {}; // JSON has no infinity: silence is null

    const auto scale = std::pow (10.0, decimals);
    return std::round (value * scale) / scale;
}

// Builds a JSON object from key/value pairs; the returned var holds the reference-counted
// DynamicObject, so nothing here is deleted by hand.
juce::var object (std::initializer_list<std::pair<const char*, juce::var>> properties)
{
    auto* o = new juce::DynamicObject();
    for (const auto& [key, value] : properties)
        o->setProperty (key, value);
    return juce::var (o);
}
} // namespace

// Keeps the order of settings, not of which, finding each setting in which by linear search.
// trimEnd drops the trailing space left when the unit symbol is empty.
juce::String RenderSummary::settingsText (const std::vector<Param>& which) const
{
    juce::StringArray parts;
    for (const auto& [p, value] : settings)
        if (std::find (which.begin(), which.end(), p) != which.end())
            parts.add ((params::id (p) + " " + formatNumber (value) + " " + params::symbol (params::info (p).unit)).trimEnd());
    return parts.joinIntoString (", ");
}

// Every row label is padded to 22 characters so the values line up in one column; band edges print
// as whole hertz, e.g. 4012.6 and 9987.2 give "4013-9987 Hz".
juce::String RenderSummary::toText() const
{
    std::vector<Param> all (params::all().begin(), params::all().end());
    const auto band =
        juce::String (juce::roundToInt (bandLowHz)) + "-" + juce::String (juce::roundToInt (bandHighHz)) + " Hz";
    const auto below = "0-" + juce::String (juce::roundToInt (bandLowHz)) + " Hz";
    const auto row = [] (const juce::String& label) { return label.paddedRight (' ', 22); };

    juce::String t;
    t << inputName << " -> " << outputName << "\n"
      << row ("  audio") << juce::String (seconds, 2) << " s, " << channels
      << (channels == 1 ? " channel, " : " channels, ") << juce::roundToInt (sampleRate) << " Hz, written as "
      << outputFormat << (dither == "tpdf" ? " with TPDF dither" : "") << "\n"
      << row ("  settings") << settingsText (all) << "\n"
      << row ("  gain reduction") << "peak " << db (peakReductionDb) << ", mean " << db (meanReductionDb, 2) << "\n"
      << row ("  sibilance band") << band << ": " << db (bandBeforeDb) << " before, " << db (bandAfterDb) << " after"
      << change (bandBeforeDb, bandAfterDb) << "\n"
      << row ("  below the band") << below << ": " << db (belowBeforeDb) << " before, " << db (belowAfterDb) << " after"
      << change (belowBeforeDb, belowAfterDb) << "\n";

    // Either the threshold chosen from IN's loudness, with the offset shown only when nonzero and
    // a plus sign when positive (e.g. "auto+3: -27.0 dB"), or the fallback reason with the default
    // that was kept.
    if (thresholdAuto)
    {
        t << row ("  threshold");
        if (autoFallback.isEmpty())
            t << "auto" << (autoOffset != 0 ? (autoOffset > 0 ? "+" : "") + formatNumber (autoOffset) : juce::String())
              << ": " << juce::String (autoThreshold, 1) << " dB, from IN's loudness " << juce::String (autoLoudness, 1)
              << " LUFS\n";
        else
            t << "auto: " << autoFallback << "; used the default " << formatNumber (autoThreshold) << " dB\n";
    }

    if (hasLoudness)
    {
        const auto lufs = [] (double v) { return std::isfinite (v) ? juce::String (v, 1) + " LUFS" : juce::String ("silent"); };
        const auto dbtp = [] (double v) { return std::isfinite (v) ? juce::String (v, 1) + " dBTP" : juce::String ("silent"); };
        const auto lu = [] (double a, double b, const char* unit)
        {
            if (! std::isfinite (a) || ! std::isfinite (b))
                return juce::String();
            const auto d = b - a;
            return " (" + juce::String (d >= 0 ? "+" : "") + juce::String (d, 1) + " " + unit + ")";
        };
        t << row ("  loudness") << lufs (loudnessIn) << " before, " << lufs (loudnessOut) << " after"
          << lu (loudnessIn, loudnessOut, "LU") << "; true peak " << dbtp (truePeakIn) << " before, "
          << dbtp (truePeakOut) << " after" << lu (truePeakIn, truePeakOut, "dB") << "\n";
    }

    // events stays -1 unless events were mapped, so the row is skipped then; zero events still
    // prints "0 stretches".
    if (events >= 0)
        t << row ("  events") << events << (events == 1 ? " stretch" : " stretches") << " with more than "
          << formatNumber (eventAboveDb) << " dB of reduction (gaps under " << formatNumber (eventJoinMs)
          << " ms joined)\n";

    if (clippedSamples > 0)
        t << row ("  clipped") << clippedSamples << " samples went past full scale\n";

    t << row ("  speed") << juce::String (speed, 1) << " x real time (block " << blockSize << ")\n";
    return t;
}

juce::String RenderSummary::toJson() const
{
    auto* settingsObject = new juce::DynamicObject();
    for (const auto& [p, value] : settings)
        settingsObject->setProperty (params::id (p), jsonNumber (value, 4));

    // inputLoudnessLufs and fallback exclude each other: a fallback reason nulls the loudness, and
    // an empty reason nulls the fallback.
    const auto root = object ({
        { "input", inputName },
        { "output", outputName },
        { "durationSeconds", jsonNumber (seconds, 6) },
        { "channels", channels },
        { "sampleRate", sampleRate },
        { "outputFormat", outputFormat },
        { "dither", dither },
        { "blockSize", blockSize },
        { "parameters", juce::var (settingsObject) },
        { "gainReductionDb",
          object ({ { "peak", jsonNumber (peakReductionDb, 3) }, { "mean", jsonNumber (meanReductionDb, 3) } }) },
        { "sibilanceBand", object ({ { "lowHz", jsonNumber (bandLowHz, 1) },
                                     { "highHz", jsonNumber (bandHighHz, 1) },
                                     { "beforeDb", jsonNumber (bandBeforeDb, 3) },
                                     { "afterDb", jsonNumber (bandAfterDb, 3) } }) },
        { "belowBand", object ({ { "highHz", jsonNumber (bandLowHz, 1) },
                                 { "beforeDb", jsonNumber (belowBeforeDb, 3) },
                                 { "afterDb", jsonNumber (belowAfterDb, 3) } }) },
        { "clippedSamples", clippedSamples },
        { "events", events >= 0 ? juce::var (events) : juce::var() },
        { "thresholdAuto", thresholdAuto ? object ({ { "thresholdDb", jsonNumber (autoThreshold, 2) },
                                                     { "offsetDb", jsonNumber (autoOffset, 2) },
                                                     { "inputLoudnessLufs", autoFallback.isEmpty() ? jsonNumber (autoLoudness, 2) : juce::var() },
                                                     { "fallback", autoFallback.isEmpty() ? juce::var() : juce::var (autoFallback) } })
                                         : juce::var() },
        { "loudness", hasLoudness ? object ({ { "inputLufs", jsonNumber (loudnessIn, 2) },
                                              { "outputLufs", jsonNumber (loudnessOut, 2) },
                                              { "inputTruePeakDbtp", jsonNumber (truePeakIn, 2) },
                                              { "outputTruePeakDbtp", jsonNumber (truePeakOut, 2) } })
                                  : juce::var() },
        { "speedTimesRealTime", jsonNumber (speed, 1) },
    });

    return juce::JSON::toString (root) + "\n";
}
