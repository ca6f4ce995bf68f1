#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

/** What the window system is told about a dialog opened over the editor.

    A window manager places, stacks and focuses a new window by what it knows
    of it. A window that says nothing is a stranger: it may be put anywhere and
    left without the keyboard. A dialog that names the window it belongs to
    (transient-for) and calls itself a dialog is kept over that window and
    given the keyboard, as users expect of a dialog they just asked for. */
namespace DialogWindowHints
{
/** Tells the window system that `dialog` is a dialog of the top-level window
    holding `owner` (for a plug-in, the host's window around the editor). Call
    it once the dialog is on the desktop and before it is made visible: window
    managers read these hints when the window is mapped. Does nothing where the
    windowing system has no such hints. */
void markAsDialogOf (juce::Component& dialog, juce::Component& owner);

/** Where the window system has the component's window on the screen, once
    it is viewable: the truth, which the framework learns only from events it
    has yet to read. */
std::optional<juce::Rectangle<int>> findViewableBounds (juce::Component&);

/** Asks the window system to put the component's window there, at that size. */
void placeWindow (juce::Component&, juce::Rectangle<int> screenBounds);
} // namespace DialogWindowHints
