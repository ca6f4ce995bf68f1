#pragma once

#include "editor/EmbeddedKeyboardFocus.h"
#include "editor/UserPreferences.h"
#include "editor/WindowSizing.h"
#include "face/ZeriZaRirodGUI.h"
#include "plugin/PluginProcessor.h"
#include "topbar/MenuBar.h"

/** The plug-in window: the top bar above the main face, sized from the display
    and the GUI scale preset, resizable at a fixed aspect ratio, and reopening
    at the size last left (kept in the processor, in the editor's own pixels). */
class ZeriZaRirodAudioProcessorEditor : public juce::AudioProcessorEditor, private juce::Timer
{
public:
    explicit ZeriZaRirodAudioProcessorEditor (ZeriZaRirodAudioProcessor&);
    ~ZeriZaRirodAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    /** A host's content scale makes the window larger on screen; the sizing then
        keeps it within the display at that scale. */
    void setScaleFactor (float newScale) override;

    /** The window size for currentGuiScalePreset on the display the editor is on. */
    WindowSizing::Size getAppWindowBounds() const;

    /** Limits, aspect ratio, then the saved size (clamped) or the preset's size. */
    void applyWindowSizing();

    /** True from construction until the window has been on screen, unresized
        from outside, for settleMilliseconds (at most longestOpeningMilliseconds
        on screen, or until the user presses in it). Meanwhile sizes from
        outside are laid out but not kept, and the size the editor opened with
        is put back at the end. */
    bool isOpening() const;
    static constexpr juce::uint32 settleMilliseconds = 250, longestOpeningMilliseconds = 2000;

    void mouseDown (const juce::MouseEvent&) override;

    /** Tab closes an open value field, keeping what was typed; the Standalone
        app then keeps it from moving the keyboard on to the window's own
        buttons. Uses no other key. */
    bool keyPressed (const juce::KeyPress&) override;

    ZeriZaRirodGUI& getMainFace() { return mainFace; }
    MenuBar& getMenuBar() { return menuBar; }
    MenuBar::GuiScalePreset getCurrentGuiScalePreset() const { return currentGuiScalePreset; }

private:
    /** The user area of the editor's display in the editor's own pixels: the
        display's logical area divided by the host's content scale. */
    WindowSizing::Size getUsableArea() const;

    void timerCallback() override;
    void finishOpening();

    ZeriZaRirodAudioProcessor& audioProcessor;
    AppInfo appInfo;
    ZeriZaRirodGUI mainFace;
    // Before the top bar, which keeps a pointer to it.
    UserPreferences userPreferences;
    MenuBar menuBar;
    bool applyingWindowSizing = false;
    MenuBar::GuiScalePreset currentGuiScalePreset = MenuBar::GuiScalePreset::scale100;
    float hostScale = 1.0f;
    bool sizeFromPreset = false;
    bool opening = true;
    juce::uint32 lastOutsideResize = juce::Time::getMillisecondCounter(), shownSince = lastOutsideResize;
    EmbeddedKeyboardFocus keyboardFocus { *this, EmbeddedKeyboardFocus::isEmbeddedBy (audioProcessor.wrapperType) };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZeriZaRirodAudioProcessorEditor)
};
