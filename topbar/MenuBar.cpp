/*
 * Builds the top strip of the editor. The constructor creates the buttons, wires Undo and Redo to
 * the processor and the other buttons to menus and dialogs, then starts a 125 ms timer. Each tick
 * re-reads the preset name and the undo and redo availability, so the bar follows the processor
 * without being notified. resized derives all button positions and sizes, as well as the popup
 * menu look's font and item heights, from the bar's width and height. The processor and
 * preferences pointers may be null, and the code shown checks for that before using them.
 */
#include "topbar/MenuBar.h"

#include <cmath>

namespace
{
/** Nearest integer, halves away from zero. */
int R (float x) { return (int) std::lround (x); }

/** The fraction dropped. */
int T (float x) { return (int) x; }

// Appended to every text the preset button shows, both in the constructor and in
// refreshPresetButtonText.
const juce::String presetButtonSuffix = juce::String ("  ") + juce::String::charToString ((juce::juce_wchar) 0x25BE);
} // namespace

const char* const MenuBar::gearSvg = R"SVG(
<svg focusable="false" fill="#D1D1D1" aria-hidden="true" viewBox="0 0 24 24" xmlns="http://www.w3.org/2000/svg"><path fill="#D1D1D1" fill-rule="evenodd" d="M10.20 4.21 L10.52 1.50 L13.48 1.50 L13.80 4.21 L16.24 5.22 L18.38 3.53 L20.47 5.62 L18.78 7.76 L19.79 10.20 L22.50 10.52 L22.50 13.48 L19.79 13.80 L18.78 16.24 L20.47 18.38 L18.38 20.47 L16.24 18.78 L13.80 19.79 L13.48 22.50 L10.52 22.50 L10.20 19.79 L7.76 18.78 L5.62 20.47 L3.53 18.38 L5.22 16.24 L4.21 13.80 L1.50 13.48 L1.50 10.52 L4.21 10.20 L5.22 7.76 L3.53 5.62 L5.62 3.53 L7.76 5.22 Z M15.6 12 A3.6 3.6 0 0 0 8.4 12 A3.6 3.6 0 0 0 15.6 12 Z"/></svg>
)SVG";

MenuBar::MenuBar()
{
    undoButton.setBuiltInIcon (IconButton::IconKind::undo);
    undoButton.setHoverHighlight (false);
    redoButton.setBuiltInIcon (IconButton::IconKind::redo);
    redoButton.setHoverHighlight (false);
    presetButton.setButtonText ("Presets" + presetButtonSuffix);
    saveButton.setButtonText ("Save");

    std::unique_ptr<juce::Drawable> gear;
    // If the SVG fails to parse or convert, gear stays null and the button falls back to its
    // built-in gear icon.
    if (auto svg = juce::XmlDocument::parse (gearSvg))
        gear = juce::Drawable::createFromSVG (*svg);

    if (gear != nullptr)
        settingsButton.setIcon (std::move (gear));
    else
        settingsButton.setBuiltInIcon (IconButton::IconKind::gear);

    for (auto* b : { &undoButton, &redoButton, &presetButton, &saveButton, &settingsButton })
        addAndMakeVisible (*b);

    // Shown once the editor has installed its scale callback.
    settingsButton.setVisible (false);

    undoButton.onClick = [this]
    {
        if (processor != nullptr)
            processor->performUndo();
    };
    redoButton.onClick = [this]
    {
        if (processor != nullptr)
            processor->performRedo();
    };
    presetButton.onClick = [this] { showPresetMenu(); };
    saveButton.onClick = [this] { showSavePresetDialog(); };
    settingsButton.onClick = [this] { showSettingsMenu(); };

    // The processor pointer is still null at this point, so both buttons start disabled until a
    // processor is set and the timer ticks.
    refreshUndoRedoButtons();
    startTimer (125);
}

// Stops the timer before the buttons and other members are destroyed, so no tick can reach a
// half-destroyed bar.
MenuBar::~MenuBar() { stopTimer(); }

void MenuBar::paint (juce::Graphics& g) { g.fillAll (backgroundColour); }

void MenuBar::updateMenuLookSizes()
{
    const auto H = (float) getHeight();
    // With a bar 40 high: item font 11.2, header font 12.8, and item height R(13.2) = 13.
    menuLook.itemFontHeight = H * 0.28f;
    menuLook.sectionHeaderFontHeight = H * 0.32f;
    menuLook.standardItemHeight = R (H * 0.33f);
}

// Grows with the bar but has a floor: a height of 40 gives 180 (160 is below the floor), and 60
// gives 240. For the settings menu, 40 gives 130 and 60 gives 168.
int MenuBar::getPresetMenuMinimumWidth() const { return R (std::max ((float) getHeight() * 4.0f, 180.0f)); }

int MenuBar::getSettingsMenuMinimumWidth() const { return R (std::max ((float) getHeight() * 2.8f, 130.0f)); }

juce::PopupMenu::Options MenuBar::menuOptions (juce::Component& target, int minimumWidth) const
{
    return juce::PopupMenu::Options()
        .withTargetComponent (&target)
        .withMinimumWidth (minimumWidth)
        .withStandardItemHeight (menuLook.standardItemHeight);
}

void MenuBar::resized()
{
    const auto W = (float) getWidth();
    const auto H = (float) getHeight();

    updateMenuLookSizes();

    // Worked for an 800 by 40 bar: e = 6 (4.8 is below 6), f = 24, s = 24, gap = 4, y = 8. Undo
    // sits at x 14 and Redo at 34, so they share 4 pixels. C = 192 and P = 246.4, so Presets is at
    // (246, 6) and is 192 by 24. Save is at x 446 and is 72 wide. I = 32, so Settings is at (720,
    // 4) and is 32 square. Icons are 17.92 pixels, and the gear is 16.
    const auto e = std::max (H * 0.12f, 6.0f);
    const auto f = std::max (H * 0.9f - 2.0f * e, 18.0f);
    const auto s = R (f);
    const auto gap = T (std::max (f * 0.2f, 1.0f));
    const auto y = R ((H - (float) s) * 0.5f);

    undoButton.setBounds (R (W * 0.01f + e), y, s, s);
    // Redo's x leaves out Undo's share of the width, so the two boxes overlap a
    // little; the icons inside them do not.
    redoButton.setBounds (gap + s + R (e), y, s, s);

    const auto C = R (W * 0.24f);
    const auto P = W * 0.5f - 0.8f * (float) C;
    // Presets and Save are placed at y = R(e), not at the centred y used for Undo and Redo.
    presetButton.setBounds (R (P), R (e), C, s);
    saveButton.setBounds (R (P + (float) C + W * 0.01f), R (e), R (H * 1.8f), s);

    const auto I = H * 0.8f;
    settingsButton.setBounds (R (W * 0.9f), T ((H - I) * 0.5f), T (I), T (I));

    undoButton.setIconSize (0.56f * I, 0.56f * I);
    redoButton.setIconSize (0.56f * I, 0.56f * I);
    settingsButton.setIconSize (0.5f * I, 0.5f * I);
}

void MenuBar::refreshPresetButtonText()
{
    // "Presets" stands when there is no processor or when the trimmed display name is empty.
    juce::String name ("Presets");

    if (processor != nullptr)
    {
        name = processor->getCurrentPresetDisplayName().trim();
        if (name.isEmpty())
            name = "Presets";
    }

    // The file name left when every character of a name was dropped is not a name.
    if (name == "Preset")
        name = "Presets";

    presetButton.setButtonText (name + presetButtonSuffix);
    presetButton.repaint();
}

void MenuBar::refreshUndoRedoButtons()
{
    undoButton.setEnabled (processor != nullptr && processor->canUndo());
    redoButton.setEnabled (processor != nullptr && processor->canRedo());
}

// Besides refreshing the text and the enabled states, each tick also makes Undo and Redo visible
// again.
void MenuBar::timerCallback()
{
    refreshPresetButtonText();
    undoButton.setVisible (true);
    redoButton.setVisible (true);
    refreshUndoRedoButtons();
}

MenuBar::GuiScalePreset MenuBar::getSavedDefaultGuiScalePreset() const
{
    // Without preferences, the default is always 100 %.
    return userPreferences != nullptr ? userPreferences->getDefaultGuiScalePreset() : GuiScalePreset::scale100;
}
