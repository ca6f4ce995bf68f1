/*
 * Renders parts of the editor to images without a window or display, using the plug-in's own
 * classes. Each render function builds the real component, sizes it, runs the top bar's timer
 * callback once so that polled state such as the preset name and undo history appears, and then
 * snapshots it. A popup menu has no component to snapshot here, so paintMenu measures each item
 * with the bar's look, stacks the items and draws them into an image. renderMenu and renderDialog
 * pick their subject by string, and renderDialog returns an empty image for a name it does not
 * know.
 */
#include "WindowSnapshots.h"

#include "editor/PluginEditor.h"
#include "topbar/MenuBar.h"
#include "topbar/PresetDialog.h"

namespace WindowSnapshots
{
namespace
{
// Captures the whole component, from its own origin to its full size.
juce::Image snapshot (juce::Component& c) { return c.createComponentSnapshot (c.getLocalBounds()); }

/** A popup menu drawn item by item with its look, stacked as the framework's
    menu window stacks them. */
juce::Image paintMenu (const juce::PopupMenu& menu, MenuBarLookAndFeel& look, int minimumWidth)
{
    // Points into the menu's own items, so a Row is only good while the menu passed in is alive,
    // which holds for the length of this call.
    struct Row
    {
        const juce::PopupMenu::Item* item;
        int height;
    };

    std::vector<Row> rows;
    int width = minimumWidth;

    // First pass, measuring only: the width becomes the largest of minimumWidth and every item's
    // ideal width. With a minimum of 180 and ideal widths of 120 and 210, the width is 210.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        auto& item = it.getItem();
        // The look's size query writes the ideal size into w and h.
        int w = 80, h = 16;
        look.getIdealPopupMenuItemSize (item.text, item.isSeparator, look.standardItemHeight, w, h);
        width = std::max (width, w);
        rows.push_back ({ &item, h });
    }

    // The height is twice the border plus the sum of the row heights. With a border of 4 and rows
    // of 20, 20 and 8, that is 56.
    const auto border = look.getPopupMenuBorderSize();
    int height = 2 * border;
    for (const auto& r : rows)
        height += r.height;

    // The third argument asks for a cleared, transparent image, so anything the background leaves
    // undrawn stays see-through.
    juce::Image image (juce::Image::ARGB, width + 2 * border, height, true);
    juce::Graphics g (image);
    look.drawPopupMenuBackground (g, image.getWidth(), image.getHeight());

    // Second pass: each row is drawn at a running y, inset by the border on the left, in the width
    // found above.
    int y = border;
    for (const auto& r : rows)
    {
        const juce::Rectangle<int> area (border, y, width, r.height);
        const auto& item = *r.item;

        // Items are never drawn highlighted. A submenu arrow is drawn only for items with a
        // submenu. An item whose colour is the default Colour() passes no colour at all.
        if (item.isSectionHeader)
            look.drawPopupMenuSectionHeader (g, area, item.text);
        else
            look.drawPopupMenuItem (g, area, item.isSeparator, item.isEnabled, false, item.isTicked,
                                    item.subMenu != nullptr, item.text, item.shortcutKeyDescription,
                                    item.image.get(), item.colour == juce::Colour() ? nullptr : &item.colour);
        y += r.height;
    }

    return image;
}
} // namespace

// The bar's constructor hides Settings, so it is shown here. The one timer callback fills in the
// preset name and the undo and redo states. The hover string is compared, ignoring case, with each
// button's name ("Undo", "Redo", "Presets", "Save", "Settings"); when nothing matches, no button
// is drawn as hovered.
juce::Image renderTopBar (ZeriZaRirodAudioProcessor& processor, int width, int height, const juce::String& hover)
{
    MenuBar bar;
    bar.processor = &processor;
    bar.settingsButton.setVisible (true);
    bar.setSize (width, height);
    bar.timerCallback();

    for (auto* b : { &bar.undoButton, &bar.redoButton, &bar.presetButton, &bar.saveButton, &bar.settingsButton })
        if (b->getName().equalsIgnoreCase (hover))
            b->setState (juce::Button::buttonOver);

    return snapshot (bar);
}

juce::Image renderEditor (ZeriZaRirodAudioProcessor& processor, int displayWidth, int displayHeight,
                          GuiScalePreset preset)
{
    const auto size = WindowSizing::getAppWindowBounds (AppInfo(), { displayWidth, displayHeight }, preset);
    ZeriZaRirodAudioProcessorEditor editor (processor);
    // With no display the editor cannot size itself; it is given the size it
    // would take on the display asked for.
    editor.setSize (size.width, size.height);
    editor.getMenuBar().timerCallback();
    return snapshot (editor);
}

juce::Image renderMenu (ZeriZaRirodAudioProcessor& processor, const juce::String& which, int barHeight,
                        GuiScalePreset ticked, bool makeDefaultTicked)
{
    MenuBar bar;
    bar.processor = &processor;
    // setSize runs resized, which derives the menu look's font and item sizes from the height. The
    // width is only big enough for a plausible layout. With a height of 40, the bar is 560 wide
    // and items are R(13.2) = 13 high.
    bar.setSize (barHeight * 14, barHeight);
    // The preset to show as ticked is the bar's own field, set before the menu is built.
    bar.guiScalePreset = ticked;

    // Any other string than "presets" draws the settings menu.
    if (which == "presets")
        return paintMenu (bar.createPresetMenu(), bar.menuLook, bar.getPresetMenuMinimumWidth());

    auto menu = bar.createSettingsMenu();
    if (makeDefaultTicked)
    {
        // The flag lives in the preferences file; the picture shows it on without writing one.
        juce::PopupMenu withTick;
        // The iterator yields items that cannot be changed, so each item is copied into a new
        // menu. Only the item with the make-default id gains a tick; all others are copied
        // unchanged.
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            auto item = it.getItem();
            if (item.itemID == MenuBar::settingsMenuMakeDefaultId)
                item.isTicked = true;
            withTick.addItem (item);
        }
        menu = withTick;
    }

    return paintMenu (menu, bar.menuLook, bar.getSettingsMenuMinimumWidth());
}

juce::Image renderDialog (const juce::String& which, int editorWidth, int editorHeight, const juce::String& name)
{
    std::unique_ptr<PresetDialog> dialog;

    if (which == "save")
        dialog = PresetDialog::createSaveDialog (name);
    else if (which == "rename")
        dialog = PresetDialog::createRenameDialog (name);
    else if (which == "overwrite")
        dialog = PresetDialog::createOverwriteQuestion (name);
    else if (which == "delete")
        dialog = PresetDialog::createDeleteQuestion (name);
    else if (which == "success")
        dialog = PresetDialog::createSuccessMessage ("Success", PresetDialog::savedText (name));
    else
        return {};

    // Sized as the top bar sizes a dialog over an editor of that size.
    const auto size = PresetDialog::fittedSize ({ dialog->getWidth(), dialog->getHeight() }, { editorWidth, editorHeight });
    dialog->setSize (size.x, size.y);
    return snapshot (*dialog);
}
} // namespace WindowSnapshots
