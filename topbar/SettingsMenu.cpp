// The top bar's settings menu: display size and whether it becomes the default.

#include "topbar/MenuBar.h"

juce::PopupMenu MenuBar::createSettingsMenu()
{
    const auto autoSave = userPreferences.isGuiScaleAutoSaveEnabled();

    juce::PopupMenu menu;
    menu.setLookAndFeel (&menuLook);
    menu.addSectionHeader ("Display Size");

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
    if (!onGuiScalePresetChanged)
        return;

    updateMenuLookSizes();
    auto menu = createSettingsMenu();

    const auto options = juce::PopupMenu::Options()
                             .withTargetComponent (&settingsButton)
                             .withMinimumWidth (getSettingsMenuMinimumWidth())
                             .withStandardItemHeight (menuLook.standardItemHeight);

    menu.showMenuAsync (options,
                        [safeThis = juce::Component::SafePointer<MenuBar> (this)] (int result)
                        {
                            if (safeThis == nullptr || result == 0)
                                return;

                            auto& bar = *safeThis;

                            if (result >= settingsMenuFirstScaleId
                                && result < settingsMenuFirstScaleId + numGuiScalePresets)
                            {
                                const auto preset = (GuiScalePreset) (result - settingsMenuFirstScaleId);
                                bar.guiScalePreset = preset;

                                if (bar.userPreferences.isGuiScaleAutoSaveEnabled())
                                    bar.userPreferences.saveDefaultGuiScalePreset (getPreferenceString (preset));

                                if (bar.onGuiScalePresetChanged)
                                    bar.onGuiScalePresetChanged (preset);
                            }
                            else if (result == settingsMenuMakeDefaultId)
                            {
                                const auto wasOn = bar.userPreferences.isGuiScaleAutoSaveEnabled();
                                bar.userPreferences.saveGuiScaleAutoSaveEnabled (!wasOn);

                                if (!wasOn)
                                    bar.userPreferences.saveDefaultGuiScalePreset (
                                        getPreferenceString (bar.guiScalePreset));

                                // Open again, so the user sees the new tick.
                                juce::MessageManager::callAsync (
                                    [safeBar = juce::Component::SafePointer<MenuBar> (&bar)]
                                    {
                                        if (safeBar != nullptr)
                                            safeBar->showSettingsMenu();
                                    });
                            }
                        });
}
