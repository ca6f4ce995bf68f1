#pragma once

#include "ProcessorHarness.h"
#include "ScreenSizes.h"
#include "TestScopes.h"
#include "XInput.h"
#include "editor/PluginEditor.h"

#include <gtest/gtest.h>

/** A processor, a per-user folder of its own and the editor in a window. */
struct EditorWindow
{
    ~EditorWindow() { close(); }

    ZeriZaRirodAudioProcessorEditor& open()
    {
        editor.reset (static_cast<ZeriZaRirodAudioProcessorEditor*> (p.createEditor()));
        editor->setTopLeftPosition (20, 20);
        // A window the window manager manages, where there is one, as a host's
        // plug-in window is: it places, stacks and focuses it and its dialogs.
        editor->addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
        editor->setVisible (true);
        // Until then a size from outside is not the user's (see isOpening). It
        // opens for at most that long once on screen, however long a loaded
        // machine takes to show it.
        XInput::waitFor ([this] { return !editor->isOpening(); },
                         (int) ZeriZaRirodAudioProcessorEditor::longestOpeningMilliseconds + 5000);
        return *editor;
    }

    void close()
    {
        editor = nullptr;
        XInput::dispatchPending();
    }

    WindowSizing::Size size() const { return { editor->getWidth(), editor->getHeight() }; }

    WindowSizing::Size saved() const
    {
        EXPECT_TRUE (p.savedWindowSizeSet.load());
        return { (int) p.savedWindowWidth.load(), (int) p.savedWindowHeight.load() };
    }

    void writeDefaultPreset (const char* value)
    {
        auto file = UserPreferences::getSettingsFile (AppInfo());
        file.create();
        file.replaceWithText (juce::String ("<PROPERTIES><VALUE name=\"defaultGuiScalePreset\" val=\"") + value
                              + "\"/></PROPERTIES>");
    }

    /** Clicks `button`, then in the menu that opens the item at each index of
        `path` in turn (the item's place in the menu, headers and separators
        counted), each next index in the sub-menu the previous click opened. */
    static void chooseFromMenu (juce::Component& button, std::initializer_list<int> path)
    {
        XInput::click (button);
        juce::Component* previous = nullptr;

        for (auto index : path)
        {
            ASSERT_TRUE (XInput::waitFor ([&] {
                auto* menu = XInput::findMenuWindow();
                return menu != nullptr && menu != previous;
            }, 5000)) << "no menu opened";
            previous = XInput::findMenuWindow();
            // A menu takes no click in its first quarter second, so that the
            // click that opened it does not also choose from it.
            XInput::pump (300);
            ASSERT_LT (index, previous->getNumChildComponents());
            XInput::click (*previous->getChildComponent (index));
        }

        XInput::waitFor ([] { return XInput::findMenuWindow() == nullptr; }, 3000);
    }

    void chooseSettingsItem (int index) { chooseFromMenu (editor->getMenuBar().settingsButton, { index }); }

    ScopedConfigHome home;
    const ScreenSizes screen;
    ProcessorHarness h;
    ZeriZaRirodAudioProcessor& p = *h.processor;
    std::unique_ptr<ZeriZaRirodAudioProcessorEditor> editor;
};

