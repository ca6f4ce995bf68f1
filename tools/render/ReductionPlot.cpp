/*
 * Builds a picture of one render. addInput and addOutput fold audio blocks into a minimum and a
 * maximum per pixel column, and addReduction keeps the largest dB per column. Samples map to
 * columns in proportion to the total length given at construction, so blocks of any size fill the
 * same grid. draw() reads only these accumulated columns and lays out a waveform panel above a
 * gain-reduction panel, with one shared time axis.
 */
#include "tools/render/ReductionPlot.h"

#include <cmath>

namespace
{
// Plot area inside the picture; everything else is axes, labels and title.
constexpr int left = 78, right = 24, top = 44, gap = 26, bottom = 56;
constexpr int waveHeight = 290;
constexpr int columns = ReductionPlot::width - left - right;

const juce::Colour background{ 0xffffffff }, frame{ 0xff9aa0a8 }, grid{ 0xffe6e8eb }, text{ 0xff24272b };
const juce::Colour inputColour{ 0xffb9bec6 }, outputColour{ 0xff1f6fb4 }, reductionColour{ 0xffd9480f };

/** A step of 1, 2 or 5 times a power of ten giving at most maxTicks ticks. */
double niceStep (double span, int maxTicks)
{
    // Example for a span of 7.3 s and 12 ticks: raw is 0.608 and magnitude is 0.1. The first of 1,
    // 2, 5 and 10 times 0.1 that reaches raw is 1.0, so ticks fall every second. The 0.999 factor
    // lets a raw step already at 2 or 5, up to rounding, keep that value.
    const auto raw = span / maxTicks;
    const auto magnitude = std::pow (10.0, std::floor (std::log10 (raw)));
    for (auto m : { 1.0, 2.0, 5.0, 10.0 })
        if (m * magnitude >= raw * 0.999)
            return m * magnitude;
    return 10.0 * magnitude;
}

juce::String tickLabel (double value, double step)
{
    // Decimals follow the step: 0.1 gives one decimal, because the 1e-9 stops log rounding from
    // making it two; 0.05 gives two; never more than three.
    const int decimals = step >= 1.0 ? 0 : juce::jmin (3, (int) std::ceil (-std::log10 (step) - 1e-9));
    // Values within a millionth of a step of zero print as 0, so drift left by summing steps shows
    // no stray minus sign.
    return juce::String (std::abs (value) < step * 1e-6 ? 0.0 : value, decimals);
}

void drawVerticalLabel (juce::Graphics& g, const juce::String& label, juce::Rectangle<int> area)
{
    juce::Graphics::ScopedSaveState state (g);
    const auto c = area.getCentre().toFloat();
    // Rotates a quarter turn anticlockwise about the area's centre. The text box has width and
    // height swapped, so the label reads bottom to top inside the given area.
    g.addTransform (juce::AffineTransform::rotation (-juce::MathConstants<float>::halfPi, c.x, c.y));
    g.drawText (label, juce::Rectangle<float> ((float) area.getHeight(), (float) area.getWidth()).withCentre (c),
                juce::Justification::centred);
}
} // namespace

// The total is at least 1, so columnOf never divides by zero; every column starts at 0 dB of
// reduction.
ReductionPlot::ReductionPlot (juce::int64 total, double rate)
    : totalSamples (juce::jmax<juce::int64> (1, total))
    , sampleRate (rate)
    , input ((size_t) columns)
    , output ((size_t) columns)
    , reduction ((size_t) columns, 0.0f)
{
}

int ReductionPlot::columnOf (juce::int64 sample) const
{
    // Sample s goes to column s * columns / total, clamped to the grid. With 4 columns over 10
    // samples, samples 0 to 2 land in column 0, samples 3 and 4 in column 1, and sample 5 in
    // column 2.
    return (int) juce::jlimit<juce::int64> (0, columns - 1, sample * columns / totalSamples);
}

void ReductionPlot::add (std::vector<Column>& target, const juce::AudioBuffer<float>& audio, int numSamples,
                         juce::int64 startSample)
{
    // Column by column, each over the samples it covers (s with s * columns / total == c).
    const auto firstOf = [this] (juce::int64 c) { return (c * totalSamples + columns - 1) / columns; };
    const auto end = startSample + numSamples;

    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
    {
        const auto* x = audio.getReadPointer (ch);
        for (auto from = startSample; from < end;)
        {
            const int c = columnOf (from);
            // The last column takes the rest of the block, so it also covers samples that the
            // clamp sends there.
            const auto to = c == columns - 1 ? end : juce::jmin (end, firstOf (c + 1));
            const auto range = juce::FloatVectorOperations::findMinAndMax (x + (from - startSample), (int) (to - from));
            auto& column = target[(size_t) c];
            column.min = juce::jmin (column.min, range.getStart());
            column.max = juce::jmax (column.max, range.getEnd());
            from = juce::jmax (to, from + 1);
        }
    }
}

void ReductionPlot::addInput (const juce::AudioBuffer<float>& audio, int numSamples, juce::int64 startSample)
{
    add (input, audio, numSamples, startSample);
}

void ReductionPlot::addOutput (const juce::AudioBuffer<float>& audio, int numSamples, juce::int64 startSample)
{
    add (output, audio, numSamples, startSample);
}

void ReductionPlot::addReduction (float db, juce::int64 startSample, int numSamples)
{
    // Raises every column that the piece touches, from its first sample to its last; a cell that
    // straddles a column edge raises both columns.
    for (int c = columnOf (startSample); c <= columnOf (startSample + numSamples - 1); ++c)
        reduction[(size_t) c] = juce::jmax (reduction[(size_t) c], db);
}

juce::Image ReductionPlot::draw (const juce::String& title, float fullScaleDb) const
{
    juce::Image image (juce::Image::RGB, width, height, true);
    juce::Graphics g (image);
    g.fillAll (background);
    g.setFont (juce::Font (15.0f));

    const juce::Rectangle<int> wave (left, top, columns, waveHeight);
    const juce::Rectangle<int> gr (left, wave.getBottom() + gap, columns, height - bottom - wave.getBottom() - gap);

    g.setColour (text);
    g.setFont (juce::Font (17.0f, juce::Font::bold));
    g.drawText (title, juce::Rectangle<int> (left, 8, columns, 26), juce::Justification::centredLeft);
    g.setFont (juce::Font (15.0f));

    // Time axis, shared by both panels.
    const double seconds = (double) totalSamples / sampleRate;
    const double timeStep = niceStep (seconds, 12);
    // The 1e-9 slack still draws a tick that lands exactly on the end after floating-point sums.
    for (double t = 0; t <= seconds + 1e-9; t += timeStep)
    {
        const auto x = (float) left + (float) (t / seconds * columns);
        g.setColour (grid);
        g.drawVerticalLine ((int) x, (float) wave.getY(), (float) wave.getBottom());
        g.drawVerticalLine ((int) x, (float) gr.getY(), (float) gr.getBottom());
        g.setColour (text);
        g.drawText (tickLabel (t, timeStep), juce::Rectangle<float> (x - 40, (float) gr.getBottom() + 4, 80, 18),
                    juce::Justification::centred);
    }
    g.drawText ("Time (s)", juce::Rectangle<int> (left, height - 28, columns, 22), juce::Justification::centred);

    // Waveforms: the vertical scale follows the loudest input sample.
    float peak = 0.0f;
    for (const auto& c : input)
        peak = juce::jmax (peak, -c.min, c.max);
    const double ampStep = niceStep (juce::jmax (0.01f, peak), 3);
    // The scale top is the input peak plus 2 %, rounded up to a whole step, with 0.01 as the floor
    // for silence. A peak of 0.8 gives a step of 0.5 and a top of 1.0. Output is drawn on this
    // same scale.
    const double ampTop = ampStep * std::ceil (juce::jmax (0.01f, peak) * 1.02 / ampStep);
    const auto yOfAmp = [&] (double a)
    { return (float) wave.getCentreY() - (float) (a / ampTop) * (float) wave.getHeight() * 0.5f; };

    for (double a = -ampTop; a <= ampTop + 1e-9; a += ampStep)
    {
        g.setColour (grid);
        g.drawHorizontalLine ((int) yOfAmp (a), (float) wave.getX(), (float) wave.getRight());
        g.setColour (text);
        g.drawText (tickLabel (a, ampStep), juce::Rectangle<float> ((float) left - 50, yOfAmp (a) - 9, 44, 18),
                    juce::Justification::centredRight);
    }

    const auto drawWave = [&] (const std::vector<Column>& cols, juce::Colour colour)
    {
        g.setColour (colour);
        for (int i = 0; i < columns; ++i)
        {
            // The maximum maps to the upper y; bars are at least one pixel tall, so a flat column
            // still shows.
            const auto y1 = yOfAmp (cols[(size_t) i].max), y2 = yOfAmp (cols[(size_t) i].min);
            g.fillRect (juce::Rectangle<float> ((float) (left + i), y1, 1.0f, juce::jmax (1.0f, y2 - y1)));
        }
    };
    drawWave (input, inputColour);
    // Output is painted over input, so the input colour shows only where the input reaches beyond
    // the output.
    drawWave (output, outputColour);

    g.setColour (text);
    drawVerticalLabel (g, "Amplitude", { 4, wave.getY(), 22, wave.getHeight() });

    // Legend, top right of the waveform panel.
    const auto legend = [&] (int x, juce::Colour colour, const juce::String& label)
    {
        g.setColour (colour);
        g.fillRect (x, wave.getY() + 8, 14, 14);
        g.setColour (text);
        g.drawText (label, x + 20, wave.getY() + 6, 60, 18, juce::Justification::centredLeft);
    };
    legend (wave.getRight() - 170, inputColour, "input");
    legend (wave.getRight() - 90, outputColour, "output");

    // Gain reduction, 0 dB at the top, growing downwards to the Range setting.
    const double depth = juce::jmax (1.0f, fullScaleDb);
    const double dbStep = niceStep (depth, 4);
    const auto yOfDb = [&] (double d) { return (float) gr.getY() + (float) (d / depth) * (float) gr.getHeight(); };

    for (double d = 0; d <= depth + 1e-9; d += dbStep)
    {
        g.setColour (grid);
        g.drawHorizontalLine ((int) yOfDb (d), (float) gr.getX(), (float) gr.getRight());
        g.setColour (text);
        // Reduction is labelled as negative gain: a line d dB down prints as -d.
        g.drawText (tickLabel (-d, dbStep), juce::Rectangle<float> ((float) left - 50, yOfDb (d) - 9, 44, 18),
                    juce::Justification::centredRight);
    }

    // The path starts at the panel's top left, runs through each column's reduction (clipped to
    // the depth) at pixel centres, and returns along the top. The filled area therefore hangs down
    // from 0 dB.
    juce::Path area;
    area.startNewSubPath ((float) left, (float) gr.getY());
    for (int i = 0; i < columns; ++i)
        area.lineTo ((float) (left + i) + 0.5f, yOfDb (juce::jmin ((double) reduction[(size_t) i], depth)));
    area.lineTo ((float) gr.getRight(), (float) gr.getY());
    area.closeSubPath();
    g.setColour (reductionColour.withAlpha (0.35f));
    g.fillPath (area);
    g.setColour (reductionColour);
    g.strokePath (area, juce::PathStrokeType (1.2f));

    g.setColour (text);
    drawVerticalLabel (g, "Reduction (dB)", { 4, gr.getY() - 10, 22, gr.getHeight() + 20 });

    g.setColour (frame);
    // The frames sit one pixel outside the panels, so they do not cover the first and last
    // columns.
    g.drawRect (wave.expanded (1));
    g.drawRect (gr.expanded (1));
    return image;
}
