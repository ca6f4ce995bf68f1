#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The dark look of the top bar's dialogs (save, rename, delete, success).
    Its own colour table dresses what the framework draws (title, message,
    text fields, button labels); the dialog body and the button boxes are
    painted here. Every paint also lays out the dialog's first two buttons
    side by side, or its only button centred, in the lower part. */
class DialogLookAndFeel : public juce::LookAndFeel_V4
{
public:
    DialogLookAndFeel();

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;

    void drawAlertBox (juce::Graphics&, juce::AlertWindow&, const juce::Rectangle<int>& textArea,
                       juce::TextLayout&) override;

    juce::Font getAlertWindowTitleFont() override;
    juce::Font getAlertWindowMessageFont() override;
};
