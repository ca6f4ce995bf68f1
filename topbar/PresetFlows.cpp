// Saving, renaming and deleting user presets through the top bar's dialogs.
// Every step is asynchronous; a callback that finds the bar gone only closes
// its dialog. No flow replaces a preset without asking first.

#include "topbar/MenuBar.h"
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

    window->takeKeyboardFocusWhenShown();
}

juce::String MenuBar::findUserPreset (const juce::String& name) const
{
    if (processor == nullptr)
        return {};

    const auto trimmed = name.trim();
    for (const auto& existing : processor->getUserPresetNames())
        if (existing.equalsIgnoreCase (trimmed) || processor->isSameUserPreset (existing, trimmed))
            return existing;

    return {};
}

bool MenuBar::userPresetExists (const juce::String& name) const { return findUserPreset (name).isNotEmpty(); }

void MenuBar::showSavePresetDialog()
{
    if (processor == nullptr)
        return;

    auto defaultName = processor->getCurrentPresetName().trim();

    if (!processor->isCurrentPresetUser() || defaultName.isEmpty())
    {
        const auto names = processor->getUserPresetNames();
        const auto taken = [&names] (const juce::String& n) { return names.contains (n, true); };

        defaultName = "MyPreset_New";
        for (int i = 0; i < 10000; ++i)
        {
            const auto candidate = "MyPreset" + (i == 0 ? juce::String() : juce::String (i));
            if (!taken (candidate))
            {
                defaultName = candidate;
                break;
            }
        }
    }

    runDialog (PresetDialog::createSaveDialog (defaultName),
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

    // A change of letter case, or of characters the file name drops, is no rename.
    if (processor == nullptr || oldName.isEmpty() || newName.isEmpty() || oldName.equalsIgnoreCase (newName)
        || processor->isSameUserPreset (oldName, newName))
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
                   if (result != 1)
                       return;

                   // The preset being replaced steps aside first, so that a failed
                   // rename can put it back.
                   auto& p = *bar.processor;
                   auto backup = existing + "__backup";
                   for (int n = 1; bar.userPresetExists (backup); ++n)
                       backup = existing + "__backup" + juce::String (n);

                   if (!p.renameUserPreset (existing, backup))
                       return;

                   if (!p.renameUserPreset (oldName, newName))
                   {
                       p.renameUserPreset (backup, existing);
                       return;
                   }

                   p.deleteUserPreset (backup);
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
    juce::Component::SafePointer<juce::Component> window (dialog.get());
    runDialog (std::move (dialog), {});

    juce::Timer::callAfterDelay (3000,
                                 [window]
                                 {
                                     if (window != nullptr)
                                         window->exitModalState (0);
                                 });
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
