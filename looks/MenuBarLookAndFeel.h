#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The dark look of the top bar's popup menus (the preset menu and the
    settings menu). The bar rewrites the three sizes from its own height
    whenever it is laid out and before it opens a menu. A ticked item is shown
    only by bold text, except the "Make Default" item, which has a check box. */
class MenuBarLookAndFeel : public juce::LookAndFeel_V4
{
public:
    float itemFontHeight = 14.0f;
    float sectionHeaderFontHeight = 13.0f;
    int standardItemHeight = 30;

    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;

    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;

    void drawPopupMenuSectionHeader (juce::Graphics&, const juce::Rectangle<int>& area,
                                     const juce::String& sectionName) override;

    juce::Font getPopupMenuFont() override;

    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                    int& idealWidth, int& idealHeight) override;
};
