/*
 * Synthesizes pointer and keyboard input through the X server's XTest extension on one shared
 * connection, then runs JUCE's message loop so the window under test receives it as a user's
 * input. Motion and button events are each flushed and followed by a pause; key events are batched
 * and flushed once per pressKey. click, drag and type are built from moveTo, button and pressKey.
 * The lookups scan JUCE's desktop components or ask the server about a peer's window, and waitFor
 * polls a condition between 20 ms pumps.
 */
#include "XInput.h"

#include "MessagePump.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace XInput
{
namespace
{
Display* display()
{
    // Opened once on first use; if it failed, d stays null and every later call throws again.
    static Display* const d = XOpenDisplay (nullptr);
    if (d == nullptr)
        throw std::runtime_error ("no X display");
    return d;
}

/** Input at a hand's pace: a user's events come tens of milliseconds apart,
    and the framework tells clicks, drags and double clicks apart by time.
    What an event leads to is for the caller to wait for. */
void flushAndPump (int ms)
{
    XFlush (display());
    pump (ms);
}

void button (bool down)
{
    // Button 1 is the left button.
    XTestFakeButtonEvent (display(), 1, down ? True : False, CurrentTime);
    flushAndPump (40);
}

void key (unsigned long keysym, bool down)
{
    // No flush here: pressKey flushes once after the whole chord.
    XTestFakeKeyEvent (display(), XKeysymToKeycode (display(), (KeySym) keysym), down ? True : False, CurrentTime);
}
} // namespace

void pump (int ms) { pumpMessages (ms); }

void dispatchPending()
{
    // XSync returns only after the server has handled every request, so the events it sent back
    // are already queued for dispatch.
    XSync (display(), False);
    dispatchPendingMessages();
}

void moveTo (juce::Point<int> p)
{
    XTestFakeMotionEvent (display(), -1, p.x, p.y, CurrentTime);
    flushAndPump (40);
}

void click (juce::Point<int> p)
{
    moveTo (p);
    button (true);
    button (false);
    pump (60);
}

void click (juce::Component& c) { click (c.getScreenBounds().getCentre()); }

void drag (juce::Point<int> from, juce::Point<int> to)
{
    moveTo (from);
    button (true);
    for (int i = 1; i <= 10; ++i)
        moveTo (from + (to - from) * i / 10);
    button (false);
    pump (60);
}

void pressKey (unsigned long keysym, bool shift, bool control)
{
    // Modifiers go down before the key and come up after it in reverse order, so the key event
    // sees them held.
    if (control)
        key (XK_Control_L, true);
    if (shift)
        key (XK_Shift_L, true);
    key (keysym, true);
    key (keysym, false);
    if (shift)
        key (XK_Shift_L, false);
    if (control)
        key (XK_Control_L, false);
    flushAndPump (10);
}

void type (const juce::String& text)
{
    for (auto c : text)
    {
        // Shifted characters are sent as the unshifted key plus Shift, as a US layout places them;
        // other characters are sent as their own code as the keysym.
        if (juce::CharacterFunctions::isUpperCase (c))
            pressKey ((unsigned long) juce::CharacterFunctions::toLowerCase (c), true);
        else if (c == '!')
            pressKey (XK_1, true);
        else if (c == '_')
            pressKey (XK_minus, true);
        else if (c == ' ')
            pressKey (XK_space);
        else
            pressKey ((unsigned long) c);
    }
}

juce::Component* findMenuWindow()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto* c = desktop.getComponent (i); c->getName() == "menu" && c->isVisible())
            return c;

    return nullptr;
}

juce::Array<juce::AlertWindow*> findAlertWindows()
{
    juce::Array<juce::AlertWindow*> windows;
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* w = dynamic_cast<juce::AlertWindow*> (desktop.getComponent (i)); w != nullptr && w->isVisible())
            windows.add (w);

    return windows;
}

std::optional<juce::Rectangle<int>> viewableBounds (juce::Component& c)
{
    auto* peer = c.getPeer();
    if (peer == nullptr)
        return {};

    // On X11 the peer's native handle is its X window id.
    const auto w = (Window) peer->getNativeHandle();
    XWindowAttributes a{};
    if (XGetWindowAttributes (display(), w, &a) == 0 || a.map_state != IsViewable)
        return {};

    int x = 0, y = 0;
    Window child = 0;
    // Translating the window's origin to the root gives its screen position, after any frame a
    // window manager added.
    XTranslateCoordinates (display(), w, DefaultRootWindow (display()), 0, 0, &x, &y, &child);
    return juce::Rectangle<int> (x, y, a.width, a.height);
}

bool hide (juce::Component& c, int ms)
{
    c.setVisible (false);
    return waitFor (
        [&]
        {
            // The framework queues the unmapping until it next reads from the
            // server; a question on its own connection sends it.
            juce::Desktop::getMousePosition();
            return !viewableBounds (c).has_value();
        },
        ms);
}

bool waitFor (std::function<bool()> condition, int ms)
{
    // With ms = 50, the condition is checked at 0, 20 and 40 ms, then once more after 60 ms of
    // pumping; with ms = 0 it is checked once without pumping.
    for (int waited = 0; waited < ms; waited += 20)
    {
        if (condition())
            return true;
        pump (20);
    }

    return condition();
}
} // namespace XInput
