#pragma once

#include "tools/render/ReductionPlot.h"

#include <functional>

/** Collects the gain reduction of a render on a fixed grid of the file (1 ms
    cells), whatever the host block size: the renderer cuts its blocks at the
    cells' edges as well (the processor's output does not depend on where
    blocks are cut), and each cell reads the largest reduction of its
    pieces. So the figures do not depend on the block size. */
class ReductionMeter
{
public:
    /** Called for every finished cell: its first sample, its length and its reduction in dB. */
    using CellListener = std::function<void (juce::int64 start, int length, float db)>;

    ReductionMeter (int cellSamples, ReductionPlot& plot, CellListener listener = nullptr);

    int cellSamples() const { return cell; }

    /** The reduction read after processing `numSamples` samples from `start`,
        which never cross a cell's edge; pieces come in file order. */
    void add (juce::int64 start, int numSamples, float db);

    /** Finishes the last cell; call once at the end. */
    void flush();

    float peakDb() const { return peak; }
    float meanDb() const { return position > 0 ? (float) (weightedSum / (double) position) : 0.0f; }

private:
    int cell;
    ReductionPlot& plot;
    CellListener listener;
    juce::int64 cellStart = 0, position = 0;
    int filled = 0;
    float cellDb = 0.0f, peak = 0.0f;
    double weightedSum = 0.0;
};
