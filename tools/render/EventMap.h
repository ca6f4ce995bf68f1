#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** The de-essing events of a render: stretches where the reduction exceeds
    `aboveDb`, joined across gaps shorter than `joinSeconds`, from the
    reduction meter's 1 ms cells. Written as CSV and as an Audacity label
    track (start, end and text, tab-separated, times in seconds). */
class EventMap
{
public:
    static constexpr double defaultAboveDb = 1.0, defaultJoinSeconds = 0.05;

    struct Event
    {
        double start, end; // seconds
        float peakDb, meanDb; // over the whole stretch, joined gaps included
    };

    EventMap (double sampleRate, double aboveDb, double joinSeconds);

    /** One meter cell, in file order. */
    void addCell (juce::int64 start, int length, float db);

    /** Ends the last event; call once at the end. */
    void finish();

    const std::vector<Event>& events() const { return list; }

    juce::String toCsv() const;
    juce::String toLabels() const;

    /** Reads a file written by toLabels() (or an Audacity label track) back:
        start, end and text per line. False when a line is not a label. */
    static bool parseLabels (const juce::String& text, std::vector<std::pair<double, double>>& startsAndEnds,
                             juce::StringArray* texts = nullptr);

private:
    void close();

    double rate;
    float above;
    juce::int64 joinFrames;
    bool open = false;
    juce::int64 start = 0, end = 0; // of the open event, in samples
    float peak = 0;
    double sum = 0; // dB times samples from start to end
    double gapSum = 0; // the same for the cells after end
    std::vector<Event> list;
};
