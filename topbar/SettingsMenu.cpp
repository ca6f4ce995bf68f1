// The top bar's settings menu: display size and whether it becomes the default.

#include "topbar/MenuBar.h"

// False without a preferences object, which also keeps the scale handler from saving through a
// null pointer.
bool MenuBar::isGuiScaleAutoSaveEnabled() const
{
    return userPreferences != nullptr && userPreferences->isGuiScaleAutoSaveEnabled();
}

juce::PopupMenu MenuBar::createSettingsMenu()
{
    const auto autoSave = isGuiScaleAutoSaveEnabled();

    juce::PopupMenu menu;
    menu.setLookAndFeel (&menuLook);
    menu.addSectionHeader ("Display Size");

    // A scale's item id is settingsMenuFirstScaleId plus its enum position; the handler subtracts
    // it back.
    for (int i = 0; i < numGuiScalePresets; ++i)
    {
        const auto preset = (GuiScalePreset) i;
        menu.addItem (settingsMenuFirstScaleId + i, getMenuText (preset), true, preset == guiScalePreset);
    }

    menu.addSeparator();
    menu.addItem (settingsMenuMakeDefaultId, "Make Default", true, autoSave);
    return menu;
}

void MenuBar::showSettingsMenu()
{
    // The menu is shown only when something reacts to a scale choice.
    if (!onGuiScalePresetChanged)
        return;

    updateMenuLookSizes();
    createSettingsMenu().showMenuAsync (menuOptions (settingsButton, getSettingsMenuMinimumWidth()),
                                        [safeThis = juce::Component::SafePointer<MenuBar> (this)] (int result)
                                        {
                                            if (safeThis != nullptr)
                                                safeThis->handleSettingsMenuResult (result);
                                        });
}

void MenuBar::handleSettingsMenuResult (int result)
{
    // Rejects zero (a dismissed menu) and the Make Default item.
    if (result >= settingsMenuFirstScaleId && result < settingsMenuFirstScaleId + numGuiScalePresets)
    {
        const auto preset = (GuiScalePreset) (result - settingsMenuFirstScaleId);
        guiScalePreset = preset;

        // Only with auto-save on does a picked scale become the stored default.
        if (isGuiScaleAutoSaveEnabled())
            userPreferences->saveDefaultGuiScalePreset (getPreferenceString (preset));

        if (onGuiScalePresetChanged)
            onGuiScalePresetChanged (preset);
    }
    else if (result == settingsMenuMakeDefaultId)
    {
        // Read before the toggle: switching on also stores the current scale as default, while
        // switching off leaves the stored default as it was.
        const auto wasOn = isGuiScaleAutoSaveEnabled();

        if (userPreferences != nullptr)
        {
            userPreferences->saveGuiScaleAutoSaveEnabled (!wasOn);

            if (!wasOn)
                userPreferences->saveDefaultGuiScalePreset (getPreferenceString (guiScalePreset));
        }

        // Open again, so the user sees the new tick.
        juce::MessageManager::callAsync (
            [safeThis = juce::Component::SafePointer<MenuBar> (this)]
            {
                // Runs after this handler has returned; the bar may have been deleted by then. The
                // menu reopens even when there is no preferences object.
                if (safeThis != nullptr)
                    safeThis->showSettingsMenu();
            });
    }
}
