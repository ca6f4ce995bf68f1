// The framework's X11 declarations (its display and its Xlib entry points)
// are public only with this set before its header.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "editor/EmbeddedKeyboardFocus.h"

bool EmbeddedKeyboardFocus::isEmbeddedBy (juce::AudioProcessor::WrapperType type)
{
    return type == juce::AudioProcessor::wrapperType_VST3 || type == juce::AudioProcessor::wrapperType_LV2;
}

#if JUCE_LINUX || JUCE_BSD

namespace
{
// Xlib's KeyPress is a macro the framework undefines for its own KeyPress class.
constexpr int xKeyPress = 2, xKeyRelease = 3;

struct X
{
    ::Display* display = juce::XWindowSystem::getInstance()->getDisplay();
    juce::X11Symbols& x = *juce::X11Symbols::getInstance();
    juce::XWindowSystemUtilities::ScopedXLock lock;

    ::Window parentOf (::Window w) const
    {
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (x.xQueryTree (display, w, &root, &parent, &children, &count) == 0)
            return 0;
        if (children != nullptr)
            x.xFree (children);
        return parent == root ? 0 : parent;
    }

    bool isInside (::Window w, ::Window ancestor) const
    {
        for (; w != 0; w = parentOf (w))
            if (w == ancestor)
                return true;
        return false;
    }

    ::Window inputFocus() const
    {
        ::Window focus = 0;
        int revert = 0;
        x.xGetInputFocus (display, &focus, &revert);
        return focus == PointerRoot ? 0 : focus;
    }

    bool isViewable (::Window w) const
    {
        XWindowAttributes attributes;
        return w != 0 && x.xGetWindowAttributes (display, w, &attributes) != 0 && attributes.map_state == IsViewable;
    }

    void focus (::Window w) const { x.xSetInputFocus (display, w, RevertToParent, CurrentTime); }

    void sendKey (::Window target, KeySym keysym, unsigned int state) const
    {
        XEvent event {};
        auto& key = event.xkey;
        key.display = display;
        key.window = target;
        key.root = x.xRootWindow (display, x.xDefaultScreen (display));
        key.subwindow = None;
        key.time = CurrentTime;
        key.same_screen = True;
        key.state = state;
        key.keycode = x.xKeysymToKeycode (display, keysym);
        if (key.keycode == 0)
            return;

        for (const int type : { xKeyPress, xKeyRelease })
        {
            key.type = type;
            x.xSendEvent (display, target, False, NoEventMask, &event);
        }
        x.xFlush (display);
    }
};

::Window windowOf (const juce::Component& c)
{
    auto* peer = c.getPeer();
    return peer != nullptr ? (::Window) peer->getNativeHandle() : 0;
}

/** The X keysym for a key as the framework's X11 peer made it from one. */
KeySym keysymFor (const juce::KeyPress& key)
{
    // The peer marks the keys of X's function-key page with a bit of its own
    // (every arrow key carries it) and keeps Backspace, Tab, Return and Escape
    // as their low byte.
    const int functionPage = juce::KeyPress::upKey & ~0xff;
    const int code = key.getKeyCode();
    const bool special = (code & functionPage) != 0 || code == 8 || code == 9 || code == 13 || code == 27;
    if (special)
        return (KeySym) (0xff00 | (code & 0xff));

    return (KeySym) juce::CharacterFunctions::toLowerCase ((juce::juce_wchar) code);
}

unsigned int stateFor (const juce::ModifierKeys& m)
{
    return (m.isShiftDown() ? ShiftMask : 0u) | (m.isCtrlDown() ? ControlMask : 0u) | (m.isAltDown() ? Mod1Mask : 0u);
}
} // namespace

EmbeddedKeyboardFocus::EmbeddedKeyboardFocus (juce::Component& e, bool hostEmbedsEditor)
    : editor (e), embedded (hostEmbedsEditor)
{
    if (!embedded)
        return;

    juce::Desktop::getInstance().addFocusChangeListener (this);
    editor.addMouseListener (this, true);
    editor.addComponentListener (this);
    componentParentHierarchyChanged (editor);
}

EmbeddedKeyboardFocus::~EmbeddedKeyboardFocus()
{
    stopTimer();
    if (!embedded)
        return;

    if (keySource != nullptr)
        keySource->removeKeyListener (this);
    editor.removeComponentListener (this);
    editor.removeMouseListener (this);
    juce::Desktop::getInstance().removeFocusChangeListener (this);
}

bool EmbeddedKeyboardFocus::isOurs (juce::Component* c) const
{
    return c != nullptr && (c == &editor || editor.isParentOf (c));
}

juce::TextEditor* EmbeddedKeyboardFocus::findOpenTextField() const
{
    std::function<juce::TextEditor* (juce::Component&)> search = [&] (juce::Component& c) -> juce::TextEditor*
    {
        for (auto* child : c.getChildren())
        {
            if (!child->isVisible())
                continue;
            if (auto* field = dynamic_cast<juce::TextEditor*> (child))
                return field;
            if (auto* found = search (*child))
                return found;
        }
        return nullptr;
    };
    return search (editor);
}

// Keys reach the window's top component when nothing under it took them; the
// editor sits below the wrapper's component, so the listener goes there.
void EmbeddedKeyboardFocus::componentParentHierarchyChanged (juce::Component&)
{
    auto* top = editor.getTopLevelComponent();
    if (top == keySource.getComponent())
        return;

    if (keySource != nullptr)
        keySource->removeKeyListener (this);
    keySource = top;
    if (keySource != nullptr)
        keySource->addKeyListener (this);
}

// Where the host keeps the focus is read while it still has it: the pointer
// comes in before any click can move the focus to the editor.
void EmbeddedKeyboardFocus::mouseEnter (const juce::MouseEvent&)
{
    const auto ours = windowOf (editor);
    if (ours == 0)
        return;

    const X x;
    const auto focus = x.inputFocus();
    if (focus != 0 && !x.isInside (focus, ours))
        hostFocusWindow = focus;
}

// A value label opens its field on the click's release and asks for the
// keyboard; the framework refuses while the X focus is the host's, and a
// window manager that activates the host's window on that click hands the
// focus to the host's window just after the framework took it. For a moment
// after the click the field takes the focus back whenever it is elsewhere.
void EmbeddedKeyboardFocus::mouseUp (const juce::MouseEvent&)
{
    if (findOpenTextField() == nullptr)
        return;

    claimUntil = juce::Time::getMillisecondCounter() + 600;
    claimFocusForOpenField();
    startTimer (40);
}

void EmbeddedKeyboardFocus::timerCallback()
{
    if (juce::Time::getMillisecondCounter() > claimUntil || !claimFocusForOpenField())
        stopTimer();
}

bool EmbeddedKeyboardFocus::claimFocusForOpenField()
{
    auto* field = findOpenTextField();
    const auto ours = windowOf (editor);
    if (field == nullptr || ours == 0)
        return false;

    {
        const X x;
        if (!x.isViewable (ours))
            return true;
        const auto focus = x.inputFocus();
        if (x.isInside (focus, ours) && field->hasKeyboardFocus (false))
            return true;
        if (focus != 0 && !x.isInside (focus, ours))
            hostFocusWindow = focus;
        x.focus (ours);
        x.x.xSync (x.display, False);
    }
    field->grabKeyboardFocus();
    return true;
}

void EmbeddedKeyboardFocus::globalFocusChanged (juce::Component* focused)
{
    const auto ours = windowOf (editor);
    if (ours == 0)
        return;

    if (isOurs (focused) && dynamic_cast<juce::TextEditor*> (focused) != nullptr)
    {
        holdingFocus = true;
        return;
    }

    if (!holdingFocus)
        return;
    holdingFocus = false;

    // The field closed: the host gets its keyboard back, unless the focus has
    // gone elsewhere already (a dialog of ours, another window).
    const X x;
    if (x.isInside (x.inputFocus(), ours) && x.isViewable (hostFocusWindow) && !x.isInside (hostFocusWindow, ours))
        x.focus (hostFocusWindow);
}

bool EmbeddedKeyboardFocus::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    const auto ours = windowOf (editor);
    if (ours == 0)
        return false;

    // A host that hands its keys down to the editor may hand an unused one
    // straight back: the same key again at once is dropped, not bounced.
    const auto now = juce::Time::getMillisecondCounter();
    if (key.getKeyCode() == lastForwardKey && now - lastForwardTime < 100)
        return true;

    const X x;
    const auto parent = x.parentOf (ours);
    if (parent == 0)
        return false;

    lastForwardKey = key.getKeyCode();
    lastForwardTime = now;
    x.sendKey (parent, keysymFor (key), stateFor (key.getModifiers()));
    return true;
}

#else

EmbeddedKeyboardFocus::EmbeddedKeyboardFocus (juce::Component& e, bool) : editor (e), embedded (false) {}
EmbeddedKeyboardFocus::~EmbeddedKeyboardFocus() = default;
void EmbeddedKeyboardFocus::globalFocusChanged (juce::Component*) {}
void EmbeddedKeyboardFocus::mouseEnter (const juce::MouseEvent&) {}
void EmbeddedKeyboardFocus::mouseUp (const juce::MouseEvent&) {}
void EmbeddedKeyboardFocus::timerCallback() {}
bool EmbeddedKeyboardFocus::claimFocusForOpenField() { return false; }
bool EmbeddedKeyboardFocus::keyPressed (const juce::KeyPress&, juce::Component*) { return false; }
void EmbeddedKeyboardFocus::componentParentHierarchyChanged (juce::Component&) {}
juce::TextEditor* EmbeddedKeyboardFocus::findOpenTextField() const { return nullptr; }
bool EmbeddedKeyboardFocus::isOurs (juce::Component*) const { return false; }

#endif
