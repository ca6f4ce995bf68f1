/*
 * Turns a batch's entries into the text report and the JSON summary. Counts and rendered audio
 * seconds are recomputed from the entries on every call, so they reflect whatever statuses the
 * renderer left. toText gives one line per entry, followed by its notes indented beneath it, then
 * totalLine. toJson builds one object per entry, with fields that depend on its status, plus
 * top-level totals and the shard.
 */
#include "tools/render/BatchReport.h"

#include <cmath>

juce::String BatchReport::nameOf (Status s)
{
    switch (s)
    {
        case Status::rendered: return "rendered";
        case Status::skipped: return "skipped";
        case Status::failed: return "failed";
        // notRendered falls through to the final return, which also covers any value outside the
        // enum.
        case Status::notRendered: break;
    }
    return "not rendered";
}

int BatchReport::count (Status s) const
{
    return (int) std::count_if (entries.begin(), entries.end(), [s] (const Entry& e) { return e.status == s; });
}

double BatchReport::audioSecondsRendered() const
{
    double sum = 0;
    for (const auto& e : entries)
        sum += e.status == Status::rendered ? e.audioSeconds : 0.0;
    return sum;
}

juce::String BatchReport::toText() const
{
    int width = 0;
    // The name column is as wide as the longest name, capped at 40. A 60-character name does not
    // widen the column; it just pushes the rest of its own line right.
    for (const auto& e : entries)
        width = juce::jmax (width, juce::jmin (40, e.job.name.length()));

    juce::String t;
    for (const auto& e : entries)
    {
        // Statuses pad to 13 characters, the same as the notes' indent, so notes line up under the
        // names. Failed names are left unpadded because ": message" follows directly.
        t << nameOf (e.status).paddedRight (' ', 13) << (e.status == Status::failed ? e.job.name : e.job.name.paddedRight (' ', width));
        if (e.status == Status::rendered)
            t << juce::String (e.audioSeconds, 2).paddedLeft (' ', 10) << " s -> " << e.outputFormat
              << (e.dither == "tpdf" ? " with TPDF dither" : "");
        else if (e.status == Status::skipped)
            t << "  (the output exists; --overwrite renders it again)";
        else if (e.status == Status::failed)
            t << ": " << e.message;
        t << "\n";
        for (const auto& note : e.notes)
            t << "             " << note << "\n";
    }
    return t + totalLine();
}

juce::String BatchReport::totalLine() const
{
    const auto audio = audioSecondsRendered();
    juce::String t;
    t << (int) entries.size() << (entries.size() == 1 ? " file: " : " files: ") << count (Status::rendered)
      << " rendered, " << count (Status::skipped) << " skipped, " << count (Status::failed) << " failed";
    if (const auto left = count (Status::notRendered); left > 0)
        t << ", " << left << " not rendered (interrupted)";
    t << "; " << juce::String (audio, 1) << " s of audio in " << juce::String (wallSeconds, 2) << " s";
    if (audio > 0)
        t << " (" << juce::roundToInt (audio / juce::jmax (1e-6, wallSeconds)) << " x real time, " << jobs
          << (jobs == 1 ? " job)" : " jobs)");
    return t + "\n";
}

juce::String BatchReport::toJson() const
{
    // Rounds to the given number of decimal places, so rounded (1.23456, 2) gives 1.23.
    const auto rounded = [] (double v, int decimals)
    {
        const auto scale = std::pow (10.0, decimals);
        return juce::var (std::round (v * scale) / scale);
    };

    juce::Array<juce::var> files;
    for (const auto& e : entries)
    {
        // Each var wraps a reference-counted DynamicObject and keeps it alive.
        auto* o = new juce::DynamicObject();
        o->setProperty ("input", e.job.input.getFullPathName());
        o->setProperty ("output", e.job.output.getFullPathName());
        o->setProperty ("status", nameOf (e.status));
        if (e.status == Status::failed)
            o->setProperty ("error", e.message);
        if (e.status == Status::rendered)
        {
            o->setProperty ("durationSeconds", rounded (e.audioSeconds, 6));
            o->setProperty ("outputFormat", e.outputFormat);
            o->setProperty ("dither", e.dither);
            o->setProperty ("renderSeconds", rounded (e.renderSeconds, 4));
            if (! e.notes.isEmpty())
                o->setProperty ("notes", juce::StringArray (e.notes));
            if (e.thresholdAuto)
                o->setProperty ("thresholdDb", rounded (e.thresholdDb, 2));
            if (e.hasLoudness)
            {
                // Non-finite figures, such as silence's minus infinity, are stored as an empty var
                // instead of a number.
                const auto figure = [&rounded] (double v) { return std::isfinite (v) ? rounded (v, 2) : juce::var(); };
                auto* l = new juce::DynamicObject();
                l->setProperty ("inputLufs", figure (e.loudnessIn));
                l->setProperty ("outputLufs", figure (e.loudnessOut));
                l->setProperty ("inputTruePeakDbtp", figure (e.truePeakIn));
                l->setProperty ("outputTruePeakDbtp", figure (e.truePeakOut));
                o->setProperty ("loudness", juce::var (l));
            }
        }
        files.add (juce::var (o));
    }

    auto* root = new juce::DynamicObject();
    root->setProperty ("files", files);
    root->setProperty ("rendered", count (Status::rendered));
    root->setProperty ("skipped", count (Status::skipped));
    root->setProperty ("failed", count (Status::failed));
    root->setProperty ("notRendered", count (Status::notRendered));
    root->setProperty ("interrupted", interrupted);
    root->setProperty ("audioSeconds", rounded (audioSecondsRendered(), 3));
    root->setProperty ("wallSeconds", rounded (wallSeconds, 3));
    root->setProperty ("jobs", jobs);
    // The shard is written as text, such as "2/3".
    root->setProperty ("shard", juce::String (shardIndex) + "/" + juce::String (shardCount));
    return juce::JSON::toString (juce::var (root)) + "\n";
}
