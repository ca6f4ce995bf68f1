/*
 * Feeds each buffer to the integrated-loudness meter and, when requested at construction, to a
 * true-peak meter, then converts the linear peak to dBTP.
 */
#include "tools/render/LoudnessMeter.h"

#include <cmath>
#include <limits>

LoudnessMeter::LoudnessMeter (double rate, int numChannels, bool truePeakWanted, bool dualMono)
    : integrated (rate, numChannels, dualMono)
{
    if (truePeakWanted)
        peak = std::make_unique<TruePeakMeter> (rate, numChannels);
}

void LoudnessMeter::add (const juce::AudioBuffer<float>& audio, int n)
{
    if (n <= 0)
        return;

    integrated.add (audio.getArrayOfReadPointers(), n);
    if (peak != nullptr)
        peak->add (audio.getArrayOfReadPointers(), n);
}

double LoudnessMeter::truePeakDbtp() const
{
    const double p = peak != nullptr ? peak->peak() : 0.0;
    // A zero peak, or no peak meter, gives minus infinity instead of log10 of zero.
    return p > 0 ? 20.0 * std::log10 (p) : -std::numeric_limits<double>::infinity();
}
