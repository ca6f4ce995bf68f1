// The Standalone app as a user starts it: on an X server with no sound card,
// its window shows the editor at the display's size, a preset saved under a
// typed name can be picked again, and closing the window quits the app
// cleanly, its state kept. Input comes from the X server (XTest), from outside
// the app's process, as a user's does.

#include "EditorSpots.h"
#include "ScreenSizes.h"
#include "TemporaryHome.h"
#include "XInput.h"
#include "editor/PluginEditor.h"
#include "plugin/PluginProcessor.h"
#include "presets/PresetManager.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <optional>

namespace
{
/** Another client's windows come and go while this one looks at them (a
    menu closes between listing the tree and reading a name): such errors are
    expected, and Xlib's default handler would end the test process. */
int ignoreXError (Display*, XErrorEvent*) { return 0; }

struct X
{
    X() : display (XOpenDisplay (nullptr))
    {
        if (display == nullptr)
            throw std::runtime_error ("no X display");
        XSetErrorHandler (ignoreXError);
    }
    ~X() { XCloseDisplay (display); }

    /** The top-level window with this name, or 0. A window manager puts each
        client window into a frame of its own, so the whole tree is searched. */
    Window find (const char* name) const
    {
        juce::Array<Window> found;
        findAll (name, DefaultRootWindow (display), found);
        return found.isEmpty() ? 0 : found.getFirst();
    }

    void findAll (const char* name, Window under, juce::Array<Window>& found) const
    {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;

        if (XQueryTree (display, under, &root, &parent, &children, &count) != 0)
        {
            for (unsigned int i = 0; i < count; ++i)
            {
                // The name is UTF-8, which XFetchName does not return.
                XTextProperty text{};
                if (XGetWMName (display, children[i], &text) != 0 && text.value != nullptr)
                {
                    if (juce::String::fromUTF8 ((const char*) text.value, (int) text.nitems) == name)
                        found.add (children[i]);
                    XFree (text.value);
                }
                findAll (name, children[i], found);
            }
            if (children != nullptr)
                XFree (children);
        }
    }

    /** How many windows with this name are on screen (popup menus are named "menu"). */
    int countShown (const char* name) const
    {
        juce::Array<Window> found;
        findAll (name, DefaultRootWindow (display), found);
        int shown = 0;
        for (auto w : found)
            shown += viewableAt (w).has_value() ? 1 : 0;
        return shown;
    }

    /** The window's top-left corner on the screen, if it is on screen. */
    std::optional<juce::Point<int>> viewableAt (Window w) const
    {
        XWindowAttributes a{};
        if (XGetWindowAttributes (display, w, &a) == 0 || a.map_state != IsViewable)
            return {};
        int x = 0, y = 0;
        Window child = 0;
        XTranslateCoordinates (display, w, DefaultRootWindow (display), 0, 0, &x, &y, &child);
        return juce::Point<int> (x, y);
    }

    /** The window with that name once it is on screen, or 0 after `ms`. */
    Window waitForShown (const char* name, int ms = 5000) const
    {
        for (int waited = 0; waited < ms; waited += 20)
        {
            if (const auto w = find (name); w != 0 && viewableAt (w).has_value())
                return w;
            juce::Thread::sleep (20);
        }
        return 0;
    }

    /** What a window manager sends when the user clicks a window's close box. */
    void close (Window w) const
    {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = w;
        e.xclient.message_type = XInternAtom (display, "WM_PROTOCOLS", False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = (long) XInternAtom (display, "WM_DELETE_WINDOW", False);
        e.xclient.data.l[1] = CurrentTime;
        XSendEvent (display, w, False, NoEventMask, &e);
        XFlush (display);
    }

    Display* display;
};

/** The built app, started in this test's temporary home, with its window found. */
struct RunningApp
{
    enum class Start
    {
        withKeptState,
        fresh
    };

    explicit RunningApp (Start start = Start::withKeptState)
    {
        if (!createWindowManagerAtoms())
            throw std::runtime_error ("no X display");

        // The tests of one run share the home, and the app restores what it kept there.
        if (start == Start::fresh)
            settingsFile().deleteFile();

        // Its console chatter (no sound server here) goes to a file, not into a
        // pipe nobody reads: in this run's own temporary home, so runs side by
        // side keep apart.
        pid = fork();
        if (pid == 0)
        {
            freopen (log.getFullPathName().toRawUTF8(), "w", stdout);
            freopen (log.getFullPathName().toRawUTF8(), "a", stderr);
            execl (ZERI_STANDALONE_PATH, ZERI_STANDALONE_PATH, (char*) nullptr);
            _exit (127);
        }

        window = x.waitForShown ("Zeri Za-Rirod", 10000);
        if (window == 0)
        {
            kill (pid, SIGKILL);
            waitpid (pid, nullptr, 0);
            throw std::runtime_error ("no window appeared:\n" + log.loadFileAsString().toStdString());
        }
    }

    ~RunningApp()
    {
        if (pid > 0 && waitpid (pid, nullptr, WNOHANG) == 0)
        {
            kill (pid, SIGKILL);
            waitpid (pid, nullptr, 0);
        }
    }

    XWindowAttributes attributes() const
    {
        XWindowAttributes a{};
        XGetWindowAttributes (x.display, window, &a);
        return a;
    }

    /** Whether the window comes to its expected size (the app may still be
        laying out when it first appears). */
    bool reachesExpectedSize() const
    {
        for (int waited = 0; waited < 5000; waited += 50)
        {
            if (attributes().width == expectedWidth && attributes().height == expectedHeight)
                return true;
            juce::Thread::sleep (50);
        }
        return false;
    }

    /** Whether keys typed now reach the app's window: it has the X focus, or
        the focus follows the pointer (a server without a window manager). */
    bool hasKeyboard() const
    {
        Window focus = 0;
        int revert = 0;
        XGetInputFocus (x.display, &focus, &revert);
        return focus == window || focus == PointerRoot;
    }

    /** A point of the editor, from the editor's own top-left corner. */
    juce::Point<int> onScreen (juce::Point<int> inEditor) const
    {
        return x.viewableAt (window).value_or (juce::Point<int>()) + juce::Point<int> (4, 4 + 26 + 30) + inEditor;
    }

    /** Closes the window as a user clicks its close box; the app's exit status. */
    int quit()
    {
        x.close (window);
        int status = -1;
        for (int i = 0; i < 200 && waitpid (pid, &status, WNOHANG) == 0; ++i)
            juce::Thread::sleep (50);
        if (status == -1)
            kill (pid, SIGKILL);
        pid = -1;
        return status;
    }

    static juce::File settingsFile()
    {
        return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".config/Zeri Za-Rirod.settings");
    }

    /** The processor state the app kept when it quit. */
    std::unique_ptr<ZeriZaRirodAudioProcessor> keptState() const
    {
        const auto xml = juce::parseXML (settingsFile());
        if (xml == nullptr || xml->getChildByAttribute ("name", "filterState") == nullptr)
            return nullptr;
        juce::MemoryBlock state;
        if (!state.fromBase64Encoding (xml->getChildByAttribute ("name", "filterState")->getStringAttribute ("val")))
            return nullptr;
        auto restored = std::make_unique<ZeriZaRirodAudioProcessor>();
        restored->setStateInformation (state.getData(), (int) state.getSize());
        return restored;
    }

    const ScreenSizes screen;
    // The editor at the screen's size inside the app's 4-pixel frame, below its
    // 26-pixel title bar and the 30-pixel notice that audio input is muted.
    const int expectedWidth = screen.opening().width + 2 * 4, expectedHeight = screen.opening().height + 2 * 4 + 26 + 30;

    X x;
    const juce::File log =
        juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("zeri-standalone.log");
    pid_t pid = -1;
    Window window = 0;
};
} // namespace

TEST (Standalone, StartsShowsTheEditorAndQuitsWhenClosed)
{
    RunningApp app;
    EXPECT_TRUE (app.reachesExpectedSize()) << app.attributes().width << " x " << app.attributes().height;

    const auto status = app.quit();
    EXPECT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0) << "the app did not quit cleanly: " << status;

    // The app keeps the processor's state; the editor's size is in it.
    const auto restored = app.keptState();
    ASSERT_NE (restored, nullptr);
    EXPECT_TRUE (restored->savedWindowSizeSet.load());
    EXPECT_EQ (restored->savedWindowWidth.load(), (float) app.screen.opening().width);
    EXPECT_EQ (restored->savedWindowHeight.load(), (float) app.screen.opening().height);
}

// A user's session: type a value, save it as a preset under a typed name, type
// another value, pick the saved preset again from the preset menu, quit.
TEST (Standalone, SavesATypedPresetPicksItAgainAndKeepsIt)
{
    RunningApp app;
    ASSERT_TRUE (app.reachesExpectedSize());

    EditorSpots spots (app.screen.opening().width, app.screen.opening().height);
    auto& editor = spots.get();
    const auto at = [&] (juce::Component& c) { return app.onScreen (spots.centreOf (c)); };

    XInput::click (at (editor.getMainFace().getValueLabel (Param::amount)));
    XInput::waitFor ([&] { return app.hasKeyboard(); });
    XInput::type ("70");
    XInput::pressKey (XK_Return);

    XInput::click (at (editor.getMenuBar().saveButton));
    ASSERT_NE (app.x.waitForShown ("Save Preset"), 0u) << "no save dialog";
    XInput::type ("Sibilant Lead");
    XInput::pressKey (XK_Return);
    ASSERT_NE (app.x.waitForShown ("Success"), 0u) << "not saved";
    XInput::pressKey (XK_Return);

    const auto preset = PresetManager (AppInfo()).getPresetDirectory().getChildFile ("Sibilant Lead.xml");
    ASSERT_TRUE (preset.existsAsFile());
    EXPECT_TRUE (preset.loadFileAsString().contains ("<PARAM id=\"amount\" value=\"70.0\"/>")) << preset.loadFileAsString();

    // Another value, then the saved preset picked again from the preset menu,
    // by keyboard: past the seven factory presets to the user preset's
    // sub-menu, and its "Load".
    XInput::click (at (editor.getMainFace().getValueLabel (Param::amount)));
    XInput::waitFor ([&] { return app.hasKeyboard(); });
    XInput::type ("30");
    XInput::pressKey (XK_Return);
    XInput::click (at (editor.getMenuBar().presetButton));
    ASSERT_TRUE (XInput::waitFor ([&] { return app.x.countShown ("menu") == 1; })) << "no preset menu";
    for (int i = 0; i < 8; ++i)
        XInput::pressKey (XK_Down);
    XInput::pressKey (XK_Right);
    ASSERT_TRUE (XInput::waitFor ([&] { return app.x.countShown ("menu") == 2; })) << "no sub-menu";
    XInput::pressKey (XK_Return);
    // The app runs the chosen item's action once the menus have gone, before
    // anything it is sent later, the close below included.
    EXPECT_TRUE (XInput::waitFor ([&] { return app.x.countShown ("menu") == 0; })) << "the menus stayed open";

    const auto status = app.quit();
    EXPECT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0) << "the app did not quit cleanly: " << status;

    const auto restored = app.keptState();
    ASSERT_NE (restored, nullptr);
    EXPECT_EQ (restored->getCurrentPresetName(), "Sibilant Lead");
    EXPECT_TRUE (restored->isCurrentPresetUser());
    EXPECT_FLOAT_EQ (restored->parameters.getRawParameterValue ("amount")->load(), 70.0f);
}

// What a user presses out of habit after using the face with the pointer:
// Return (to confirm), Space (for a transport the app does not have), Tab,
// Escape, a letter. The app has no use for any of them, and none may change
// Power or Listen Removed from what the pointer left them at.
TEST (Standalone, KeysAfterPointingLeavePowerAndListenRemovedAsThePointerSetThem)
{
    struct Case
    {
        const char* what;
        std::function<void (RunningApp&, EditorSpots&)> point;
        bool power, monitor, amountMoved;
    };
    const Case cases[] = {
        { "dragging the Amount knob up",
          [] (RunningApp& app, EditorSpots& spots)
          {
              const auto knob = app.onScreen (spots.knob (Param::amount));
              XInput::drag (knob, knob - juce::Point<int> (0, 60));
          },
          true, false, true },
        { "clicking the face where no control is",
          [] (RunningApp& app, EditorSpots& spots) { XInput::click (app.onScreen (spots.faceBackground())); }, true,
          false, false },
        { "clicking Power off and on again",
          [] (RunningApp& app, EditorSpots& spots)
          {
              XInput::click (app.onScreen (spots.power()));
              XInput::pump (400); // a user's pace: two clicks, not a double click
              XInput::click (app.onScreen (spots.power()));
          },
          true, false, false },
        { "clicking Listen Removed on",
          [] (RunningApp& app, EditorSpots& spots) { XInput::click (app.onScreen (spots.monitor())); }, true, true,
          false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        RunningApp app (RunningApp::Start::fresh);
        ASSERT_TRUE (app.reachesExpectedSize());
        EditorSpots spots (app.screen.opening().width, app.screen.opening().height);

        c.point (app, spots);
        ASSERT_TRUE (XInput::waitFor ([&] { return app.hasKeyboard(); })) << "the app's window never had the keyboard";
        for (const KeySym key : std::initializer_list<KeySym> { XK_Return, XK_space, XK_Tab, XK_Return, XK_space, XK_Escape, XK_a })
            XInput::pressKey (key);

        const auto status = app.quit();
        EXPECT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0) << "the app did not quit cleanly: " << status;
        const auto kept = app.keptState();
        ASSERT_NE (kept, nullptr);
        const auto value = [&] (const char* id) { return kept->parameters.getRawParameterValue (id)->load(); };
        EXPECT_EQ (value ("power") >= 0.5f, c.power);
        EXPECT_EQ (value ("monitor") >= 0.5f, c.monitor);
        EXPECT_EQ (value ("amount") > 50.0f, c.amountMoved) << "Amount " << value ("amount");
    }
}

// Tab in an open value field keeps what was typed, as Return does, and moves
// the keyboard nowhere: what is typed next changes no other value.
TEST (Standalone, TabLeavesAValueFieldWithWhatWasTyped)
{
    RunningApp app (RunningApp::Start::fresh);
    ASSERT_TRUE (app.reachesExpectedSize());
    EditorSpots spots (app.screen.opening().width, app.screen.opening().height);

    XInput::click (app.onScreen (spots.centreOf (spots.get().getMainFace().getValueLabel (Param::amount))));
    ASSERT_TRUE (XInput::waitFor ([&] { return app.hasKeyboard(); }));
    XInput::type ("70");
    XInput::pressKey (XK_Tab);
    XInput::type ("30");
    XInput::pressKey (XK_Return);

    const auto status = app.quit();
    EXPECT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0) << "the app did not quit cleanly: " << status;
    const auto kept = app.keptState();
    ASSERT_NE (kept, nullptr);
    for (const auto p : ZeriZaRirodGUI::knobParams)
    {
        const auto expected = p == Param::amount ? 70.0f : params::info (p).defaultValue;
        EXPECT_FLOAT_EQ (kept->parameters.getRawParameterValue (params::id (p))->load(), expected) << params::id (p);
    }
}
