#if defined(__linux__) || defined(__FreeBSD__)
 #define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#endif

#include "topbar/DialogWindowHints.h"

#if JUCE_LINUX || JUCE_BSD

namespace DialogWindowHints
{
namespace
{
juce::X11Symbols& x() { return *juce::X11Symbols::getInstance(); }

bool hasProperty (::Display* display, ::Window w, Atom property)
{
    const juce::XWindowSystemUtilities::GetXProperty prop (display, w, property, 0, 1, false, AnyPropertyType);
    return prop.success && prop.actualType != None;
}

/** The top-level window holding `c`, as the window manager knows it, or 0. */
::Window findOwnerWindow (juce::Component& c)
{
    auto* peer = c.getPeer();
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    if (peer == nullptr || display == nullptr)
        return 0;

    const juce::XWindowSystemUtilities::ScopedXLock lock;
    const auto wmState = x().xInternAtom (display, "WM_STATE", False);

    // Up from the editor's own window (a child of the host's, in a plug-in) to
    // the root. A window manager marks the client windows it manages with
    // WM_STATE and wraps them in frames of its own; without one, the topmost
    // window below the root is the application's.
    ::Window w = (::Window) peer->getNativeHandle(), managed = 0, topmost = w;
    for (int depth = 0; w != 0 && depth < 64; ++depth)
    {
        if (hasProperty (display, w, wmState))
            managed = w;

        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (x().xQueryTree (display, w, &root, &parent, &children, &count) == 0)
            break;
        if (children != nullptr)
            x().xFree (children);

        if (parent == 0 || parent == root)
        {
            topmost = w;
            break;
        }
        w = parent;
    }

    return managed != 0 ? managed : topmost;
}
} // namespace

void markAsDialogOf (juce::Component& dialog, juce::Component& owner)
{
    auto* peer = dialog.getPeer();
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    const auto ownerWindow = (::Window) findOwnerWindow (owner);
    if (peer == nullptr || display == nullptr || ownerWindow == 0)
        return;

    const juce::XWindowSystemUtilities::ScopedXLock lock;
    const auto window = (::Window) peer->getNativeHandle();

    x().xChangeProperty (display, window, XA_WM_TRANSIENT_FOR, XA_WINDOW, 32, PropModeReplace,
                         (const unsigned char*) &ownerWindow, 1);

    const Atom dialogType = x().xInternAtom (display, "_NET_WM_WINDOW_TYPE_DIALOG", False);
    x().xChangeProperty (display, window, x().xInternAtom (display, "_NET_WM_WINDOW_TYPE", False), XA_ATOM, 32,
                         PropModeReplace, (const unsigned char*) &dialogType, 1);

    // Modal for the window it belongs to, as the dialog is for the editor
    // (added to whatever state the framework gave the window).
    const Atom modal = x().xInternAtom (display, "_NET_WM_STATE_MODAL", False);
    x().xChangeProperty (display, window, x().xInternAtom (display, "_NET_WM_STATE", False), XA_ATOM, 32,
                         PropModeAppend, (const unsigned char*) &modal, 1);

    // Part of the owner's window group: managers that keep focus from
    // strangers let a group's own dialog have it.
    if (auto* hints = x().xGetWMHints (display, window))
    {
        hints->flags |= WindowGroupHint;
        hints->window_group = ownerWindow;
        x().xSetWMHints (display, window, hints);
        x().xFree (hints);
    }

    x().xFlush (display);
}

std::optional<juce::Rectangle<int>> findViewableBounds (juce::Component& c)
{
    auto* peer = c.getPeer();
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    if (peer == nullptr || display == nullptr)
        return {};

    const juce::XWindowSystemUtilities::ScopedXLock lock;
    const auto window = (::Window) peer->getNativeHandle();
    XWindowAttributes attributes{};
    if (x().xGetWindowAttributes (display, window, &attributes) == 0 || attributes.map_state != IsViewable)
        return {};

    int screenX = 0, screenY = 0;
    ::Window child = 0;
    x().xTranslateCoordinates (display, window, attributes.root, 0, 0, &screenX, &screenY, &child);
    return juce::Rectangle<int> (screenX, screenY, attributes.width, attributes.height);
}

void placeWindow (juce::Component& c, juce::Rectangle<int> screenBounds)
{
    auto* peer = c.getPeer();
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    if (peer == nullptr || display == nullptr || screenBounds.isEmpty())
        return;

    const juce::XWindowSystemUtilities::ScopedXLock lock;
    x().xMoveResizeWindow (display, (::Window) peer->getNativeHandle(), screenBounds.getX(), screenBounds.getY(),
                           (unsigned int) screenBounds.getWidth(), (unsigned int) screenBounds.getHeight());
    x().xFlush (display);
}
} // namespace DialogWindowHints

#else

namespace DialogWindowHints
{
void markAsDialogOf (juce::Component&, juce::Component&) {}

std::optional<juce::Rectangle<int>> findViewableBounds (juce::Component& c)
{
    if (!c.isShowing())
        return {};
    return c.getScreenBounds();
}

void placeWindow (juce::Component& c, juce::Rectangle<int> screenBounds) { c.setBounds (screenBounds); }
} // namespace DialogWindowHints

#endif
