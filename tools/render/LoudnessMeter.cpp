#include "tools/render/LoudnessMeter.h"

#include <ebur128.h>

#include <cmath>
#include <limits>

namespace
{
constexpr size_t block = 512, reach = 16, context = 64;
constexpr double tapSumBound = 2.5;

double toDb (double linear)
{
    return linear > 0 ? 20.0 * std::log10 (linear) : -std::numeric_limits<double>::infinity();
}
} // namespace

void LoudnessMeter::Deleter::operator() (ebur128_state* s) const
{
    if (s != nullptr)
        ebur128_destroy (&s);
}

LoudnessMeter::LoudnessMeter (double rate, int numChannels, bool truePeakWanted, bool dualMono)
    : integrated (rate, numChannels, dualMono), channels (juce::jlimit (1, 2, numChannels))
{
    if (truePeakWanted)
        peak.reset (ebur128_init ((unsigned) channels, (unsigned long) std::lround (rate), EBUR128_MODE_TRUE_PEAK));
}

LoudnessMeter::~LoudnessMeter() = default;

void LoudnessMeter::add (const juce::AudioBuffer<float>& audio, int n)
{
    if (n <= 0)
        return;

    integrated.add (audio.getArrayOfReadPointers(), n);
    if (peak == nullptr)
        return;

    interleaved.resize ((size_t) (n * channels));
    for (int ch = 0; ch < channels; ++ch)
    {
        const float* x = audio.getReadPointer (ch);
        for (int i = 0; i < n; ++i)
            interleaved[(size_t) (i * channels + ch)] = x[i];
    }

    pending.insert (pending.end(), interleaved.begin(), interleaved.end());
    measureTruePeak (false);
}

void LoudnessMeter::finish()
{
    if (peak != nullptr)
        measureTruePeak (true);
}

void LoudnessMeter::measureTruePeak (bool final)
{
    const size_t frames = pending.size() / (size_t) channels;
    const auto largest = [&] (size_t from, size_t to)
    {
        float m = 0;
        for (size_t i = from * (size_t) channels; i < to * (size_t) channels; ++i)
            m = std::max (m, std::abs (pending[i]));
        return (double) m;
    };

    // A block is decided once the frames after it are here (or at the end).
    while (next < frames && (final || next + block + context <= frames))
    {
        const size_t end = std::min (next + block, frames);
        samplePeak = std::max (samplePeak, largest (next, end));

        const double bound = largest (next >= reach ? next - reach : 0, std::min (end + reach, frames));
        if (bound * tapSumBound > truePeak)
        {
            const size_t from = next >= context ? next - context : 0, to = std::min (end + context, frames);
            // The lead-in only fills the oversampler's memory; its peak is not taken.
            ebur128_add_frames_float (peak.get(), pending.data() + from * (size_t) channels, next - from);
            ebur128_add_frames_float (peak.get(), pending.data() + next * (size_t) channels, to - next);
            for (int ch = 0; ch < channels; ++ch)
            {
                double p = 0;
                if (ebur128_prev_true_peak (peak.get(), (unsigned) ch, &p) == EBUR128_SUCCESS)
                    truePeak = std::max (truePeak, p);
            }
            truePeakMeasured += (juce::int64) (to - from);
        }
        next = end;
    }

    // Keep what the next blocks need before them.
    if (next > context)
    {
        const size_t drop = next - context;
        pending.erase (pending.begin(), pending.begin() + (std::ptrdiff_t) (drop * (size_t) channels));
        next -= drop;
    }
}

double LoudnessMeter::integratedLufs() const { return integrated.lufs(); }

double LoudnessMeter::truePeakDbtp() const { return toDb (std::max (truePeak, samplePeak)); }
