/*
 * Draws every button configuration into one image, with one column per state. Each cell gets a new
 * IconButton, which the row's lambda sets up; the state is then forced, and the button is painted
 * with the origin moved to centre it in the cell. The height is summed from the rows before
 * drawing, and the width from the label column and the number of states.
 */
#include "ButtonSheet.h"

#include "looks/IconButton.h"
#include "looks/VellFont.h"
#include "topbar/MenuBar.h"

#include <functional>
#include <iterator>

namespace
{
struct Row
{
    const char* label;
    int width, height;
    std::function<void (IconButton&)> setUp;
};

struct State
{
    const char* label;
    juce::Button::ButtonState state;
    bool enabled;
};

constexpr int labelWidth = 200, columnWidth = 260, headerHeight = 40, margin = 16;
const juce::Colour barBackground (0xff0a0b0c), labelColour (0xffacafb5);

// The text buttons at about their size in the bar; the icon buttons at twice
// their size in an 837 x 59 bar, with the icon sizes that bar gives them
// (the bar's icon box is 0.8 of its height; arrows fill 0.56 of it, the gear 0.5).
constexpr float iconBox = 2 * 0.8f * 59;
const Row rows[] = {
    { "text \"Presets  \xe2\x96\xbe\"", 235, 37,
      [] (IconButton& b) { b.setButtonText (juce::CharPointer_UTF8 ("Presets  \xe2\x96\xbe")); } },
    { "text \"Save\"", 120, 37, [] (IconButton& b) { b.setButtonText ("Save"); } },
    { "undo", 74, 74,
      [] (IconButton& b)
      {
          b.setBuiltInIcon (IconButton::undo);
          b.setHoverHighlight (false);
          b.setIconSize (0.56f * iconBox, 0.56f * iconBox);
      } },
    { "redo", 74, 74,
      [] (IconButton& b)
      {
          b.setBuiltInIcon (IconButton::redo);
          b.setHoverHighlight (false);
          b.setIconSize (0.56f * iconBox, 0.56f * iconBox);
      } },
    { "built-in gear", 94, 94,
      [] (IconButton& b)
      {
          b.setBuiltInIcon (IconButton::gear);
          b.setIconSize (0.5f * iconBox, 0.5f * iconBox);
      } },
    { "gear drawable (SVG)", 94, 94,
      [] (IconButton& b)
      {
          // If the SVG does not parse, the button keeps no icon but is still given its icon size.
          if (const auto xml = juce::parseXML (MenuBar::gearSvg))
              b.setIcon (juce::Drawable::createFromSVG (*xml));
          b.setIconSize (0.5f * iconBox, 0.5f * iconBox);
      } },
    { "no icon", 74, 74, [] (IconButton&) {} },
};

// "disabled" draws the normal state with the button disabled, since Button has no disabled state
// of its own.
const State states[] = { { "normal", juce::Button::buttonNormal, true },
                         { "hovered", juce::Button::buttonOver, true },
                         { "pressed", juce::Button::buttonDown, true },
                         { "disabled", juce::Button::buttonNormal, false } };
} // namespace

juce::Image renderButtonSheet()
{
    // With the rows above, this gives 56 + (69 + 69 + 106 + 106 + 126 + 126 + 106) = 764 px, and
    // the width comes to 200 + 4 × 260 = 1240 px.
    int height = headerHeight + margin;
    for (const auto& row : rows)
        height += row.height + 2 * margin;

    const auto width = labelWidth + (int) std::size (states) * columnWidth;
    // The image starts out cleared, and the next fill paints the whole sheet in the bar's colour.
    juce::Image sheet (juce::Image::ARGB, width, height, true);
    juce::Graphics g (sheet);
    g.fillAll (barBackground);
    g.setFont (vellFont (15.0f, "Medium"));
    g.setColour (labelColour);

    for (size_t column = 0; column < std::size (states); ++column)
        g.drawText (states[column].label, labelWidth + (int) column * columnWidth, 0, columnWidth, headerHeight,
                    juce::Justification::centred);

    auto y = headerHeight + margin;
    for (const auto& row : rows)
    {
        const auto rowHeight = row.height + 2 * margin;
        // The colour is set again on each row because painting a button may change it.
        g.setColour (labelColour);
        g.drawText (juce::CharPointer_UTF8 (row.label), margin, y, labelWidth - margin, rowHeight,
                    juce::Justification::centredLeft);

        for (size_t column = 0; column < std::size (states); ++column)
        {
            // A new button per cell keeps one cell's state from carrying into the next.
            IconButton button (row.label);
            row.setUp (button);
            button.setSize (row.width, row.height);
            button.setEnabled (states[column].enabled);
            button.setState (states[column].state);

            const auto cell = juce::Rectangle<int> (labelWidth + (int) column * columnWidth, y, columnWidth, rowHeight);
            // Restores the origin after each cell, so the next cell is placed from the sheet's
            // corner.
            const juce::Graphics::ScopedSaveState saved (g);
            // For example, the undo button in the first column has its cell's centre at x = 330,
            // so it is drawn from x = 330 − 37 = 293.
            g.setOrigin (cell.getCentre() - juce::Point<int> (row.width / 2, row.height / 2));
            button.paintEntireComponent (g, true);
        }
        y += rowHeight;
    }
    return sheet;
}
