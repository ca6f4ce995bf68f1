// The built editors as a DAW that is not built on the framework shows them:
// the plug-in's window inside a plain X11 window of the host's own, which
// holds the keyboard the way a GTK host's window does. A user types into the
// value labels and the save dialog right after they open; keys the editor
// does not use must still reach the host.

#include "EditorSpots.h"
#include "HostedTestSupport.h"
#include "XInput.h"
#include "tools/xsupport/XServerAtoms.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <algorithm>
#include <functional>

namespace
{
Display* hostDisplay()
{
    static Display* const d = XOpenDisplay (nullptr);
    return d;
}

/** Xlib has one error handler for the whole process, set last by whichever
    copy of the framework started last (the host's or a plug-in's), and
    Xlib's own default ends the process on the first error. This host's
    requests on windows that may already be gone (a plug-in's, a dialog that
    just closed) run under a handler of their own that ignores the error. */
struct XErrorTrap
{
    XErrorTrap() : previous (XSetErrorHandler (&XErrorTrap::ignore)) {}
    ~XErrorTrap()
    {
        XSync (hostDisplay(), False);
        XSetErrorHandler (previous);
    }

    static int ignore (Display*, XErrorEvent*) { return 0; }

    XErrorHandler previous;
};

/** A DAW's plug-in window that is not the framework's: a plain top-level X
    window into which the plug-in's own window is moved. It keeps the keyboard
    on a 1 x 1 child of its own, as GTK's windows do, so that keys reach the
    plug-in's window only when that window has taken the X focus. */
class ForeignHostWindow
{
public:
    explicit ForeignHostWindow (juce::AudioPluginInstance& instance) : editor (instance.createEditorIfNeeded())
    {
        if (editor == nullptr)
            throw std::runtime_error ("the instance gave no editor");

        // The framework's hosting opens the plug-in's window inside one of its
        // own; from there it moves into this host's window.
        editor->setTopLeftPosition (10, 10);
        editor->addToDesktop (juce::ComponentPeer::windowIsTemporary);
        editor->setVisible (true);
        XInput::waitFor (
            [this]
            {
                const XErrorTrap trap;
                pluginWindow = findPluginWindow ((Window) editor->getWindowHandle());
                return pluginWindow != 0 && isViewable (pluginWindow);
            },
            5000);
        if (pluginWindow == 0)
            throw std::runtime_error ("no plug-in window inside the host's editor");

        auto* d = hostDisplay();
        const XErrorTrap trap;

        XWindowAttributes attributes;
        XGetWindowAttributes (d, pluginWindow, &attributes);
        size = { attributes.width, attributes.height };

        window = XCreateSimpleWindow (d, DefaultRootWindow (d), 40, 40, (unsigned) size.x, (unsigned) size.y, 0, 0, 0);
        XSelectInput (d, window, KeyPressMask | KeyReleaseMask | StructureNotifyMask | FocusChangeMask);
        focusWindow = XCreateSimpleWindow (d, window, -1, -1, 1, 1, 0, 0, 0);
        XSelectInput (d, focusWindow, KeyPressMask | KeyReleaseMask | FocusChangeMask);
        XMapWindow (d, focusWindow);
        XMapRaised (d, window);
        XSync (d, False);
        // A window manager frames and maps it in its own time.
        XInput::waitFor ([this] { return isViewable (window); }, 5000);
        XReparentWindow (d, pluginWindow, window, 0, 0);
        XMapWindow (d, pluginWindow);
        XInput::waitFor ([this] { return isViewable (pluginWindow) && parentOf (pluginWindow) == window; }, 5000);
        // The framework's window, empty now, stays where it opened: a window
        // manager leaves it above this one (the manager does not stack it), where
        // it would take clicks meant for the editor's left side.
        XLowerWindow (d, (Window) editor->getWindowHandle());
        XInput::dispatchPending();
        takeKeyboard();
    }

    ~ForeignHostWindow()
    {
        auto* d = hostDisplay();
        {
            const XErrorTrap trap;
            // Back to where the framework's hosting put it, so that it takes it
            // down as it expects to.
            XReparentWindow (d, pluginWindow, embedderWindow, 0, 0);
            XDestroyWindow (d, window);
            XSync (d, False);
        }
        // Hidden, and what that starts let run out, as in the framework's own
        // host window: the embedding's posted calls hold plain pointers.
        XInput::hide (*editor);
        XInput::pump (250);
        XInput::deleteAfterPending (editor);
    }

    /** The host gives its own window the X focus, as a window manager does
        when the user activates it. */
    void takeKeyboard()
    {
        XSetInputFocus (hostDisplay(), focusWindow, RevertToParent, CurrentTime);
        XSync (hostDisplay(), False);
    }

    /** The plug-in's window gets the X focus, as the framework's window
        takes it when one of its components asks for the keyboard. */
    void giveKeyboardToPlugin()
    {
        XSetInputFocus (hostDisplay(), pluginWindow, RevertToParent, CurrentTime);
        XSync (hostDisplay(), False);
    }

    bool hasKeyboard() const
    {
        Window focus = 0;
        int revert = 0;
        XGetInputFocus (hostDisplay(), &focus, &revert);
        return focus == focusWindow;
    }

    /** A point on the plug-in's editor, as proportions of its size (a
        window manager places the host's window where it likes). */
    juce::Point<int> at (float x, float y) const
    {
        int left = 0, top = 0;
        Window child = 0;
        XTranslateCoordinates (hostDisplay(), pluginWindow, DefaultRootWindow (hostDisplay()), 0, 0, &left, &top, &child);
        return { left + juce::roundToInt ((float) size.x * x), top + juce::roundToInt ((float) size.y * y) };
    }

    /** The keys that reached this window since the last call, as keysyms:
        those it had the focus for and those the plug-in handed up. */
    juce::Array<KeySym> keysReceived()
    {
        juce::Array<KeySym> keys;
        XEvent event;
        XSync (hostDisplay(), False);
        for (auto w : { focusWindow, window })
            while (XCheckTypedWindowEvent (hostDisplay(), w, KeyPress, &event))
                keys.add (XLookupKeysym (&event.xkey, 0));
        return keys;
    }

    /** The plug-in's window's size. */
    juce::Point<int> editorSize() const { return size; }

    std::unique_ptr<juce::AudioProcessorEditor> editor;
    Window window = 0, focusWindow = 0;

private:
    static bool isViewable (Window w)
    {
        const XErrorTrap trap;
        XWindowAttributes a {};
        return XGetWindowAttributes (hostDisplay(), w, &a) != 0 && a.map_state == IsViewable;
    }

    static Window parentOf (Window w)
    {
        const XErrorTrap trap;
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (XQueryTree (hostDisplay(), w, &root, &parent, &children, &count) == 0)
            return 0;
        if (children != nullptr)
            XFree (children);
        return parent;
    }

    /** The window of the editor's size deepest inside the host's editor that
        a framework made (its windows carry their process's id; the hosting's
        embedding windows do not): the plug-in's own, once it has made it. */
    Window findPluginWindow (Window top)
    {
        auto* d = hostDisplay();
        XWindowAttributes topAttributes;
        XGetWindowAttributes (d, top, &topAttributes);
        const auto pidAtom = XInternAtom (d, "_NET_WM_PID", False);
        const auto madeByAFramework = [&] (Window w)
        {
            int count = 0;
            auto* properties = XListProperties (d, w, &count);
            const auto found = properties != nullptr && std::find (properties, properties + count, pidAtom) != properties + count;
            if (properties != nullptr)
                XFree (properties);
            return found;
        };

        Window found = 0;
        std::function<void (Window)> search = [&] (Window w)
        {
            Window root = 0, p = 0, *children = nullptr;
            unsigned int count = 0;
            if (XQueryTree (d, w, &root, &p, &children, &count) == 0)
                return;
            for (unsigned int i = 0; i < count; ++i)
            {
                XWindowAttributes a;
                if (XGetWindowAttributes (d, children[i], &a) != 0 && a.width == topAttributes.width
                    && a.height == topAttributes.height && madeByAFramework (children[i]))
                {
                    found = children[i];
                    embedderWindow = w;
                }
                search (children[i]);
            }
            if (children != nullptr)
                XFree (children);
        };
        search (top);
        return found;
    }

    juce::Point<int> size;
    Window pluginWindow = 0, embedderWindow = 0;
};

// Where a user clicks, as proportions of the editor: the top bar's Save button
// and the value label under the Amount knob.
const juce::Point<float> saveButton { 0.621f, 0.037f }, amountValue { 0.498f, 0.536f };

/** Whether one of the plug-in's dialogs is on screen: they are top-level
    windows of the plug-in's own framework, found by their titles. */
bool pluginDialogOpen()
{
    auto* d = hostDisplay();
    const XErrorTrap trap;
    std::function<bool (Window, int)> search = [&] (Window w, int depth)
    {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (XQueryTree (d, w, &root, &parent, &children, &count) == 0)
            return false;
        bool found = false;
        for (unsigned int i = 0; i < count && !found; ++i)
        {
            // The framework writes the titles as UTF-8, which XFetchName refuses.
            XWindowAttributes a;
            XTextProperty name {};
            if (XGetWindowAttributes (d, children[i], &a) != 0 && a.map_state == IsViewable
                && XGetWMName (d, children[i], &name) != 0 && name.value != nullptr)
            {
                const juce::String title ((const char*) name.value, (size_t) name.nitems);
                found = juce::StringArray { "Save Preset", "Success", "Overwrite Preset?" }.contains (title);
                XFree (name.value);
            }
            found = found || (depth < 2 && search (children[i], depth + 1));
        }
        if (children != nullptr)
            XFree (children);
        return found;
    };
    return search (DefaultRootWindow (d), 0);
}

juce::File presetFile (const juce::String& name)
{
    return juce::File (juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {}))
        .getChildFile ("VododiRarez/Zeri Za-Rirod/version_1.0.3/Presets")
        .getChildFile (name + ".xml");
}

class HostedEmbedding : public ::testing::TestWithParam<HostedFormat>
{
protected:
    void SetUp() override
    {
        if (!createWindowManagerAtoms() || hostDisplay() == nullptr)
            GTEST_FAIL() << "no X display: these tests need one";
    }

    static bool isOn (juce::AudioPluginInstance& instance, Param p)
    {
        hosted::settle (instance);
        return hosted::param (instance, p).getValue() >= 0.5f;
    }

    float amount (juce::AudioPluginInstance& instance)
    {
        hosted::settle (instance);
        auto& p = hosted::param (instance, Param::amount);
        return p.getText (p.getValue(), 16).getFloatValue();
    }

    /** Whether the Amount comes to `value`: the editor sets it on its own
        message loop, and LV2 reports it to the host inside processing. */
    bool amountBecomes (juce::AudioPluginInstance& instance, int value)
    {
        return XInput::waitFor ([&] { return juce::approximatelyEqual (amount (instance), (float) value); });
    }

    /** Whether `key` reaches the host's window before long. */
    static bool hostReceives (ForeignHostWindow& host, KeySym key)
    {
        return XInput::waitFor ([&] { return host.keysReceived().contains (key); }, 1000);
    }

    void typeValue (ForeignHostWindow& host, int value)
    {
        XInput::click (host.at (amountValue.x, amountValue.y));
        XInput::type (juce::String (value));
        XInput::pressKey (XK_Return);
        // The field closes and gives the keyboard back.
        XInput::waitFor ([&] { return host.hasKeyboard(); }, 1000);
    }

    static int valueFor (int attempt) { return 60 + attempt; }
    static juce::String nameFor (int attempt) { return "Typed" + juce::String (attempt); }

    /** A name and a value, the name first on even attempts. */
    void typeInBothPlaces (ForeignHostWindow& host, int attempt)
    {
        host.takeKeyboard();
        if (attempt % 2 == 0)
            typeName (host, nameFor (attempt));
        typeValue (host, valueFor (attempt));
        if (attempt % 2 == 1)
            typeName (host, nameFor (attempt));
    }

    void typeName (ForeignHostWindow& host, const juce::String& name)
    {
        XInput::click (host.at (saveButton.x, saveButton.y));
        XInput::waitFor ([] { return pluginDialogOpen(); }, 2000);
        XInput::type (name);
        XInput::pressKey (XK_Return);
        XInput::waitFor ([&] { return presetFile (name).existsAsFile(); }, 600);
        // A user closes the success message; it also closes by itself after
        // a while. Until every dialog is gone the face is rightly blocked.
        XInput::pressKey (XK_Return);
        if (!XInput::waitFor ([] { return !pluginDialogOpen(); }, 1500))
            XInput::pressKey (XK_Escape); // a question about overwriting
        XInput::waitFor ([] { return !pluginDialogOpen(); }, 4000);
    }
};
} // namespace

// Five tries in alternating order: a preset name typed right after the save
// dialog opens, and a value typed right after the Amount label opens, both
// while the host's window had the keyboard before the click. Each must arrive:
// the name in the preset file, the value in the parameter.
TEST_P (HostedEmbedding, NamesAndValuesTypedAroundTheSaveDialogArrive)
{
    auto instance = PluginHost::get().create (GetParam());
    ASSERT_NE (instance, nullptr);
    ForeignHostWindow host (*instance);

    for (int attempt = 1; attempt <= 5; ++attempt)
    {
        typeInBothPlaces (host, attempt);
        EXPECT_TRUE (presetFile (nameFor (attempt)).existsAsFile()) << "attempt " << attempt;
        EXPECT_TRUE (amountBecomes (*instance, valueFor (attempt)))
            << "attempt " << attempt << ": Amount " << amount (*instance) << ", typed " << valueFor (attempt);
    }
}

// Once the field is closed the host has its keyboard back, so its own keys
// (space for the transport) work; a key that reaches the editor while nothing
// in it wants keys goes up to the host's window.
TEST_P (HostedEmbedding, KeysTheEditorDoesNotUseReachTheHost)
{
    auto instance = PluginHost::get().create (GetParam());
    ASSERT_NE (instance, nullptr);
    ForeignHostWindow host (*instance);

    typeValue (host, 70);
    ASSERT_TRUE (amountBecomes (*instance, 70)) << amount (*instance);
    EXPECT_TRUE (XInput::waitFor ([&] { return host.hasKeyboard(); })) << "the keyboard stayed with the editor";

    host.keysReceived();
    XInput::pressKey (XK_space);
    EXPECT_TRUE (hostReceives (host, XK_space)) << "space typed with the host's window active";

    // The plug-in's window holds the X focus, yet nothing in it wants space.
    host.giveKeyboardToPlugin();
    XInput::dispatchPending();
    XInput::moveTo (host.at (0.1f, 0.9f));
    XInput::pressKey (XK_space);
    EXPECT_TRUE (hostReceives (host, XK_space)) << "space typed over the editor";
    EXPECT_FLOAT_EQ (amount (*instance), 70.0f);
}

// Tab in an open value field keeps what was typed, as Return does, and goes
// on to the host like any key the editor does not use.
TEST_P (HostedEmbedding, TabLeavesAValueFieldWithWhatWasTypedAndReachesTheHost)
{
    auto instance = PluginHost::get().create (GetParam());
    ASSERT_NE (instance, nullptr);
    ForeignHostWindow host (*instance);

    XInput::click (host.at (amountValue.x, amountValue.y));
    XInput::type ("70");
    host.keysReceived();
    XInput::pressKey (XK_Tab);
    EXPECT_TRUE (amountBecomes (*instance, 70)) << amount (*instance);
    EXPECT_TRUE (hostReceives (host, XK_Tab));

    // The field is closed: what is typed next is the host's, not the field's.
    XInput::type ("3");
    EXPECT_TRUE (hostReceives (host, XK_3));
    EXPECT_FLOAT_EQ (amount (*instance), 70.0f);
}

// What a user presses out of habit after using the face with the pointer:
// Return (to confirm), Space (the host's transport), Tab, Escape, a letter.
// The editor has no use for any of them: each reaches the host, and Power and
// Listen Removed stay as the pointer left them.
TEST_P (HostedEmbedding, KeysAfterPointingReachTheHostAndLeaveTheSwitchesAlone)
{
    auto instance = PluginHost::get().create (GetParam());
    ASSERT_NE (instance, nullptr);
    ForeignHostWindow host (*instance);
    EditorSpots spots (host.editorSize().x, host.editorSize().y);
    const auto at = [&] (juce::Point<int> inEditor)
    {
        const auto p = spots.proportion (inEditor);
        return host.at (p.x, p.y);
    };

    struct Case
    {
        const char* what;
        std::function<void()> point;
        bool power, monitor;
    };
    const Case cases[] = {
        { "dragging the Amount knob up",
          [&]
          {
              const auto knob = at (spots.knob (Param::amount));
              XInput::drag (knob, knob - juce::Point<int> (0, 60));
              EXPECT_TRUE (XInput::waitFor ([&] { return amount (*instance) > 50.0f; })) << "the drag did not reach the knob";
          },
          true, false },
        { "clicking the face where no control is", [&] { XInput::click (at (spots.faceBackground())); }, true, false },
        { "clicking Power off and on again",
          [&]
          {
              XInput::click (at (spots.power()));
              EXPECT_TRUE (XInput::waitFor ([&] { return !isOn (*instance, Param::power); })) << "Power stayed on";
              XInput::click (at (spots.power()));
          },
          true, false },
        { "clicking Listen Removed on", [&] { XInput::click (at (spots.monitor())); }, true, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Each case starts from the defaults, whatever the last one did.
        hosted::setHosted (*instance, Param::power, 1.0f);
        hosted::setHosted (*instance, Param::monitor, 0.0f);
        ASSERT_TRUE (XInput::waitFor ([&] { return isOn (*instance, Param::power) && !isOn (*instance, Param::monitor); }));

        host.takeKeyboard();
        c.point();
        const auto switchesAsPointed = [&]
        { return isOn (*instance, Param::power) == c.power && isOn (*instance, Param::monitor) == c.monitor; };
        if (!XInput::waitFor (switchesAsPointed))
        {
            ADD_FAILURE() << "the pointer did not set the switches";
            continue;
        }

        for (const KeySym key : std::initializer_list<KeySym> { XK_Return, XK_space, XK_Tab, XK_Escape, XK_a })
        {
            host.keysReceived();
            XInput::pressKey (key);
            EXPECT_TRUE (hostReceives (host, key)) << XKeysymToString (key) << " did not reach the host";
            EXPECT_TRUE (switchesAsPointed()) << XKeysymToString (key) << " changed Power or Listen Removed";
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Formats, HostedEmbedding, hosted::formats, hosted::formatName);
