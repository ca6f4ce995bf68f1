#pragma once

#include "looks/IconButton.h"
#include "looks/MenuBarLookAndFeel.h"
#include "plugin/base/PresettableProcessor.h"
#include "topbar/GuiScaleDefaults.h"
#include "topbar/PresetDialog.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The strip across the top of the editor: Undo, Redo, the preset button with
    its menu and dialogs, Save and Settings. Everything it shows is polled from
    the processor every 125 ms, so undo, presets, automation and host restores
    reach it without any notification. */
class MenuBar : public juce::Component, public juce::Timer
{
public:
    using GuiScalePreset = ::GuiScalePreset;

    /** Menu item ids of the settings menu; an id minus settingsMenuFirstScaleId
        is the GuiScalePreset it picks. */
    static constexpr int settingsMenuFirstScaleId = 920001;
    static constexpr int settingsMenuMakeDefaultId = 920007;

    MenuBar();
    ~MenuBar() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void timerCallback() override;

    /** The current preset's name with its modified mark, then "  ▾". */
    void refreshPresetButtonText();

    /** Undo and Redo enabled exactly when there is something to undo or redo. */
    void refreshUndoRedoButtons();

    // Preset menu and dialogs
    /** The preset menu as it stands now (needs `processor`). */
    juce::PopupMenu createPresetMenu();
    void showRenamePresetDialog (const juce::String& name);
    void confirmDeletePreset (const juce::String& name);
    void renamePresetWithOverwritePrompt (const juce::String& oldName, const juce::String& newName);
    void showSuccessMessage (const juce::String& title, const juce::String& message);
    void centerDialogInWindow (juce::AlertWindow& dialog);

    // Settings menu
    /** The settings menu as it stands now. */
    juce::PopupMenu createSettingsMenu();
    /** The default the editor's preferences hold; 100 % without them. */
    GuiScalePreset getSavedDefaultGuiScalePreset() const;

    /** Popup menus are at least this wide, from the bar's height. */
    int getPresetMenuMinimumWidth() const;
    int getSettingsMenuMinimumWidth() const;

    PresettableProcessor* processor = nullptr;
    /** The editor's per-user preferences; without them nothing is stored and
        "Make Default" stays unticked. */
    GuiScaleDefaults* userPreferences = nullptr;

    IconButton undoButton{ "Undo" };
    IconButton redoButton{ "Redo" };
    IconButton presetButton{ "Presets" };
    IconButton saveButton{ "Save" };
    IconButton settingsButton{ "Settings" };

    GuiScalePreset guiScalePreset = GuiScalePreset::scale100;
    std::function<void (GuiScalePreset)> onGuiScalePresetChanged;

    MenuBarLookAndFeel menuLook;

    /** The Settings button's gear, as an SVG document. */
    static const char* const gearSvg;

private:
    void showPresetMenu();
    /** What a chosen preset menu item (0: dismissed) does. */
    void handlePresetMenuResult (int itemId);
    void showSavePresetDialog();
    void saveUserPresetWithOverwritePrompt (const juce::String& name);
    /** The listed user preset a typed name would be saved over (same name
        ignoring case, or the same file), or empty. */
    juce::String findUserPreset (const juce::String& name) const;
    /** What the dialogs open over: the editor, or the bar's top-level window without one. */
    juce::Component& dialogOwner();

    void showSettingsMenu();
    /** What a chosen settings menu item (0: dismissed) does. */
    void handleSettingsMenuResult (int itemId);
    bool isGuiScaleAutoSaveEnabled() const;

    /** The menu look's sizes follow the bar's height. */
    void updateMenuLookSizes();

    const juce::Colour backgroundColour{ 0xff0a0b0c };

    /** A popup menu of the bar: at the button, at least that wide, items as high as the look says. */
    juce::PopupMenu::Options menuOptions (juce::Component& target, int minimumWidth) const;

    /** Called with the bar, the button's result and the trimmed name field,
        only while the bar and its processor are there. */
    using DialogResult = std::function<void (MenuBar&, int result, const juce::String& name)>;

    /** Centres the dialog and shows it modally without blocking, with the
        keyboard in its name field if it has one; it deletes itself when answered. */
    void runDialog (std::unique_ptr<PresetDialog>, DialogResult onResult);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MenuBar)
};
