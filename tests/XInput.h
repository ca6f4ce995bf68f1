#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <optional>

/** Pointer and keyboard input made by the X server itself (XTest), so that a
    window under test gets the events a user's mouse and keyboard would give,
    pointer position included (popup menus track the real pointer). */
namespace XInput
{
/** Lets JUCE read and dispatch what the server has sent, for `ms` milliseconds:
    for waits that are about time itself (see waitFor for the others). */
void pump (int ms = 60);

/** Once the server has handled every request made so far, runs what is
    already waiting (posted calls, events the server has sent), and no more. */
void dispatchPending();

/** Deletes a component whose window the framework's X11 embedding may have
    posted calls about (they hold plain pointers to it): what is queued runs
    before the deletion, and what the deletion queues runs after it. */
template <typename ComponentType>
void deleteAfterPending (std::unique_ptr<ComponentType>& component)
{
    dispatchPending();
    component = nullptr;
    dispatchPending();
}

void moveTo (juce::Point<int> screenPosition);

/** Moves there, presses and releases the left button. */
void click (juce::Point<int> screenPosition);

/** Presses the left button at `from`, moves in steps to `to` and releases. */
void drag (juce::Point<int> from, juce::Point<int> to);

void click (juce::Component& c);

/** A key by its X keysym (XK_Return, XK_Escape, ...), with Shift or Control held if asked. */
void pressKey (unsigned long keysym, bool shift = false, bool control = false);

/** Types letters, digits, spaces and the punctuation of preset names. */
void type (const juce::String& text);

/** The topmost visible popup menu window, or null. */
juce::Component* findMenuWindow();

/** The visible alert windows on the desktop, newest last. */
juce::Array<juce::AlertWindow*> findAlertWindows();

/** Where the X server shows the component's window, in screen pixels, as the
    window manager placed it; empty while the window is not viewable (not
    mapped yet, or not on the desktop at all). */
std::optional<juce::Rectangle<int>> viewableBounds (juce::Component&);

/** Hides the component's window and waits until the X server no longer shows
    it; whether it went. */
bool hide (juce::Component&, int ms = 5000);

/** Pumps until `condition` holds or `ms` pass; whether it held. */
bool waitFor (std::function<bool()> condition, int ms = 2000);
} // namespace XInput
