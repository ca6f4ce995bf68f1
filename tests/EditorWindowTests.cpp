// The editor in a real window on an X server, driven by pointer and key events
// the server itself makes. The sizes expected come from the screen the server
// has (its whole area is the user area when no panel takes space).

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
    const auto opening = t.screen.opening();
    const auto bar = ScreenSizes::barHeight (opening.height);
    EXPECT_EQ (t.size(), opening);
    EXPECT_EQ (e.getMenuBar().getBounds(), juce::Rectangle<int> (0, 0, opening.width, bar));
    EXPECT_EQ (e.getMainFace().getBounds(), juce::Rectangle<int> (0, bar, opening.width, opening.height - bar));
    EXPECT_EQ (t.saved(), opening);
    EXPECT_TRUE (e.getMenuBar().settingsButton.isVisible());
    EXPECT_TRUE (e.isResizable());
    EXPECT_NE (e.getPeer(), nullptr);
}

TEST (EditorWindow, SizesKeptAndDiscardedAsTheUserExpects)
{
    const ScreenSizes screen;
    const auto at150 = screen.at (GuiScalePreset::scale150), at50 = screen.at (GuiScalePreset::scale50);

    const struct
    {
        const char* what;
        std::function<void (EditorWindow&)> before;
        std::function<Size (EditorWindow&)> action; // the size the window should then have
    } cases[] = {
        { "a default of 150 % opens a new instance at that size", [] (EditorWindow& t) { t.writeDefaultPreset ("150"); },
          [&] (EditorWindow&) { return at150; } },
        { "the scale menu at 150 %", {},
          [&] (EditorWindow& t)
          {
              t.chooseSettingsItem (item150);
              return at150;
          } },
        { "the scale menu at 50 %", {},
          [&] (EditorWindow& t)
          {
              t.chooseSettingsItem (item50);
              return at50;
          } },
        { "a corner drag, closed and reopened", {},
          [&] (EditorWindow& t)
          {
              const auto corner = t.editor->getScreenBounds().getBottomRight() - juce::Point<int> (4, 4);
              XInput::drag (corner, corner + ScreenSizes::dragBy);
              EXPECT_TRUE (XInput::waitFor ([&] { return t.size() == screen.userSized(); }))
                  << t.size() << " after a drag to " << screen.userSized();
              t.close();
              t.writeDefaultPreset ("50");
              t.open();
              return screen.userSized();
          } },
        { "a restored state without a saved size", {},
          [&] (EditorWindow& t)
          {
              t.editor->setSize (screen.userSized().width, screen.userSized().height);
              t.close();
              auto state = t.p.createFullState();
              state.setProperty ("uiSavedWindowSizeSet", false, nullptr);
              t.p.restoreFullState (state, true);
              t.open();
              return screen.opening();
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EditorWindow t;
        if (c.before)
            c.before (t);
        t.open();
        const auto expected = c.action (t);
        EXPECT_EQ (t.size(), expected);
        EXPECT_EQ (t.saved(), expected);
        EXPECT_EQ (t.editor->getMenuBar().getHeight(), ScreenSizes::barHeight (expected.height));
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
    EXPECT_EQ (t.size(), t.screen.opening());
    EXPECT_FALSE (prefs.exists());

    // A size picked with auto-save off resizes this window only.
    const auto at125 = t.screen.at (GuiScalePreset::scale125);
    t.chooseSettingsItem (item125);
    EXPECT_EQ (t.size(), at125);
    EXPECT_EQ (bar.guiScalePreset, GuiScalePreset::scale125);
    EXPECT_EQ (e.getCurrentGuiScalePreset(), GuiScalePreset::scale125);
    EXPECT_FALSE (prefs.exists());

    // That size came from the preset, so a host's new content scale chooses
    // it again for the display at that scale, and going back restores it.
    e.setScaleFactor (2.0f);
    const auto atScale2 = t.screen.openingAtScale (2.0f, GuiScalePreset::scale125);
    EXPECT_TRUE (XInput::waitFor ([&] { return t.size() == atScale2; })) << t.size() << " not " << atScale2;
    e.setScaleFactor (1.0f);
    EXPECT_TRUE (XInput::waitFor ([&] { return t.size() == at125; })) << t.size();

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
    EXPECT_EQ (t.size(), t.screen.at (GuiScalePreset::scale50));

    // "Make Default" again switches auto-save off and keeps the stored default.
    t.chooseSettingsItem (makeDefaultItem);
    XInput::waitFor ([] { return XInput::findMenuWindow() != nullptr; });
    XInput::pressKey (XK_Escape);
    EXPECT_FALSE (bar.userPreferences->isGuiScaleAutoSaveEnabled());
    EXPECT_EQ (bar.getSavedDefaultGuiScalePreset(), GuiScalePreset::scale50);
}
