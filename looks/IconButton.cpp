/*
 * Paints the top bar's button in one of two modes, chosen at each paint by whether the button has
 * text. paintButton takes a reduced opacity when the button is disabled. It then hands off either
 * to paintText, which draws the shared dark box with bold light text, or to paintIcon. paintIcon
 * draws an optional round hover disc, then either the stored drawable or a built-in arrow or gear
 * built from paths. iconBox sizes the drawable and the built-in icons alike: it uses an explicit
 * size once setIconSize has been called, and otherwise a proportion of the button. Each setter
 * stores its value and asks for a repaint.
 */
#include "looks/IconButton.h"

#include "looks/ButtonBox.h"
#include "looks/VellFont.h"

#include <cmath>

namespace
{
// The colour of button text and of the built-in icons.
constexpr juce::uint32 lightInk = 0xffdce6f0;
} // namespace

// The framework's button starts with its name as its text; this one starts in
// icon mode, with text only once it is given some.
IconButton::IconButton (const juce::String& name) : juce::Button (name) { setButtonText ({}); }

void IconButton::setIcon (std::unique_ptr<juce::Drawable> newIcon)
{
    icon = std::move (newIcon);
    repaint();
}

void IconButton::setBuiltInIcon (IconKind kind)
{
    builtInIcon = kind;
    repaint();
}

void IconButton::setIconSize (float width, float height)
{
    hasExplicitIconSize = true;
    iconWidth = width;
    iconHeight = height;
    repaint();
}

void IconButton::setHoverHighlight (bool shouldHighlight)
{
    hoverHighlight = shouldHighlight;
    repaint();
}

void IconButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    // isEnabled() is false while any parent is disabled too.
    const auto opacity = isEnabled() ? 1.0f : 0.35f;

    // Setting empty text returns the button to icon mode at the next paint.
    if (getButtonText().isNotEmpty())
        paintText (g, highlighted, down, opacity);
    else
        paintIcon (g, highlighted, down, opacity);
}

void IconButton::paintText (juce::Graphics& g, bool highlighted, bool down, float opacity) const
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    drawButtonBox (g, getLocalBounds().toFloat(), highlighted, down, opacity);

    const auto label = getButtonText();
    // Half of the height less one, but never below 11. A height of 30 gives 14.5, and a height of
    // 20 gives 11.
    const auto font = vellFont (juce::jmax (0.5f * (h - 1.0f), 11.0f), "Bold");
    const auto textWidth = font.getStringWidthFloat (label);
    // The left edge that centres the text. With w = 101 and a text width of 40, lround(0.5 + 50 −
    // 20) = 31. The text area then runs 101 − 31 − 6 = 64 px, on a single line.
    const auto textX = (int) std::lround (0.5f + 0.5f * (w - 1.0f) - 0.5f * textWidth);

    g.setFont (font);
    g.setColour (withAlphaByte (lightInk, 255.0f * opacity));
    g.drawFittedText (label, textX, 0, getWidth() - textX - 6, getHeight(), juce::Justification::centredLeft, 1, 0.0f);
}

void IconButton::paintIcon (juce::Graphics& g, bool highlighted, bool down, float opacity) const
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    // Insets the button by 3% on each side. A 100 × 80 button gives a 94 × 75.2 area.
    const auto area = getLocalBounds().toFloat().reduced (0.03f * w, 0.03f * h);
    const auto side = juce::jmin (area.getWidth(), area.getHeight());

    // The disc is inset a further 8% and filled white at 40 or 60 out of 255. Its outline is 3% of
    // the height wide, at least 1 px. It appears only when the button is enabled and the highlight
    // is switched on.
    if ((highlighted || down) && hoverHighlight && isEnabled())
    {
        const auto disc = area.reduced (0.08f * area.getWidth(), 0.08f * area.getHeight());
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) (down ? 60 : 40)));
        g.fillEllipse (disc);
        g.setColour (juce::Colour (0xff8296af).withAlpha ((juce::uint8) (down ? 120 : 82)));
        g.drawEllipse (disc, juce::jmax (0.03f * h, 1.0f));
    }

    // By default the drawable's box is a square of 62% of the area's shorter side. A 94 × 75.2
    // area gives about 46.6.
    if (icon != nullptr)
    {
        // Scaled uniformly into its box; a drawable with no bounds stays as it is.
        const auto box = iconBox (area, 0.62f * side);
        const auto placement = juce::RectanglePlacement (juce::RectanglePlacement::centred);
        icon->draw (g, 1.0f, placement.getTransformToFit (icon->getDrawableBounds(), box));
        return;
    }

    // With no drawable and IconKind none, only the hover disc, if any, is drawn.
    switch (builtInIcon)
    {
        case undo:
        case redo:
            paintArrow (g, area, highlighted, down, opacity);
            break;
        case gear:
            paintGear (g, area, opacity);
            break;
        case none:
            break;
    }
}

void IconButton::paintArrow (juce::Graphics& g, juce::Rectangle<float> area, bool highlighted, bool down,
                             float opacity) const
{
    // The framed square takes 86% of the area's shorter side. Its corner radius is 18% of that
    // side and its frame 2.5%.
    const auto d = 0.86f * juce::jmin (area.getWidth(), area.getHeight());
    const auto square = juce::Rectangle<float> (d, d).withCentre (area.getCentre());
    const auto corner = 0.18f * d;
    const auto frame = 0.025f * d;
    // The alpha is 40 or 60 out of 255, scaled by the opacity. A disabled, unpressed button gets
    // 14.
    const auto frameAlpha = (down ? 60.0f : 40.0f) * opacity;

    g.setColour (withAlphaByte (0xffffffff, frameAlpha));
    // Unlike the hover disc, this square is drawn whatever setHoverHighlight says. Highlight only
    // adds the fill.
    if (highlighted)
        g.fillRoundedRectangle (square, corner);
    g.drawRoundedRectangle (square, corner, frame);

    // A second outline, inset by half a frame width, gives the frame a darker inner edge.
    g.setColour (withAlphaByte (0xff445260, (highlighted ? 0.78f : 0.54f) * opacity * 255.0f));
    g.drawRoundedRectangle (square.reduced (0.5f * frame), corner, frame);

    // A thin faint strip just under the top edge acts as a sheen.
    g.setColour (withAlphaByte (0xffffffff, 0.065f * opacity * 255.0f));
    g.fillRoundedRectangle ({ square.getX() + 0.13f * d, square.getY() + 0.045f * d, 0.74f * d, 0.018f * d },
                            0.009f * d);

    // The arrow is drawn in a square whose side is the shorter side of iconBox. By default that is
    // 57% of the framed square.
    const auto box = iconBox (square, 0.57f * d);
    const auto s = juce::jmin (box.getWidth(), box.getHeight());
    const auto arrowBox = juce::Rectangle<float> (s, s).withCentre (square.getCentre());

    // Drawn for undo; redo is its mirror image about the box's vertical centre line.
    const auto mirrored = builtInIcon == redo;
    // Maps unit coordinates inside arrowBox to pixels and flips u for redo. For example, u = 0.86
    // becomes 0.14.
    const auto at = [&] (float u, float v)
    { return juce::Point<float> (arrowBox.getX() + (mirrored ? 1.0f - u : u) * s, arrowBox.getY() + v * s); };

    // The shaft curves up and left from the lower right and ends near the head. The head is a
    // chevron whose tip is at (0.15, 0.35).
    juce::Path shaft;
    shaft.startNewSubPath (at (0.86f, 0.76f));
    shaft.cubicTo (at (0.88f, 0.54f), at (0.77f, 0.34f), at (0.55f, 0.30f));
    shaft.cubicTo (at (0.48f, 0.29f), at (0.42f, 0.30f), at (0.37f, 0.34f));

    juce::Path head;
    head.startNewSubPath (at (0.36f, 0.15f));
    head.lineTo (at (0.15f, 0.35f));
    head.lineTo (at (0.36f, 0.55f));

    const juce::PathStrokeType stroke (0.095f * s, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    // The shadow uses the same strokes moved down by 2.5% of the side, in black at 30%. It is
    // drawn first so the light arrow covers it.
    const auto shadow = juce::AffineTransform::translation (0.0f, 0.025f * s);

    g.setColour (withAlphaByte (0xff000000, 0.3f * opacity * 255.0f));
    g.strokePath (shaft, stroke, shadow);
    g.strokePath (head, stroke, shadow);

    g.setColour (withAlphaByte (lightInk, 255.0f * opacity));
    g.strokePath (shaft, stroke);
    g.strokePath (head, stroke);
}

void IconButton::paintGear (juce::Graphics& g, juce::Rectangle<float> area, float opacity) const
{
    // The ring's radius is 42% of the shorter side of iconBox, which by default is 64% of the
    // area's shorter side. The ring is drawn 1.6 px wide around a filled hub 0.92 r across.
    // Because iconBox centres on the area, c is also the box's centre.
    const auto box = iconBox (area, 0.64f * juce::jmin (area.getWidth(), area.getHeight()));
    const auto c = area.getCentre();
    const auto r = 0.42f * juce::jmin (box.getWidth(), box.getHeight());

    g.setColour (withAlphaByte (lightInk, 255.0f * opacity));
    g.drawEllipse (juce::Rectangle<float> (2.0f * r, 2.0f * r).withCentre (c), 1.6f);
    g.fillEllipse (juce::Rectangle<float> (0.92f * r, 0.92f * r).withCentre (c));

    // Eight teeth are drawn 45° apart, each from 0.76 r to 1.12 r. They cross the ring and stand
    // 0.12 r outside it.
    for (int tooth = 0; tooth < 8; ++tooth)
    {
        const auto angle = (float) tooth * juce::MathConstants<float>::pi / 4.0f;
        const juce::Point<float> direction (std::cos (angle), std::sin (angle));
        g.drawLine ({ c + direction * (0.76f * r), c + direction * (1.12f * r) }, 1.5f);
    }
}

juce::Rectangle<float> IconButton::iconBox (juce::Rectangle<float> space, float defaultSide) const
{
    // An explicit size is capped on each axis by the space. A 24 × 24 icon in a 20 × 30 space
    // becomes 20 × 24.
    const auto size = hasExplicitIconSize ? juce::Rectangle<float> (juce::jmin (space.getWidth(), iconWidth),
                                                                    juce::jmin (space.getHeight(), iconHeight))
                                          : juce::Rectangle<float> (defaultSide, defaultSide);
    return size.withCentre (space.getCentre());
}
