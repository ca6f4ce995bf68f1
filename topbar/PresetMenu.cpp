// The preset button's menu: factory presets, then each user preset's Load,
// Rename and Delete.

#include "topbar/MenuBar.h"
#include "topbar/PresetMenuIds.h"

// Needs a processor. Item ids carry only a kind and a list index, and are decoded later against
// freshly fetched lists.
juce::PopupMenu MenuBar::createPresetMenu()
{
    jassert (processor != nullptr);
    const auto currentName = processor->getCurrentPresetName();
    const auto currentIsUser = processor->isCurrentPresetUser();

    juce::PopupMenu menu;
    menu.setLookAndFeel (&menuLook);
    menu.addSectionHeader ("Factory Presets");

    const auto factoryNames = processor->getFactoryPresetNames();
    // A factory item is ticked only while the current preset is not a user one, so a user preset
    // with a factory preset's name does not tick the factory entry too.
    for (int i = 0; i < factoryNames.size(); ++i)
        menu.addItem (PresetMenuIds::idFor (PresetMenuIds::Kind::factory, i), factoryNames[i], true,
                      !currentIsUser && currentName == factoryNames[i]);

    const auto userNames = processor->getUserPresetNames();
    // The separator and header appear only when at least one user preset exists.
    if (!userNames.isEmpty())
    {
        menu.addSeparator();
        menu.addSectionHeader ("User Presets");

        for (int i = 0; i < userNames.size(); ++i)
        {
            juce::PopupMenu sub;
            sub.setLookAndFeel (&menuLook);
            sub.addItem (PresetMenuIds::idFor (PresetMenuIds::Kind::load, i), "Load");
            sub.addItem (PresetMenuIds::idFor (PresetMenuIds::Kind::rename, i), "Rename");
            sub.addItem (PresetMenuIds::idFor (PresetMenuIds::Kind::remove, i), "Delete");
            // Load, Rename and Delete share index i, so each decodes to the same user preset.
            menu.addSubMenu (userNames[i], sub);
        }
    }

    return menu;
}

void MenuBar::showPresetMenu()
{
    if (processor == nullptr)
        return;

    updateMenuLookSizes();
    // The choice arrives after this call returns; the safe pointer drops it if the bar was deleted
    // meanwhile.
    createPresetMenu().showMenuAsync (menuOptions (presetButton, getPresetMenuMinimumWidth()), [safeThis = juce::Component::SafePointer<MenuBar> (this)] (int result)
                        {
                            if (safeThis != nullptr)
                                safeThis->handlePresetMenuResult (result);
                        });
}

void MenuBar::handlePresetMenuResult (int result)
{
    // Zero means the menu closed without a choice.
    if (result == 0 || processor == nullptr)
        return;

    // Resolved against the lists as they are now: the folder may have changed
    // while the menu was open.
    const auto item = PresetMenuIds::decode (result);
    const auto names = item.kind == PresetMenuIds::Kind::factory ? processor->getFactoryPresetNames()
                                                                   : processor->getUserPresetNames();

    // Rejects kind none and an index past the current list, for example the last user preset
    // deleted while its submenu was open.
    if (item.kind == PresetMenuIds::Kind::none || !juce::isPositiveAndBelow (item.index, names.size()))
        return;

    const auto name = names[item.index];

    switch (item.kind)
    {
        case PresetMenuIds::Kind::factory:
            processor->applyFactoryPreset (name);
            refreshPresetButtonText();
            break;
        // Unlike a factory preset, the button text changes only when the load reports success.
        case PresetMenuIds::Kind::load:
            if (processor->loadUserPreset (name))
                refreshPresetButtonText();
            break;
        // These only open dialogs; the work happens in their callbacks.
        case PresetMenuIds::Kind::rename: showRenamePresetDialog (name); break;
        case PresetMenuIds::Kind::remove: confirmDeletePreset (name); break;
        case PresetMenuIds::Kind::none: break;
    }
}
