#pragma once

#include "lv2/Lv2Plugin.h"

#include <lv2/ui/ui.h>

#include <juce_gui_basics/juce_gui_basics.h>

/** The editor inside a host's window, for our LV2 plug-ins.

    Every parameter change the editor makes (knob, typed value, toggle,
    preset, undo and redo) goes to the host through its write function, so
    the host's controls, automation and project follow; a change the user
    makes with a knob is wrapped in a touch gesture, where the host offers
    touch, so that Touch, Latch and Write automation record it, and any other
    is touched for its one write. Values the host sends (its automation, its
    generic controls, its presets) move the editor. The host drives the
    framework's event loop through the idle interface. */
class Lv2Ui : private juce::Component,
              private juce::ComponentListener,
              private juce::AudioProcessorListener
{
public:
    struct HostFeatures
    {
        LV2UI_Write_Function write = nullptr;
        LV2UI_Controller controller = nullptr;
        void* parentWindow = nullptr;
        const LV2UI_Resize* resize = nullptr;
        const LV2UI_Touch* touch = nullptr;
        float scaleFactor = 1.0f;
    };

    Lv2Ui (Lv2Plugin&, const HostFeatures&);
    ~Lv2Ui() override;

    bool hasEditor() const { return editor != nullptr; }
    LV2UI_Widget getWidget() { return (LV2UI_Widget) getWindowHandle(); }

    void portEvent (uint32_t port, uint32_t size, uint32_t format, const void* data);
    int idle();

    /** The host resized its window. */
    int resizeFromHost (int width, int height);

private:
    void resized() override;
    void paint (juce::Graphics&) override;
    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override;
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override;
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override;
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    /** Changes on the editor's thread that did not come from the host. */
    bool isEditorChange (int index) const;
    void touch (int index, bool grabbed);
    void tellHostEditorSize();

    // First: the editor's events run on the host's thread from here on.
    messageLoop::ForEditor eventLoop;

    Lv2Plugin& plugin;
    ZeriZaRirodAudioProcessor& processor;
    const HostFeatures host;
    std::unique_ptr<juce::AudioProcessorEditor> editor;

    std::array<bool, numParams> gestureHeld {};
    std::array<float, numParams> lastWritten {};
    std::array<juce::uint32, numParams> lastWriteTime {};
    int applyingHostValue = -1;
    bool resizingForHost = false;

    JUCE_DECLARE_NON_COPYABLE (Lv2Ui)
};
