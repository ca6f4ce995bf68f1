#pragma once

#include "looks/DialogLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** An alert window of the top bar in the dialog look. It keeps its own copy of
    the look: the bar that opened it may be closed while it is still open. */
class PresetDialog : public juce::AlertWindow, private juce::Timer
{
public:
    static constexpr const char* nameFieldId = "presetName";

    PresetDialog (const juce::String& title, const juce::String& message, juce::MessageBoxIconType icon);
    ~PresetDialog() override;

    static std::unique_ptr<PresetDialog> createSaveDialog (const juce::String& defaultName);
    static std::unique_ptr<PresetDialog> createRenameDialog (const juce::String& presentName);
    static std::unique_ptr<PresetDialog> createOverwriteQuestion (const juce::String& existingName);
    static std::unique_ptr<PresetDialog> createDeleteQuestion (const juce::String& name);
    static std::unique_ptr<PresetDialog> createSuccessMessage (const juce::String& title, const juce::String& message);

    /** A dialog's size over a window: no wider or taller than the window, and
        at least 175 pixels high where the window allows. */
    static juce::Point<int> fittedSize (juce::Point<int> dialogSize, juce::Point<int> windowSize);

    /** The success messages. */
    static juce::String savedText (const juce::String& name);
    static juce::String renamedText (const juce::String& oldName, const juce::String& newName);
    static juce::String deletedText (const juce::String& name);

    /** The name field's text, empty when there is no field. */
    juce::String getTypedName() const;

    const juce::String& getMessage() const { return message; }

    /** Puts the keyboard into the name field (or the dialog) once its window is
        on screen: one opened by another dialog's answer appears while that one
        is still closing, and the window system gives focus only to a window it
        shows. Gives up after a second. */
    void takeKeyboardFocusWhenShown();

private:
    void timerCallback() override;

    static std::unique_ptr<PresetDialog> createNameDialog (const juce::String& title, const juce::String& message,
                                                           const juce::String& confirmText,
                                                           const juce::String& initialName);
    static std::unique_ptr<PresetDialog> createQuestion (const juce::String& title, const juce::String& message,
                                                         const juce::String& confirmText);

    const juce::String message;
    DialogLookAndFeel look;
    int focusAttempts = 0;
};
