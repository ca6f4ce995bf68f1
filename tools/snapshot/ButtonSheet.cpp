#include "ButtonSheet.h"

#include "looks/IconButton.h"
#include "looks/VellFont.h"

#include <functional>
#include <iterator>

namespace
{
// A 24 x 24 gear outline around a round hole, as the Settings button's icon is drawn.
const char* const gearSvg =
    R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="#D1D1D1">)"
    R"(<path fill-rule="evenodd" d="M19.83 9.58 L22.45 10.21 L22.45 13.79 L19.83 14.42 L19.25 15.83 L20.66 18.12 )"
    R"(L18.12 20.66 L15.83 19.25 L14.42 19.83 L13.79 22.45 L10.21 22.45 L9.58 19.83 L8.17 19.25 L5.88 20.66 )"
    R"(L3.34 18.12 L4.75 15.83 L4.17 14.42 L1.55 13.79 L1.55 10.21 L4.17 9.58 L4.75 8.17 L3.34 5.88 L5.88 3.34 )"
    R"(L8.17 4.75 L9.58 4.17 L10.21 1.55 L13.79 1.55 L14.42 4.17 L15.83 4.75 L18.12 3.34 L20.66 5.88 L19.25 8.17 Z )"
    R"(M15.6 12 A3.6 3.6 0 1 0 8.4 12 A3.6 3.6 0 1 0 15.6 12 Z"/></svg>)";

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
// their size in an 837 x 59 bar, with the icon sizes that bar gives them.
const Row rows[] = {
    { "text \"Presets  \xe2\x96\xbe\"", 235, 37,
      [] (IconButton& b) { b.setButtonText (juce::CharPointer_UTF8 ("Presets  \xe2\x96\xbe")); } },
    { "text \"Save\"", 120, 37, [] (IconButton& b) { b.setButtonText ("Save"); } },
    { "undo", 74, 74,
      [] (IconButton& b)
      {
          b.setBuiltInIcon (IconButton::undo);
          b.setHoverHighlight (false);
          b.setIconSize (50.176f, 50.176f);
      } },
    { "redo", 74, 74,
      [] (IconButton& b)
      {
          b.setBuiltInIcon (IconButton::redo);
          b.setHoverHighlight (false);
          b.setIconSize (50.176f, 50.176f);
      } },
    { "built-in gear", 94, 94,
      [] (IconButton& b)
      {
          b.setBuiltInIcon (IconButton::gear);
          b.setIconSize (47.2f, 47.2f);
      } },
    { "gear drawable (SVG)", 94, 94,
      [] (IconButton& b)
      {
          if (const auto xml = juce::parseXML (gearSvg))
              b.setIcon (juce::Drawable::createFromSVG (*xml));
          b.setIconSize (47.2f, 47.2f);
      } },
    { "no icon", 74, 74, [] (IconButton&) {} },
};

const State states[] = { { "normal", juce::Button::buttonNormal, true },
                         { "hovered", juce::Button::buttonOver, true },
                         { "pressed", juce::Button::buttonDown, true },
                         { "disabled", juce::Button::buttonNormal, false } };
} // namespace

juce::Image renderButtonSheet()
{
    int height = headerHeight + margin;
    for (const auto& row : rows)
        height += row.height + 2 * margin;

    const auto width = labelWidth + (int) std::size (states) * columnWidth;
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
        g.setColour (labelColour);
        g.drawText (juce::CharPointer_UTF8 (row.label), margin, y, labelWidth - margin, rowHeight,
                    juce::Justification::centredLeft);

        for (size_t column = 0; column < std::size (states); ++column)
        {
            IconButton button (row.label);
            row.setUp (button);
            button.setSize (row.width, row.height);
            button.setEnabled (states[column].enabled);
            button.setState (states[column].state);

            const auto cell = juce::Rectangle<int> (labelWidth + (int) column * columnWidth, y, columnWidth, rowHeight);
            const juce::Graphics::ScopedSaveState saved (g);
            g.setOrigin (cell.getCentre() - juce::Point<int> (row.width / 2, row.height / 2));
            button.paintEntireComponent (g, true);
        }
        y += rowHeight;
    }
    return sheet;
}
