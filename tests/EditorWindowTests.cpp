// The editor in a real window on an X server whose screen is 1920 x 1055 (its
// whole area is the user area when no panel takes space), driven by pointer
// and key events the server itself makes.

#include "EditorWindow.h"

#include <gtest/gtest.h>

#include <X11/keysym.h>

namespace
{
using Size = WindowSizing::Size;

// Items of the settings menu, as the menu window holds them.
constexpr int item50 = 1, item125 = 4, item150 = 5, makeDefaultItem = 7;
} // namespace

TEST (EditorWindow, NewInstanceOpensAtTheDisplaysSize)
{
    EditorWindow t;
    auto& e = t.open();
    EXPECT_EQ (t.size(), (Size{ 837, 654 }));
    EXPECT_EQ (e.getMenuBar().getBounds(), juce::Rectangle<int> (0, 0, 837, 59));
    EXPECT_EQ (e.getMainFace().getBounds(), juce::Rectangle<int> (0, 59, 837, 595));
    EXPECT_EQ (t.saved(), (Size{ 837, 654 }));
    EXPECT_TRUE (e.getMenuBar().settingsButton.isVisible());
    EXPECT_TRUE (e.isResizable());
    EXPECT_NE (e.getPeer(), nullptr);
}

TEST (EditorWindow, SizesKeptAndDiscardedAsTheUserExpects)
{
    const struct
    {
        const char* what;
        std::function<void (EditorWindow&)> before, action;
        Size expected;
        int barHeight; // 9 % of the height, rounded
    } cases[] = {
        { "a default of 150 % opens a new instance at that size", [] (EditorWindow& t) { t.writeDefaultPreset ("150"); },
          {}, { 1256, 981 }, 88 },
        { "the scale menu at 150 %", {}, [] (EditorWindow& t) { t.chooseSettingsItem (item150); }, { 1256, 981 }, 88 },
        { "the scale menu at 50 %", {}, [] (EditorWindow& t) { t.chooseSettingsItem (item50); }, { 419, 327 }, 29 },
        { "a corner drag, closed and reopened",
          {},
          [] (EditorWindow& t)
          {
              const auto corner = t.editor->getScreenBounds().getBottomRight() - juce::Point<int> (4, 4);
              XInput::drag (corner, corner + juce::Point<int> (163, 127));
              EXPECT_EQ (t.size(), (Size{ 1000, 781 }));
              t.close();
              t.writeDefaultPreset ("50");
              t.open();
          },
          { 1000, 781 }, 70 },
        { "a restored state without a saved size",
          {},
          [] (EditorWindow& t)
          {
              t.editor->setSize (1000, 781);
              t.close();
              auto state = t.p.createFullState();
              state.setProperty ("uiSavedWindowSizeSet", false, nullptr);
              t.p.restoreFullState (state, true);
              t.open();
          },
          { 837, 654 }, 59 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EditorWindow t;
        if (c.before)
            c.before (t);
        t.open();
        if (c.action)
            c.action (t);
        EXPECT_EQ (t.size(), c.expected);
        EXPECT_EQ (t.saved(), c.expected);
        EXPECT_EQ (t.editor->getMenuBar().getHeight(), c.barHeight);
    }
}

TEST (EditorWindow, SizeBelowTheMinimumIsLaidOutButNotSaved)
{
    EditorWindow t;
    auto& e = t.open();
    e.setSize (1000, 781);
    e.setSize (390, 305);
    EXPECT_EQ (e.getMenuBar().getBounds(), juce::Rectangle<int> (0, 0, 390, 27));
    EXPECT_EQ (e.getMainFace().getBounds(), juce::Rectangle<int> (0, 27, 390, 278));
    EXPECT_EQ (t.saved(), (Size{ 1000, 781 }));
}

TEST (EditorWindow, SettingsMenuThroughRealClicks)
{
    EditorWindow t;
    auto& e = t.open();
    auto& bar = e.getMenuBar();
    const auto prefs = UserPreferences::getSettingsFile (AppInfo());

    // Dismissing changes nothing.
    XInput::click (bar.settingsButton);
    ASSERT_TRUE (XInput::waitFor ([] { return XInput::findMenuWindow() != nullptr; }));
    XInput::pressKey (XK_Escape);
    EXPECT_TRUE (XInput::waitFor ([] { return XInput::findMenuWindow() == nullptr; }));
    EXPECT_EQ (t.size(), (Size{ 837, 654 }));
    EXPECT_FALSE (prefs.exists());

    // A size picked with auto-save off resizes this window only.
    t.chooseSettingsItem (item125);
    EXPECT_EQ (t.size(), (Size{ 1046, 817 }));
    EXPECT_EQ (bar.guiScalePreset, GuiScalePreset::scale125);
    EXPECT_EQ (e.getCurrentGuiScalePreset(), GuiScalePreset::scale125);
    EXPECT_FALSE (prefs.exists());

    // That size came from the preset, so a host's new content scale chooses
    // it again for the display at that scale, and going back restores it.
    e.setScaleFactor (2.0f);
    const auto atScale2 = WindowSizing::getAppWindowBounds (AppInfo(), { 960, 528 }, GuiScalePreset::scale125);
    EXPECT_TRUE (XInput::waitFor ([&] { return t.size() == atScale2; })) << t.size() << " not " << atScale2;
    e.setScaleFactor (1.0f);
    EXPECT_TRUE (XInput::waitFor ([&] { return t.size() == Size{ 1046, 817 }; })) << t.size();

    // "Make Default" stores the current size as the default and opens the menu again.
    t.chooseSettingsItem (makeDefaultItem);
    EXPECT_TRUE (XInput::waitFor ([] { return XInput::findMenuWindow() != nullptr; })) << "the menu did not reopen";
    EXPECT_TRUE (bar.userPreferences->isGuiScaleAutoSaveEnabled());
    EXPECT_EQ (bar.getSavedDefaultGuiScalePreset(), GuiScalePreset::scale125);
    XInput::pressKey (XK_Escape);
    XInput::waitFor ([] { return XInput::findMenuWindow() == nullptr; });

    // With auto-save on, the choice is stored before the window resizes.
    bool storedFirst = false;
    auto resize = bar.onGuiScalePresetChanged;
    bar.onGuiScalePresetChanged = [&] (GuiScalePreset preset)
    {
        storedFirst = bar.getSavedDefaultGuiScalePreset() == preset;
        resize (preset);
    };
    t.chooseSettingsItem (item50);
    EXPECT_TRUE (storedFirst);
    EXPECT_EQ (t.size(), (Size{ 419, 327 }));

    // "Make Default" again switches auto-save off and keeps the stored default.
    t.chooseSettingsItem (makeDefaultItem);
    XInput::waitFor ([] { return XInput::findMenuWindow() != nullptr; });
    XInput::pressKey (XK_Escape);
    EXPECT_FALSE (bar.userPreferences->isGuiScaleAutoSaveEnabled());
    EXPECT_EQ (bar.getSavedDefaultGuiScalePreset(), GuiScalePreset::scale50);
}
