#pragma once

#include "tools/render/BandEnergyMeter.h"
#include "tools/render/ReductionMeter.h"
#include "tools/render/ReductionPlot.h"

/** What a render measures for its summary and plot, beside the audio. */
struct RenderMeters
{
    RenderMeters (double rate, int numChannels, DeEsser::Bands bands, juce::int64 length,
                  ZeriZaRirodAudioProcessor& meterInstance)
        : before (rate, numChannels, bands.low, bands.high),
          after (rate, numChannels, bands.low, bands.high),
          plot (length, rate),
          reduction (meterInstance, numChannels, juce::jmax (1, juce::roundToInt (rate / 1000.0)))
    {
    }

    BandEnergyMeter before, after;
    ReductionPlot plot;
    ReductionMeter reduction;
};
