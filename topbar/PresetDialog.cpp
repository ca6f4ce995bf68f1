/*
 * Builds the preset alert windows from factories: name dialogs with a length-limited text field,
 * warning questions, and a plain message. Every dialog uses its own look, set in the constructor
 * and cleared in the destructor. Confirm buttons return 1 and are bound to Return; Cancel returns
 * 0 and is bound to Escape. Once shown, takeKeyboardFocusWhenShown polls every 50 ms. Each poll
 * moves the window back to the intended bounds if the window system put it elsewhere, and grabs
 * focus for the field until the window is placed and both the window and the field have focus,
 * giving up after 100 tries. Keys the alert window does not handle are forwarded to the name
 * field.
 */
#include "topbar/PresetDialog.h"

#include "plugin/base/StateXml.h"
#include "topbar/DialogWindowHints.h"

namespace
{
const juce::KeyPress returnKey (juce::KeyPress::returnKey);
const juce::KeyPress escapeKey (juce::KeyPress::escapeKey);
} // namespace

PresetDialog::PresetDialog (const juce::String& title, const juce::String& messageText, juce::MessageBoxIconType icon)
    : juce::AlertWindow (title, messageText, icon, nullptr), message (messageText)
{
    // The look is a member, and the window keeps a pointer to it, so the destructor must clear
    // that pointer before the member goes away.
    setLookAndFeel (&look);
}

PresetDialog::~PresetDialog()
{
    // Off the screen before the change of look lays it out again, which would
    // otherwise resize the closing window in front of the user.
    removeFromDesktop();
    // Cleared while the member look still exists, so the window never holds a pointer to a
    // destroyed look.
    setLookAndFeel (nullptr);
}

std::unique_ptr<PresetDialog> PresetDialog::createSaveDialog (const juce::String& defaultName)
{
    return createNameDialog ("Save Preset", "Enter a name:", "Save", defaultName);
}

std::unique_ptr<PresetDialog> PresetDialog::createRenameDialog (const juce::String& presentName)
{
    return createNameDialog ("Rename Preset", "Enter a new name:", "Rename", presentName);
}

std::unique_ptr<PresetDialog> PresetDialog::createOverwriteQuestion (const juce::String& existingName)
{
    return createQuestion ("Overwrite Preset?",
                           "A preset named \"" + existingName + "\" already exists.\nDo you want to overwrite it?",
                           "Overwrite");
}

std::unique_ptr<PresetDialog> PresetDialog::createDeleteQuestion (const juce::String& name)
{
    return createQuestion ("Delete Preset?", "Are you sure you want to delete \"" + name + "\"?", "Delete");
}

std::unique_ptr<PresetDialog> PresetDialog::createSuccessMessage (const juce::String& title, const juce::String& message)
{
    auto dialog = std::make_unique<PresetDialog> (title, message, juce::MessageBoxIconType::NoIcon);
    // The only button, so Return answers the message with 1.
    dialog->addButton ("OK", 1, returnKey);
    return dialog;
}

std::unique_ptr<PresetDialog> PresetDialog::createNameDialog (const juce::String& title, const juce::String& message,
                                                              const juce::String& confirmText,
                                                              const juce::String& initialName)
{
    auto dialog = std::make_unique<PresetDialog> (title, message, juce::MessageBoxIconType::NoIcon);
    dialog->addTextEditor (nameFieldId, initialName, "Preset Name:");
    // No longer than a preset name may be, so that what is typed can be saved.
    dialog->getTextEditor (nameFieldId)->setInputRestrictions (stateXml::maxPresetNameLength);
    dialog->addButton (confirmText, 1, returnKey);
    dialog->addButton ("Cancel", 0, escapeKey);
    return dialog;
}

std::unique_ptr<PresetDialog> PresetDialog::createQuestion (const juce::String& title, const juce::String& message,
                                                            const juce::String& confirmText)
{
    auto dialog = std::make_unique<PresetDialog> (title, message, juce::MessageBoxIconType::WarningIcon);
    dialog->addButton (confirmText, 1, returnKey);
    dialog->addButton ("Cancel", 0, escapeKey);
    return dialog;
}

juce::Point<int> PresetDialog::fittedSize (juce::Point<int> dialogSize, juce::Point<int> windowSize)
{
    // For a 300 by 150 dialog over a 400 by 160 editor: the width stays 300, and the height is
    // raised to 175, then capped to 160.
    return { std::min (dialogSize.x, windowSize.x), std::min (std::max (dialogSize.y, 175), windowSize.y) };
}

juce::String PresetDialog::savedText (const juce::String& name)
{
    return "Preset \"" + name + "\" has been saved.";
}

juce::String PresetDialog::renamedText (const juce::String& oldName, const juce::String& newName)
{
    return "Preset \"" + oldName + "\" was renamed to \"" + newName + "\".";
}

juce::String PresetDialog::deletedText (const juce::String& name)
{
    return "Preset \"" + name + "\" has been deleted.";
}

void PresetDialog::takeKeyboardFocusWhenShown()
{
    // Resets the count, then runs the first check at once rather than waiting 50 ms for the first
    // tick.
    focusAttempts = 0;
    timerCallback();
    startTimer (50);
}

juce::Component& PresetDialog::keyboardTarget()
{
    // Name dialogs give their field; questions and messages, which have none, give the dialog
    // itself.
    if (auto* field = getTextEditor (nameFieldId))
        return *field;

    return *this;
}

void PresetDialog::setIntendedBounds (juce::Rectangle<int> screenBounds)
{
    // Stored so each poll can compare it with where the window system actually shows the window.
    intendedBounds = screenBounds;
    setBounds (screenBounds);
}

void PresetDialog::timerCallback()
{
    auto& target = keyboardTarget();
    auto* peer = getPeer();

    // Put back where it belongs, at the size it was laid out for, if the
    // window manager placed or sized it otherwise.
    const auto shownAt = DialogWindowHints::findViewableBounds (*this);
    // With no intended bounds, the window counts as placed. If the window is not yet viewable,
    // shownAt is empty: it then counts as unplaced, but it is not moved, and polling continues
    // until it is viewable.
    const bool placed = !intendedBounds.has_value() || shownAt == intendedBounds;
    if (!placed && shownAt.has_value())
        DialogWindowHints::placeWindow (*this, *intendedBounds);

    // Both sides must agree: the window system's focus on this window, and the
    // framework's on the field. Either alone leaves typing going nowhere.
    const bool focused = peer != nullptr && peer->isFocused() && target.hasKeyboardFocus (false);
    // Stops once the window is both placed and focused, or on the 101st call counting the
    // immediate one: about five seconds of 50 ms ticks.
    if ((placed && focused) || ++focusAttempts > 100)
    {
        stopTimer();
        return;
    }

    // Grabs focus only when it is missing, so a focused field is not grabbed again on every tick.
    if (!focused)
        target.grabKeyboardFocus();
}

void PresetDialog::closeAfter (int milliseconds) { closeTimer.startTimer (milliseconds); }

void PresetDialog::focusGained (FocusChangeType)
{
    // When the dialog itself gains focus, focus passes on to the name field, so typing lands in
    // the field.
    if (auto* field = getTextEditor (nameFieldId); field != nullptr && !field->hasKeyboardFocus (false))
        field->grabKeyboardFocus();
}

bool PresetDialog::keyPressed (const juce::KeyPress& key)
{
    // The alert window gets the first chance, so the Return and Escape bindings of the buttons
    // win. Only the keys it does not handle reach the field, which is focused first if it was not
    // already. Without a visible field, the key is not handled.
    if (juce::AlertWindow::keyPressed (key))
        return true;

    auto* field = getTextEditor (nameFieldId);
    if (field == nullptr || !field->isShowing())
        return false;

    if (!field->hasKeyboardFocus (false))
        field->grabKeyboardFocus();

    return field->keyPressed (key);
}

juce::String PresetDialog::getTypedName() const
{
    // Empty for dialogs without a name field.
    if (auto* field = getTextEditor (nameFieldId))
        return field->getText();

    return {};
}
