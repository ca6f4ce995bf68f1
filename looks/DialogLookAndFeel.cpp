/*
 * Paints the top bar's dialogs in a dark style and lays out their buttons while painting.
 * drawAlertBox first calls placeButtons, which finds the alert's text buttons among its children
 * and sets bounds for at most two of them. It then fills the body with a vertical gradient,
 * outlines it in a light colour and draws the message layout centred across the text area. Button
 * boxes come from drawButtonBox, so dialog buttons match the top bar's text buttons. The
 * constructor's colour table covers the parts the framework draws itself.
 */
#include "looks/DialogLookAndFeel.h"

#include "looks/ButtonBox.h"
#include "looks/PixelRounding.h"
#include "looks/VellFont.h"

#include <vector>

namespace
{
/** The alert window's own buttons in the order they were added: its layout
    brings them to the front one after the other in that order. */
std::vector<juce::Component*> buttonsOf (juce::AlertWindow& alert)
{
    // Child order is the order of addition. The size cap therefore keeps only the first
    // getNumButtons() text buttons that are found.
    std::vector<juce::Component*> buttons;
    for (auto* child : alert.getChildren())
        if (dynamic_cast<juce::TextButton*> (child) != nullptr && (int) buttons.size() < alert.getNumButtons())
            buttons.push_back (child);
    return buttons;
}

void placeButtons (juce::AlertWindow& alert)
{
    const auto w = (float) alert.getWidth();
    const auto h = (float) alert.getHeight();
    const auto buttons = buttonsOf (alert);

    // Two buttons, each 30% of the width, sit either side of a 3% gap at the centre. With w = 400
    // each is 120 wide, the first at x = 200 − 120 − 6 = 74 and the second at x = 206. Both start
    // at 72% of the height and are 18% tall. Any third button keeps the bounds the alert gave it.
    if (buttons.size() >= 2)
    {
        buttons[0]->setBounds (
            roundedToPixels ({ 0.5f * w - 0.3f * w - 0.5f * 0.03f * w, 0.72f * h, 0.3f * w, 0.18f * h }));
        buttons[1]->setBounds (roundedToPixels ({ 0.5f * w + 0.5f * 0.03f * w, 0.72f * h, 0.3f * w, 0.18f * h }));
    }
    else if (buttons.size() == 1)
    {
        // A single button is 34% of the width and centred. With w = 400 it is 136 wide at x = 132.
        buttons[0]->setBounds (roundedToPixels ({ (w - 0.34f * w) * 0.5f, 0.72f * h, 0.34f * w, 0.18f * h }));
    }

    for (size_t i = 0; i < juce::jmin ((size_t) 2, buttons.size()); ++i)
        buttons[i]->setColour (juce::TextButton::buttonColourId, juce::Colour (0xff27374d));
}
} // namespace

DialogLookAndFeel::DialogLookAndFeel()
{
    setColour (juce::AlertWindow::backgroundColourId, juce::Colour (0xff12161b));
    setColour (juce::AlertWindow::textColourId, juce::Colour (0xdcd2e1eb));
    setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xff161c22));
    setColour (juce::TextEditor::textColourId, juce::Colour (0xffeff5ff));
    setColour (juce::TextEditor::highlightedTextColourId, juce::Colour (0xffffffff));
    setColour (juce::TextEditor::outlineColourId, juce::Colour (0xff384452));
    setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (0xff4eff24));
    setColour (juce::TextButton::buttonColourId, juce::Colour (0xff1c232b));
    setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xff26303a));
    setColour (juce::TextButton::textColourOffId, juce::Colour (0xffeff5ff));
    setColour (juce::TextButton::textColourOnId, juce::Colour (0xffeff5ff));
}

void DialogLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button,
                                              const juce::Colour& /*backgroundColour*/, bool highlighted, bool down)
{
    // The colour the framework passes in is not used. The box comes from drawButtonBox at full
    // opacity and brightens only for highlight and press.
    drawButtonBox (g, button.getLocalBounds().toFloat(), highlighted, down, 1.0f);
}

juce::Font DialogLookAndFeel::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    // The font height is 90% of the button height, capped at 16. A 30 px button gets 16, and a 15
    // px button gets 13.5.
    return vellFont (juce::jmin (0.9f * (float) buttonHeight, 16.0f), "Bold");
}

void DialogLookAndFeel::drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert, const juce::Rectangle<int>& textArea,
                                      juce::TextLayout& textLayout)
{
    // Buttons are laid out on every paint, so a change in the alert's size reaches them on its
    // next repaint.
    placeButtons (alert);

    const auto w = (float) alert.getWidth();
    const auto h = (float) alert.getHeight();
    const juce::Rectangle<float> body (0.0f, 0.0f, w, h);

    g.setGradientFill ({ juce::Colour (0xff131415), 0.0f, 0.0f, juce::Colour (0xff0e0f10), 0.0f, h, false });
    g.fillRoundedRectangle (body, 5.0f);
    g.setColour (juce::Colour (0xffd2e1eb));
    g.drawRoundedRectangle (body, 5.0f, 1.0f);

    const auto area = textArea.toFloat();
    const auto layoutWidth = textLayout.getWidth();
    // The text layout keeps its own width, centred across the text area, and starts 10% of the
    // area's height down. With an area 300 wide and a layout 200 wide, the layout starts 50 px in.
    textLayout.draw (g, { area.getX() + (area.getWidth() - layoutWidth) * 0.5f, area.getY() + 0.1f * area.getHeight(),
                          layoutWidth, textLayout.getHeight() });
}

juce::Font DialogLookAndFeel::getAlertWindowTitleFont() { return vellFont (20.0f, "Bold"); }

juce::Font DialogLookAndFeel::getAlertWindowMessageFont() { return vellFont (16.0f, "Medium"); }
