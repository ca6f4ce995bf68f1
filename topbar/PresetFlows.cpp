// Saving, renaming and deleting user presets through the top bar's dialogs.
// Every step is asynchronous; a callback that finds the bar gone only closes
// its dialog. No flow replaces a preset without asking first.

#include "topbar/MenuBar.h"
#include "presets/UserPresetRules.h"
#include "topbar/DialogWindowHints.h"
#include "topbar/PresetDialog.h"

#include <juce_audio_processors/juce_audio_processors.h>


void MenuBar::runDialog (std::unique_ptr<PresetDialog> dialog, DialogResult onResult)
{
    centerDialogInWindow (*dialog);
    dialog->setIntendedBounds (dialog->getBounds());

    // The window exists (unmapped) from the dialog's construction on; the
    // window manager reads who it belongs to when it is mapped, below.
    DialogWindowHints::markAsDialogOf (*dialog, dialogOwner());

    // The name is typed at once, over the proposed one, without a click first:
    // selected now, so that typing replaces it even before the field has the
    // keyboard, and again whenever the field gets it.
    if (auto* field = dialog->getTextEditor (PresetDialog::nameFieldId))
    {
        field->setSelectAllWhenFocused (true);
        field->selectAll();
    }

    auto* window = dialog.release();
    window->enterModalState (true,
                             juce::ModalCallbackFunction::create (
                                 [safeThis = juce::Component::SafePointer<MenuBar> (this), window,
                                  onResult = std::move (onResult)] (int result)
                                 {
                                     // The window is deleted after this returns.
                                     if (safeThis != nullptr && safeThis->processor != nullptr && onResult)
                                         onResult (*safeThis, result, window->getTypedName().trim());
                                 }),
                             true);

    // Painted once now, before the window manager has taken the new window:
    // the framework's first paint of a window also re-sends its position, and
    // once a manager has taken it, what it sends can be the screen's corner,
    // which the manager obeys (the dialog flashed there on a busy machine).
    if (auto* peer = window->getPeer())
        peer->performAnyPendingRepaintsNow();

    window->takeKeyboardFocusWhenShown();
}

juce::String MenuBar::findUserPreset (const juce::String& name) const
{
    return processor != nullptr ? UserPresetRules (*processor).findUserPreset (name) : juce::String();
}

void MenuBar::showSavePresetDialog()
{
    if (processor == nullptr)
        return;

    runDialog (PresetDialog::createSaveDialog (UserPresetRules (*processor).proposedSaveName()),
               [] (MenuBar& bar, int result, const juce::String& name)
               {
                   if (result == 1)
                       bar.saveUserPresetWithOverwritePrompt (name);
               });
}

void MenuBar::saveUserPresetWithOverwritePrompt (const juce::String& typedName)
{
    const auto name = typedName.trim();
    if (processor == nullptr || name.isEmpty())
        return;

    const auto save = [] (MenuBar& bar, const juce::String& presetName)
    {
        if (bar.processor->saveUserPreset (presetName))
        {
            bar.refreshPresetButtonText();
            bar.showSuccessMessage ("Success", PresetDialog::savedText (presetName));
        }
    };

    const auto existing = findUserPreset (name);
    if (existing.isEmpty())
    {
        save (*this, name);
        return;
    }

    // Saved under the name the question showed: "alpha" typed over "Alpha"
    // must replace Alpha, not add a second preset beside it where file
    // names are case-sensitive.
    runDialog (PresetDialog::createOverwriteQuestion (existing),
               [save, existing] (MenuBar& bar, int result, const juce::String&)
               {
                   if (result == 1)
                       save (bar, existing);
               });
}

void MenuBar::showRenamePresetDialog (const juce::String& name)
{
    if (processor == nullptr)
        return;

    runDialog (PresetDialog::createRenameDialog (name),
               [name] (MenuBar& bar, int result, const juce::String& newName)
               {
                   if (result == 1)
                       bar.renamePresetWithOverwritePrompt (name, newName);
               });
}

void MenuBar::renamePresetWithOverwritePrompt (const juce::String& oldNameIn, const juce::String& newNameIn)
{
    const auto oldName = oldNameIn.trim(), newName = newNameIn.trim();

    if (processor == nullptr || UserPresetRules (*processor).isNoRename (oldName, newName))
        return;

    const auto renamed = [oldName, newName] (MenuBar& bar)
    {
        bar.refreshPresetButtonText();
        bar.showSuccessMessage ("Success", PresetDialog::renamedText (oldName, newName));
    };

    const auto existing = findUserPreset (newName);
    if (existing.isEmpty())
    {
        if (processor->renameUserPreset (oldName, newName))
            renamed (*this);
        return;
    }

    runDialog (PresetDialog::createOverwriteQuestion (existing),
               [oldName, newName, existing, renamed] (MenuBar& bar, int result, const juce::String&)
               {
                   if (result == 1 && UserPresetRules (*bar.processor).renameReplacing (oldName, newName, existing))
                       renamed (bar);
               });
}

void MenuBar::confirmDeletePreset (const juce::String& name)
{
    if (processor == nullptr)
        return;

    runDialog (PresetDialog::createDeleteQuestion (name),
               [name] (MenuBar& bar, int result, const juce::String&)
               {
                   if (result == 1 && bar.processor->deleteUserPreset (name))
                   {
                       bar.refreshPresetButtonText();
                       bar.showSuccessMessage ("Success", PresetDialog::deletedText (name));
                   }
               });
}

void MenuBar::showSuccessMessage (const juce::String& title, const juce::String& message)
{
    auto dialog = PresetDialog::createSuccessMessage (title, message);
    dialog->closeAfter (3000);
    runDialog (std::move (dialog), {});
}

juce::Component& MenuBar::dialogOwner()
{
    if (auto* editor = findParentComponentOfClass<juce::AudioProcessorEditor>())
        return *editor;

    return *getTopLevelComponent();
}

void MenuBar::centerDialogInWindow (juce::AlertWindow& dialog)
{
    auto* reference = &dialogOwner();

    const auto size = PresetDialog::fittedSize ({ dialog.getWidth(), dialog.getHeight() },
                                                { reference->getScreenBounds().getWidth(),
                                                  reference->getScreenBounds().getHeight() });
    dialog.setSize (size.x, size.y);
    dialog.centreAroundComponent (reference, size.x, size.y);
}
