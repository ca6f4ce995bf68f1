/*
 * Builds and lays out the plug-in's face: knobs with title and editable value labels, the Power
 * and Monitor toggles, and the reduction meter, all tied to the processor's parameter tree through
 * attachments. knobs, titleLabels, valueLabels and knobParams are parallel by index, and every
 * loop relies on that. Text typed into a value label goes through the knob's own parsing and
 * clamping and lands as one undo step. A timer polls the power state to show or hide the value
 * labels and otherwise repaints only the meter. paint draws the plate, screws, panel outline, logo
 * and titles from the same FaceLayout that resized uses.
 */
#include "face/ZeriZaRirodGUI.h"

#include "face/FaceLayout.h"
#include "face/PowerState.h"
#include "face/ValueText.h"
#include "face/VellLogo.h"
#include "looks/PixelRounding.h"
#include "looks/VellFont.h"

namespace
{
const juce::Colour lightText{ 0xffecedef };
const juce::Colour accentBlue{ 0xff7bdcff };
const juce::Colour editingBackground{ 0xf0121418 };

void fillVertical (juce::Graphics& g, float x, float top, float bottom, juce::uint32 from, juce::uint32 to)
{
    g.setGradientFill ({ juce::Colour (from), x, top, juce::Colour (to), x, bottom, false });
}
} // namespace

ZeriZaRirodGUI::ZeriZaRirodGUI (ZeriZaRirodAudioProcessor& p) : processor (p)
{
    knobLook = std::make_unique<VellKnobLookAndFeel> (processor);
    meter = std::make_unique<VellReductionMeter> (processor);

    // If the SVG does not parse or build, logo stays null and paint draws a plain mark in its
    // place.
    if (auto xml = juce::XmlDocument::parse (vellLogoSvg))
        logo = juce::Drawable::createFromSVG (*xml);

    for (auto& knob : knobs)
    {
        configureSlider (knob);
        // Only the first knob gets the "hero" ID, which the look and feel uses to pick its larger
        // style.
        if (&knob == &knobs[0])
            knob.setComponentID ("hero");
    }

    for (size_t i = 0; i < titleLabels.size(); ++i)
    {
        auto& title = titleLabels[i];
        title.setText (params::info (knobParams[i]).name, juce::dontSendNotification);
        title.setJustificationType (juce::Justification::centred);
        title.setColour (juce::Label::textColourId, lightText);
        title.setInterceptsMouseClicks (false, false);
        addAndMakeVisible (title);
    }

    for (auto& value : valueLabels)
    {
        value.setJustificationType (juce::Justification::centred);
        value.setColour (juce::Label::textColourId, accentBlue);
        addAndMakeVisible (value);
    }

    powerToggle.setComponentID ("power");
    powerToggle.setLookAndFeel (knobLook.get());
    addAndMakeVisible (powerToggle);

    monitorToggle.setComponentID ("monitor");
    monitorToggle.setLookAndFeel (knobLook.get());
    addAndMakeVisible (monitorToggle);
    monitorToggle.setButtonText ("Monitor");

    addAndMakeVisible (*meter);

    // The attachments set each slider's range and value from its parameter, so they come before
    // the text functions and the first updateValueLabels call.
    for (size_t i = 0; i < knobs.size(); ++i)
        knobAttachments[i] = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (
            processor.parameters, params::id (knobParams[i]), knobs[i]);

    powerAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (
        processor.parameters, params::id (Param::power), powerToggle);
    monitorAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (
        processor.parameters, params::id (Param::monitor), monitorToggle);

    // The attachments install the host's texts; the face's own formats replace them.
    for (size_t i = 0; i < knobs.size(); ++i)
    {
        const auto unit = params::info (knobParams[i]).unit;
        knobs[i].textFromValueFunction = [unit] (double v) { return valueText::format (unit, v); };
        // Hertz knobs read text with the kilohertz rule; every other unit keeps only digits, '.'
        // and '-'.
        knobs[i].valueFromTextFunction = unit == Unit::hertz ? valueText::parseFrequency : valueText::parseDigits;
    }

    // Double-click resets and wheel steps also arrive as a drag start and end.
    for (auto& knob : knobs)
    {
        knob.onValueChange = [this] { updateValueLabels(); };
        // Each drag is wrapped in an undo transaction, so a whole gesture undoes as one step.
        knob.onDragStart = [this] { processor.beginUndoTransaction ("Edit Vell"); };
        knob.onDragEnd = [this] { processor.commitUndoTransactionIfNeeded(); };
    }

    for (auto& value : valueLabels)
        setupEditableValueLabel (value);

    // Fills the labels once now, since no value change has fired yet, and hides them if power
    // starts off.
    updateValueLabels();
    updateValueLabelVisibility();

    // 41 ms gives about 24 polls a second.
    startTimer (41);
}

ZeriZaRirodGUI::~ZeriZaRirodGUI()
{
    stopTimer();

    // The look-and-feel links are cleared, so no component still refers to knobLook when it is
    // destroyed.
    for (auto& knob : knobs)
        knob.setLookAndFeel (nullptr);

    powerToggle.setLookAndFeel (nullptr);
    monitorToggle.setLookAndFeel (nullptr);
}

size_t ZeriZaRirodGUI::indexOf (Param p)
{
    for (size_t i = 0; i < knobParams.size(); ++i)
        if (knobParams[i] == p)
            return i;

    // For a parameter with no knob it asserts in debug builds and returns 0, the first knob's
    // index.
    jassertfalse; // Power and Monitor have no knob
    return 0;
}

void ZeriZaRirodGUI::configureSlider (juce::Slider& knob)
{
    knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    knob.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    knob.setLookAndFeel (knobLook.get());
    addAndMakeVisible (knob);
}

void ZeriZaRirodGUI::setupEditableValueLabel (juce::Label& label)
{
    label.setJustificationType (juce::Justification::centred);
    label.setColour (juce::Label::textColourId, accentBlue);
    label.setColour (juce::Label::outlineColourId, juce::Colours::transparentBlack);
    label.setColour (juce::Label::backgroundWhenEditingColourId, editingBackground);
    label.setColour (juce::Label::textWhenEditingColourId, accentBlue);
    // Opens on a single or a double click, and losing focus keeps the typed text instead of
    // discarding it.
    label.setEditable (true, true, false);
    label.addListener (this);
    addAndMakeVisible (label);
}

void ZeriZaRirodGUI::editorShown (juce::Label*, juce::TextEditor& editor)
{
    // The whole old value is selected, so typing replaces it.
    editor.selectAll();
    editor.setJustification (juce::Justification::centred);
    editor.setColour (juce::TextEditor::backgroundColourId, editingBackground);
    editor.setColour (juce::TextEditor::textColourId, accentBlue);
    editor.setColour (juce::TextEditor::highlightColourId, juce::Colour (0x4053c9ff));
    editor.setColour (juce::TextEditor::highlightedTextColourId, lightText);
    editor.setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    // The focused outline would otherwise draw a frame around the typed value.
    editor.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);

    // Return and Escape come to keyPressed below instead of being kept by the field.
    editor.setEscapeAndReturnKeysConsumed (false);
    // Registers this editor as a key listener on the field, so keyPressed below receives the
    // field's keys.
    editor.addKeyListener (this);
}

// The framework's field reports Return and Escape later, through the message
// queue, and keeps taking keys until then: the next keys typed in a hurry (or
// on a busy machine) would be added to the value being closed. The value is
// taken, or dropped, here at once instead.
bool ZeriZaRirodGUI::keyPressed (const juce::KeyPress& key, juce::Component* field)
{
    // The field's parent is the Label that owns it. Anything else, or any key other than Return or
    // Escape, is passed on by returning false.
    auto* label = field != nullptr ? dynamic_cast<juce::Label*> (field->getParentComponent()) : nullptr;
    const bool taken = key.isKeyCode (juce::KeyPress::returnKey), dropped = key.isKeyCode (juce::KeyPress::escapeKey);
    if (label == nullptr || !(taken || dropped))
        return false;

    // Escape passes true and discards the text; Return keeps it, which then reaches
    // labelTextChanged.
    label->hideEditor (dropped);
    return true;
}

void ZeriZaRirodGUI::labelTextChanged (juce::Label* label)
{
    // Only value labels are matched, and the matching index gives the knob that goes with the
    // label.
    for (size_t i = 0; i < valueLabels.size(); ++i)
        if (label == &valueLabels[i])
            applyValueLabelToSlider (valueLabels[i], knobs[i]);
}

void ZeriZaRirodGUI::applyValueLabelToSlider (juce::Label& label, juce::Slider& knob)
{
    // Unreadable text parses as 0, which the clamp then brings into the knob's range.
    const auto typed = knob.getValueFromText (label.getText());
    const auto value = juce::jlimit (knob.getMinimum(), knob.getMaximum(), typed);

    // Changes smaller than a quarter of the step, or 1e-9 on a knob with no step, are skipped so
    // they make no empty undo step. With a 0.1 step, a value of 5.0 and a typed 5.02 differ by
    // 0.02, which is under 0.025, so nothing changes.
    if (std::abs (value - knob.getValue()) > juce::jmax (0.25 * knob.getInterval(), 1e-9))
    {
        processor.beginUndoTransaction ("Edit Vell Value");
        // Synchronous notification lets the attachment pass the value to the parameter before the
        // transaction is committed.
        knob.setValue (value, juce::sendNotificationSync);
        processor.commitUndoTransactionIfNeeded();
    }

    // Always refreshed, so a skipped or clamped entry is replaced by the knob's formatted value.
    updateValueLabels();
}

void ZeriZaRirodGUI::updateValueLabels()
{
    for (size_t i = 0; i < knobs.size(); ++i)
    {
        // Automation never overwrites what the user is typing.
        if (valueLabels[i].getCurrentTextEditor() != nullptr)
            continue;

        // Uses the textFromValueFunction set in the constructor, so the labels show the face's
        // formats.
        valueLabels[i].setText (knobs[i].getTextFromValue (knobs[i].getValue()), juce::dontSendNotification);
    }
}

void ZeriZaRirodGUI::updateValueLabelVisibility()
{
    const auto on = isPowerOn (processor);

    for (auto& value : valueLabels)
        value.setVisible (on);
}

void ZeriZaRirodGUI::timerCallback()
{
    const auto on = isPowerOn (processor);

    // A full repaint is done only when power flips, since the knobs, toggles and meter all change
    // look then; otherwise only the meter's reading moves.
    if (on != lastPowerState)
    {
        lastPowerState = on;
        updateValueLabelVisibility();
        repaint();
    }
    else
    {
        meter->repaint();
    }
}

void ZeriZaRirodGUI::setLabelFont (juce::Label& label, float height, float factor, juce::Colour colour)
{
    label.setFont (vellFont (height * factor, "Medium"));
    label.setColour (juce::Label::textColourId, colour);
}

void ZeriZaRirodGUI::resized()
{
    const auto layout = FaceLayout::forSize ((float) getWidth(), (float) getHeight());

    powerToggle.setBounds (roundedToPixels (layout.power));
    meter->setBounds (roundedToPixels (layout.meter));
    monitorToggle.setBounds (roundedToPixels (layout.monitor));

    for (size_t i = 0; i < knobs.size(); ++i)
    {
        knobs[i].setBounds (roundedToPixels (layout.knobs[i]));
        titleLabels[i].setBounds (truncatedToPixels (layout.titles[i]));
        valueLabels[i].setBounds (truncatedToPixels (layout.values[i]));
    }

    for (size_t i = 0; i < knobs.size(); ++i)
    {
        auto& title = titleLabels[i];
        auto& value = valueLabels[i];
        setLabelFont (title, (float) title.getHeight(), 0.9f, lightText);
        // Font size follows each label's height; the Range value label gets a slightly larger
        // factor than the others.
        setLabelFont (value, (float) value.getHeight(), knobParams[i] == Param::range ? 0.96f : 0.9f, accentBlue);
    }
}

juce::Path ZeriZaRirodGUI::createMainFacePath (juce::Rectangle<float> r) const
{
    const auto x = r.getX();
    const auto y = r.getY();
    const auto w = r.getWidth();
    const auto h = r.getHeight();
    // e is both how far each rounded corner is inset and the reach of its curve: 1.3 % of the
    // width.
    const auto e = 0.013f * w;

    juce::Path path;
    path.startNewSubPath (x + e, y);
    path.lineTo (x + 0.35f * w, y);
    // Between 35 % and 65 % of the width, the top edge rises 4 % of the height above the
    // rectangle's top, with curved shoulders.
    path.quadraticTo (x + 0.38f * w, y, x + 0.41f * w, y - 0.04f * h);
    path.lineTo (x + 0.59f * w, y - 0.04f * h);
    path.quadraticTo (x + 0.62f * w, y, x + 0.65f * w, y);
    path.lineTo (x + w - e, y);
    path.quadraticTo (x + w, y, x + w, y + e);
    path.lineTo (x + w, y + h - e);
    path.quadraticTo (x + w, y + h, x + w - e, y + h);
    path.lineTo (x + e, y + h);
    path.quadraticTo (x, y + h, x, y + h - e);
    path.lineTo (x, y + e);
    path.quadraticTo (x, y, x + e, y);
    path.closeSubPath();
    return path;
}

void ZeriZaRirodGUI::paint (juce::Graphics& g)
{
    const auto W = (float) getWidth();
    const auto H = (float) getHeight();
    // The layout is recomputed from the current size by the same call resized makes, so the
    // painted parts line up with the child components.
    const auto layout = FaceLayout::forSize (W, H);
    const auto& F = layout.plate;
    const auto& B = layout.body;

    fillVertical (g, 0, 0, H, 0xff080809, 0xff030304);
    g.fillAll();

    // The shadow radius and vertical offset scale with the window, rounded to whole pixels.
    juce::DropShadow (juce::Colour (0x94000000), (int) std::lround (0.028f * W), { 0, (int) std::lround (0.01f * H) })
        .drawForRectangle (g, roundedToPixels (F));

    fillVertical (g, W / 2, F.getY(), F.getBottom(), 0xff2f2f31, 0xff121213);
    g.fillRoundedRectangle (F, 0.018f * W);

    g.setColour (juce::Colour (0x26ffffff));
    g.drawRoundedRectangle (F.reduced (1.1f), 0.018f * W, 1.2f);
    g.setColour (juce::Colour (0x91000000));
    g.drawRoundedRectangle (F.reduced (3.0f), 0.016f * W, 1.0f);

    const auto screw = 0.016f * F.getWidth();
    // One screw near each corner of the plate: a dark disc with a thin rim and a darker centre.
    for (auto cy : { F.getY() + 0.02f * F.getHeight(), F.getBottom() - 0.02f * F.getHeight() })
    {
        for (auto cx : { F.getX() + 0.016f * F.getWidth(), F.getRight() - 0.016f * F.getWidth() })
        {
            const auto disc = juce::Rectangle<float> (screw, screw).withCentre ({ cx, cy });
            g.setColour (juce::Colour (0xbf000000));
            g.fillEllipse (disc);
            g.setColour (juce::Colour (0x2affffff));
            g.drawEllipse (disc, 1.0f);
            g.setColour (juce::Colour (0xd1000000));
            g.fillEllipse (disc.withSizeKeepingCentre (0.28f * screw, 0.28f * screw));
        }
    }

    const auto panel = createMainFacePath (B);
    fillVertical (g, W / 2, B.getY(), B.getBottom(), 0xff232324, 0xff0e0e0f);
    g.fillPath (panel);
    g.setColour (juce::Colour (0x16ffffff));
    g.strokePath (panel, { 1.1f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt });

    g.setColour (juce::Colour (0x69000000));
    // A second outline, inset from the first, gives the panel an inner edge.
    g.strokePath (createMainFacePath (B.reduced (0.012f * B.getWidth(), 0.012f * B.getHeight())),
                  { 1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt });

    const auto s = 0.088f * H;
    const auto logoSquare = juce::Rectangle<float> (0.05f * W + 0.1f * s, 0.061f * H, s, s);

    if (logo == nullptr)
    {
        // A plain two-tone mark stands in when the logo could not be built.
        g.setColour (juce::Colour (0xd2d7dade));
        g.fillEllipse (logoSquare);
        g.setColour (juce::Colour (0xd28c9096));
        g.fillEllipse (logoSquare.reduced (0.3f * s));
    }
    else if (const auto bounds = logo->getDrawableBounds(); bounds.getWidth() > 0 && bounds.getHeight() > 0)
    {
        // Fits the logo into the s-sized square without changing its shape. The transform moves
        // the logo's origin to zero, scales it, then moves it to the centred spot. The guard above
        // skips empty bounds, so this division never divides by zero.
        const auto scale = juce::jmin (s / bounds.getWidth(), s / bounds.getHeight());
        const auto scaled = bounds.withSize (bounds.getWidth() * scale, bounds.getHeight() * scale);
        const auto placed = scaled.withCentre (logoSquare.getCentre());
        logo->draw (g, 0.86f,
                    juce::AffineTransform::translation (-bounds.getX(), -bounds.getY())
                        .scaled (scale)
                        .translated (placed.getX(), placed.getY()));
    }

    g.setColour (juce::Colour (0xc2acafb5));
    g.setFont (vellFont (0.45f * s, "Medium"));
    // drawFittedText may use up to two lines and shrink the text to fit the box.
    g.drawFittedText ("VODODI RAREZ", roundedToPixels ({ 0.05f * W + 1.12f * s, 0.061f * H, 0.3f * W, s }),
                      juce::Justification::centredLeft, 2);

    g.setColour (juce::Colour (0xb2ecedef));
    g.setFont (vellFont (0.08f * H, "Bold"));
    g.drawText ("Vell", roundedToPixels ({ 0.35f * W, 0.022f * H, 0.3f * W, 0.1f * H }), juce::Justification::centred,
                false);

    g.setColour (juce::Colour (0x8053c9ff));
    g.setFont (vellFont (0.028f * H, "Medium"));
    g.drawText ("- DE-ESSER -", roundedToPixels ({ 0.35f * W, 0.102f * H, 0.3f * W, 0.035f * H }),
                juce::Justification::centred, false);
}
