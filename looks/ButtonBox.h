#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cmath>

/** A colour's red, green and blue with an alpha given on the 0 to 255 scale,
    rounded to the nearest integer and capped at 255. */
inline juce::Colour withAlphaByte (juce::uint32 rgb, float alpha)
{
    const auto byte = juce::jlimit (0L, 255L, std::lround (alpha));
    return juce::Colour (rgb).withAlpha ((juce::uint8) byte);
}

/** The dark rounded box shared by the top bar's text buttons and the dialog
    buttons: brighter under the mouse, brighter still while pressed, every
    colour at the given opacity (0 to 1). */
inline void drawButtonBox (juce::Graphics& g, juce::Rectangle<float> localBounds, bool highlighted, bool down,
                           float opacity)
{
    const auto box = localBounds.reduced (0.5f);
    const auto base = juce::Colour (0xff181e24);
    const auto fill = down ? base.brighter (0.18f) : highlighted ? base.brighter (0.12f) : base;

    g.setColour (withAlphaByte (fill.getARGB(), 255.0f * opacity));
    g.fillRoundedRectangle (box, 5.0f);

    g.setColour (withAlphaByte (0xff384452, 255.0f * opacity));
    g.drawRoundedRectangle (box, 5.0f, 1.0f);
}
