#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** The keyboard for an editor that a host shows inside a window of its own
    (VST3 and LV2 on X11).

    The framework's window takes the X input focus whenever one of its
    components asks for the keyboard, grants the request only if the X focus
    is inside its window right after, and then keeps the focus: a text field
    opened while the host or its window manager moves the focus stays deaf,
    and once the editor has the focus the host hears no key at all, space for
    its transport included. This class, given the editor:

    - makes a text field that opened from a click really hold the focus, also
      when the framework refused it or the window manager, activating the
      host's window on that click, handed the focus to the host right after;
    - gives the X focus back to the host's window that had it once no text
      field of the editor is open any more;
    - sends the keys that nothing in the editor uses to the host's window as
      key events, the way an embedded window hands up keys it does not take.

    It does nothing for an editor that is a window of its own (Standalone). */
class EmbeddedKeyboardFocus : private juce::FocusChangeListener,
                              private juce::MouseListener,
                              private juce::KeyListener,
                              private juce::ComponentListener,
                              private juce::Timer
{
public:
    EmbeddedKeyboardFocus (juce::Component& editor, bool hostEmbedsEditor);
    ~EmbeddedKeyboardFocus() override;

    /** Whether a host of this format shows the editor inside a window of its
        own (on X11 both plug-in formats do; the Standalone app does not). */
    static bool isEmbeddedBy (juce::AudioProcessor::WrapperType);

private:
    void globalFocusChanged (juce::Component* focused) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    bool keyPressed (const juce::KeyPress&, juce::Component*) override;
    void componentParentHierarchyChanged (juce::Component&) override;
    void timerCallback() override;

    /** Puts the X focus and the keyboard on the open text field; false when
        no field is open. */
    bool claimFocusForOpenField();

    /** The editor's text field that is open, if any. */
    juce::TextEditor* findOpenTextField() const;
    bool isOurs (juce::Component*) const;

    juce::Component& editor;
    const bool embedded;
    juce::Component::SafePointer<juce::Component> keySource;
    unsigned long hostFocusWindow = 0;
    bool holdingFocus = false;
    juce::uint32 claimUntil = 0;
    juce::uint32 lastForwardTime = 0;
    int lastForwardKey = 0;

    JUCE_DECLARE_NON_COPYABLE (EmbeddedKeyboardFocus)
};
