/*
 * Groups the meters a render feeds. The reduction meter uses one-millisecond cells (48 samples at
 * 48 kHz, never fewer than one) and writes into the plot, which is declared before it so it exists
 * first.
 */
#pragma once

#include "tools/render/BandEnergyMeter.h"
#include "tools/render/ReductionMeter.h"
#include "tools/render/ReductionPlot.h"

#include "plugin/DeEsser.h"

/** What a render measures for its summary and plot, beside the audio. */
struct RenderMeters
{
    RenderMeters (double rate, int numChannels, DeEsser::Bands edges, juce::int64 length,
                  ReductionMeter::CellListener cells = nullptr)
        : bands (rate, numChannels, edges.low, edges.high),
          plot (length, rate),
          reduction (juce::jmax (1, juce::roundToInt (rate / 1000.0)), plot, std::move (cells))
    {
    }

    BandEnergyMeter bands;
    ReductionPlot plot;
    ReductionMeter reduction;
};
