/*
 * Paints the popup menus. It draws a gradient body with two frame lines, items with an optional
 * highlight band, a check box for the "Make Default" item, a sub-menu chevron and upper-case
 * section headers. Fonts and heights come from the public fields itemFontHeight,
 * sectionHeaderFontHeight and standardItemHeight, read when the menu measures or paints.
 * getIdealPopupMenuItemSize keeps the base class's width and replaces only the height. The helpers
 * clamp sizes at zero, so a very small menu or item never yields a negative-sized rectangle.
 */
#include "looks/MenuBarLookAndFeel.h"

#include "looks/VellFont.h"

#include <cmath>

namespace
{
// Clamps width and height at zero. A 1 px menu would otherwise give the body a width of −1.
juce::Rectangle<float> rectangle (float x, float y, float width, float height)
{
    return { x, y, juce::jmax (0.0f, width), juce::jmax (0.0f, height) };
}

void drawSeparator (juce::Graphics& g, juce::Rectangle<int> area)
{
    // The line is inset 8 px at each end and is 1 px tall at the vertical middle. An item 16 px
    // wide or narrower draws nothing.
    const auto x1 = area.getX() + 8;
    const auto x2 = area.getRight() - 8;
    if (x2 <= x1)
        return;

    g.setColour (juce::Colour (0xff2a333d));
    g.fillRect (x1, area.getY() + area.getHeight() / 2, x2 - x1, 1);
}

/** The "Make Default" switch's box at the start of the text area; returns how
    far the text moves right to clear it. */
int drawCheckBox (juce::Graphics& g, juce::Rectangle<int> area, juce::Rectangle<int> inner, bool ticked, int textWidth)
{
    // The box side is 52% of the inner height, at most 18. An inner height of 28 gives 14.56. The
    // box sits 16 px from the item's left edge, where the text would start, and is centred
    // vertically.
    const auto side = juce::jmin (0.52f * (float) inner.getHeight(), 18.0f);
    const auto box = juce::Rectangle<float> ((float) (area.getX() + 16),
                                             (float) (inner.getY() + inner.getHeight() / 2) - 0.5f * side, side, side);

    // A ticked box gets a brighter fill and outline.
    g.setColour (juce::Colour (ticked ? 0x34ffffffu : 0x14ffffffu));
    g.fillRoundedRectangle (box, 4.0f);
    g.setColour (juce::Colour (ticked ? 0xdcb4c2d4u : 0x84b4c2d4u));
    g.drawRoundedRectangle (box, 4.0f, 1.1f);

    if (ticked)
    {
        // Maps unit coordinates inside the box to pixels for the tick's three points.
        const auto at = [&] (float u, float v)
        { return juce::Point<float> (box.getX() + u * side, box.getY() + v * side); };
        juce::Path tick;
        tick.startNewSubPath (at (0.22f, 0.5f));
        tick.lineTo (at (0.43f, 0.78f));
        tick.lineTo (at (0.82f, 0.24f));
        g.setColour (juce::Colour (0xf0f5faff));
        g.strokePath (tick, { 1.8f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded });
    }

    // The shift is 90% of the item height, capped by the text width. A 30 px item moves its text
    // 27 px, past a box that ends about 30.6 px in.
    return juce::jmin (textWidth, (int) std::lround (0.9f * (float) area.getHeight()));
}

void drawSubMenuArrow (juce::Graphics& g, juce::Rectangle<int> inner, juce::Colour colour)
{
    // The chevron sits 14 px in from the inner right edge. It is 4.5 px wide and 8 px tall, with
    // its point on the right.
    const auto x0 = (float) (inner.getRight() - 14);
    const auto cy = (float) (inner.getY() + inner.getHeight() / 2);

    juce::Path arrow;
    arrow.startNewSubPath (x0 - 3.0f, cy - 4.0f);
    arrow.lineTo (x0 + 1.5f, cy);
    arrow.lineTo (x0 - 3.0f, cy + 4.0f);
    g.setColour (colour);
    g.strokePath (arrow, { 1.4f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt });
}
} // namespace

void MenuBarLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    const auto w = (float) width;
    const auto h = (float) height;
    // The body is inset 1 px. A second, fainter line sits 3 px in.
    const auto body = rectangle (1.0f, 1.0f, w - 2.0f, h - 2.0f);

    g.setGradientFill ({ juce::Colour (0xff101112), 0.0f, 0.0f, juce::Colour (0xff0f1011), 0.0f, h, false });
    g.fillRoundedRectangle (body, 0.0f);

    g.setColour (juce::Colour (0xff384452));
    g.drawRoundedRectangle (body, 0.0f, 1.0f);

    g.setColour (juce::Colour (0xb44e4f51));
    g.drawRoundedRectangle (rectangle (3.0f, 3.0f, w - 6.0f, h - 6.0f), 0.0f, 1.0f);
}

void MenuBarLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                            bool /*isActive*/, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                            const juce::String& text, const juce::String& /*shortcutKeyText*/,
                                            const juce::Drawable* /*icon*/, const juce::Colour* /*textColour*/)
{
    if (isSeparator)
    {
        drawSeparator (g, area);
        return;
    }

    // The item's band is inset 4 px left and right and 1 px top and bottom, and is never negative.
    const juce::Rectangle<int> inner (area.getX() + 4, area.getY() + 1, juce::jmax (0, area.getWidth() - 8),
                                      juce::jmax (0, area.getHeight() - 2));

    auto textColour = juce::Colour (0xf0e6eef2);
    if (isHighlighted)
    {
        g.setColour (juce::Colour (0x28ffffff));
        g.fillRect (inner);
        textColour = juce::Colours::white;
    }

    // The text starts 16 px in and is 32 px narrower than the item. A 200 px item gives 168. Items
    // narrower than 33 px get zero width.
    juce::Rectangle<int> textArea (area.getX() + 16, inner.getY(), area.getWidth() - 8 >= 25 ? area.getWidth() - 32 : 0,
                                   inner.getHeight());

    // After a check mark the sub-menu arrow takes the check mark's colour.
    auto arrowColour = textColour;
    // The label is matched ignoring case, so any item with this text gets the check box.
    if (text.equalsIgnoreCase ("Make Default"))
    {
        const auto shift = drawCheckBox (g, area, inner, isTicked, textArea.getWidth());
        textArea = textArea.withTrimmedLeft (shift);
        if (isTicked)
            arrowColour = juce::Colour (0xf0f5faff);
    }

    g.setColour (textColour);
    // Apart from the check box, bold text is the only mark of a ticked item.
    g.setFont (vellFont (itemFontHeight, isTicked ? "Bold" : "Medium"));
    g.drawText (text, textArea, juce::Justification::centredLeft, true);

    if (hasSubMenu)
        drawSubMenuArrow (g, inner, arrowColour);
}

void MenuBarLookAndFeel::drawPopupMenuSectionHeader (juce::Graphics& g, const juce::Rectangle<int>& area,
                                                     const juce::String& sectionName)
{
    g.setColour (juce::Colours::white);
    g.setFont (vellFont (sectionHeaderFontHeight, "Bold"));
    // Headers are upper-cased, inset 10 px on each side and left-aligned.
    g.drawText (sectionName.toUpperCase(),
                juce::Rectangle<int> (area.getX() + 10, area.getY(), juce::jmax (0, area.getWidth() - 20),
                                      juce::jmax (0, area.getHeight())),
                juce::Justification::centredLeft, true);
}

juce::Font MenuBarLookAndFeel::getPopupMenuFont() { return vellFont (itemFontHeight, "Medium"); }

void MenuBarLookAndFeel::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator,
                                                    int standardMenuItemHeight, int& idealWidth, int& idealHeight)
{
    // The base call is made only for the width. The height is then fixed at 6 for a separator and
    // standardItemHeight otherwise, whatever standardMenuItemHeight was passed in.
    juce::LookAndFeel_V4::getIdealPopupMenuItemSize (text, isSeparator, standardMenuItemHeight, idealWidth,
                                                     idealHeight);
    idealHeight = isSeparator ? 6 : standardItemHeight;
}
