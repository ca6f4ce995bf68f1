/*
 * Turns the meter's cells into de-essing events: a cell above the threshold opens an event or
 * extends the open one, quieter cells after it collect as a gap that is folded in if a loud cell
 * returns within joinFrames, and close() records start, end, peak and mean. finish() closes the
 * last one.
 */
#include "tools/render/EventMap.h"

EventMap::EventMap (double sampleRate, double aboveDb, double joinSeconds)
    : rate (sampleRate), above ((float) aboveDb), joinFrames ((juce::int64) std::llround (joinSeconds * sampleRate))
{
}

void EventMap::addCell (juce::int64 cellStart, int length, float db)
{
    if (db > above)
    {
        // With 48 kHz and 0.05 s, joinFrames is 2400, so a loud cell starting less than 2400
        // samples past end extends the event.
        if (open && cellStart - end < joinFrames)
        {
            sum += gapSum; // the gap joins the event
        }
        else
        {
            close();
            open = true;
            start = cellStart;
            peak = 0;
            sum = 0;
        }
        gapSum = 0;
        end = cellStart + length;
        peak = juce::jmax (peak, db);
        sum += (double) db * length;
        return;
    }

    if (open)
    {
        gapSum += (double) db * length;
        // A gap that reaches joinFrames can no longer be joined, so the event closes with end at
        // its last loud cell.
        if (cellStart + length - end >= joinFrames)
            close();
    }
}

void EventMap::finish() { close(); }

void EventMap::close()
{
    if (! open)
        return;
    open = false;
    gapSum = 0;
    // The mean divides by all the event's samples, so joined quieter gaps pull it down.
    list.push_back ({ (double) start / rate, (double) end / rate, peak, (float) (sum / (double) (end - start)) });
}

juce::String EventMap::toCsv() const
{
    juce::String t ("start_s,end_s,peak_reduction_db,mean_reduction_db\n");
    for (const auto& e : list)
        t << juce::String (e.start, 3) << "," << juce::String (e.end, 3) << "," << juce::String (e.peakDb, 2) << ","
          << juce::String (e.meanDb, 2) << "\n";
    return t;
}

juce::String EventMap::toLabels() const
{
    juce::String t;
    for (const auto& e : list)
        t << juce::String (e.start, 6) << "\t" << juce::String (e.end, 6) << "\tde-ess peak "
          << juce::String (e.peakDb, 1) << " dB, mean " << juce::String (e.meanDb, 1) << " dB\n";
    return t;
}

bool EventMap::parseLabels (const juce::String& text, std::vector<std::pair<double, double>>& rows,
                            juce::StringArray* texts)
{
    for (const auto& line : juce::StringArray::fromLines (text))
    {
        if (line.trim().isEmpty())
            continue;
        const auto fields = juce::StringArray::fromTokens (line, "\t", "");
        // A line without two plain numbers fails the whole parse, and rows added before it stay in
        // the vectors.
        if (fields.size() < 2 || ! fields[0].containsOnly ("0123456789.-") || ! fields[1].containsOnly ("0123456789.-"))
            return false;
        rows.emplace_back (fields[0].getDoubleValue(), fields[1].getDoubleValue());
        if (texts != nullptr)
            texts->add (fields[2]);
    }
    return true;
}
