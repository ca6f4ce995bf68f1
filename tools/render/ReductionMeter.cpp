/*
 * Accumulates reductions from blocks into cells of a fixed size and keeps the largest dB in each
 * cell. Each full cell, and the partial last one at flush(), updates the peak and the
 * sample-weighted mean, then goes to the plot and the listener.
 */
#include "tools/render/ReductionMeter.h"

ReductionMeter::ReductionMeter (int cellSamples, ReductionPlot& p, CellListener l)
    : cell (juce::jmax (1, cellSamples)), plot (p), listener (std::move (l))
{
}

void ReductionMeter::add (juce::int64 start, int n, float db)
{
    jassert (start == cellStart + filled && filled + n <= cell);
    juce::ignoreUnused (start);
    cellDb = juce::jmax (cellDb, db);
    filled += n;
    if (filled == cell)
        flush();
}

void ReductionMeter::flush()
{
    if (filled == 0)
        return;

    peak = juce::jmax (peak, cellDb);
    weightedSum += (double) cellDb * filled;
    plot.addReduction (cellDb, cellStart, filled);
    if (listener != nullptr)
        listener (cellStart, filled, cellDb);
    position += filled;
    cellStart += filled;
    filled = 0;
    cellDb = 0.0f;
}
