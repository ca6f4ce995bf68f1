#pragma once

#include "looks/DialogLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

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

    /** Where the dialog belongs on the screen (centred on the editor) and the
        size it was laid out for. A window manager may place or size a new
        window by a policy of its own when it is busy; the dialog goes back
        there once it is shown, so its field and buttons never overlap. */
    void setIntendedBounds (juce::Rectangle<int> screenBounds);

    /** Puts the keyboard into the name field (or the dialog) once its window is
        on screen and keeps at it until the window system agrees: one opened by
        another dialog's answer appears while that one is still closing, a
        window manager maps and focuses a new window in its own time, and the
        window system gives focus only to a window it shows. Gives up after
        five seconds. */
    void takeKeyboardFocusWhenShown();

    /** Answers the dialog with 0 (closing it) after that many milliseconds,
        unless it has been answered before. The timer is the dialog's own: a
        delayed call left pending would outlive a plug-in unloaded meanwhile. */
    void closeAfter (int milliseconds);

    /** The window manager (or a click) gave the window the keyboard: it goes
        on to the name field, where the user's typing belongs. */
    void focusGained (FocusChangeType) override;

    /** Return and Escape answer the dialog; other keys that reach the dialog
        rather than the field (typed while the window system still had the
        keyboard elsewhere, and routed here because the dialog is modal) go on
        into the name field, so nothing typed right after it opened is lost. */
    bool keyPressed (const juce::KeyPress&) override;

private:
    void timerCallback() override;
    juce::Component& keyboardTarget();

    static std::unique_ptr<PresetDialog> createNameDialog (const juce::String& title, const juce::String& message,
                                                           const juce::String& confirmText,
                                                           const juce::String& initialName);
    static std::unique_ptr<PresetDialog> createQuestion (const juce::String& title, const juce::String& message,
                                                         const juce::String& confirmText);

    const juce::String message;
    DialogLookAndFeel look;
    int focusAttempts = 0;
    std::optional<juce::Rectangle<int>> intendedBounds;

    struct CloseTimer : juce::Timer
    {
        explicit CloseTimer (PresetDialog& d) : dialog (d) {}
        void timerCallback() override
        {
            stopTimer();
            dialog.exitModalState (0);
        }
        PresetDialog& dialog;
    } closeTimer{ *this };
};
