#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** The top bar's one button class. It draws itself, with no look-and-feel:

    - with text, a dark rounded box holding bold light text (the preset and
      Save buttons);
    - without text, an optional round hover highlight, then either its
      drawable (the Settings gear) or one of the built-in undo, redo and gear
      icons.

    While the button or any parent is disabled every colour is drawn at 35 %
    opacity; only the drawable keeps its full opacity. Clicks are the
    owner's business, through onClick. */
class IconButton : public juce::Button
{
public:
    enum IconKind
    {
        none,
        gear,
        undo,
        redo
    };

    /** The name is the component's name only: the button has no text until setButtonText(). */
    explicit IconButton (const juce::String& name);

    /** Shown in icon mode in place of any built-in icon. */
    void setIcon (std::unique_ptr<juce::Drawable> newIcon);
    /** Drawn in icon mode when there is no drawable. */
    void setBuiltInIcon (IconKind kind);
    /** The icon box in pixels, in place of the default proportion of the button. */
    void setIconSize (float width, float height);
    /** Whether icon mode shows the round highlight under the mouse and while pressed. */
    void setHoverHighlight (bool shouldHighlight);

protected:
    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    void paintText (juce::Graphics&, bool highlighted, bool down, float opacity) const;
    void paintIcon (juce::Graphics&, bool highlighted, bool down, float opacity) const;
    void paintArrow (juce::Graphics&, juce::Rectangle<float> area, bool highlighted, bool down, float opacity) const;
    void paintGear (juce::Graphics&, juce::Rectangle<float> area, float opacity) const;
    /** The explicit icon size capped by the space it sits in, or else a square of
        the default side; centred in that space. */
    juce::Rectangle<float> iconBox (juce::Rectangle<float> space, float defaultSide) const;

    std::unique_ptr<juce::Drawable> icon;
    IconKind builtInIcon = IconKind::none;
    bool hasExplicitIconSize = false;
    float iconWidth = 0.0f, iconHeight = 0.0f;
    bool hoverHighlight = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IconButton)
};
