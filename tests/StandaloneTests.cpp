// The Standalone app as a user starts it: on an X server with no sound card,
// its window shows the editor at the display's size and closing the window
// quits the app cleanly, its state (window size included) kept.

#include "TemporaryHome.h"
#include "XServerAtoms.h"
#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace
{
struct X
{
    X() : display (XOpenDisplay (nullptr))
    {
        if (display == nullptr)
            throw std::runtime_error ("no X display");
    }
    ~X() { XCloseDisplay (display); }

    /** The top-level window with this name, or 0. */
    Window find (const char* name) const
    {
        Window root = DefaultRootWindow (display), parent = 0, *children = nullptr;
        unsigned int count = 0;
        Window found = 0;

        if (XQueryTree (display, root, &root, &parent, &children, &count) != 0)
        {
            for (unsigned int i = 0; i < count && found == 0; ++i)
            {
                char* windowName = nullptr;
                if (XFetchName (display, children[i], &windowName) != 0 && windowName != nullptr)
                {
                    if (juce::String (windowName) == name)
                        found = children[i];
                    XFree (windowName);
                }
            }
            XFree (children);
        }

        return found;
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
} // namespace

TEST (Standalone, StartsShowsTheEditorAndQuitsWhenClosed)
{
    ASSERT_TRUE (createWindowManagerAtoms());
    X x;

    juce::ChildProcess app;
    ASSERT_TRUE (app.start (juce::StringArray{ ZERI_STANDALONE_PATH }, 0));

    Window window = 0;
    for (int i = 0; i < 200 && window == 0; ++i)
    {
        juce::Thread::sleep (50);
        window = x.find ("Zeri Za-Rirod");
    }
    ASSERT_NE (window, 0u) << "no window appeared";
    juce::Thread::sleep (500);

    XWindowAttributes attributes{};
    XGetWindowAttributes (x.display, window, &attributes);
    std::cout << "standalone window: " << attributes.width << " x " << attributes.height << "\n";
    // The editor with the app's own title bar above it, and no more than a thin border around.
    EXPECT_GE (attributes.width, 837);
    EXPECT_LE (attributes.width, 837 + 16);
    EXPECT_GT (attributes.height, 654);
    EXPECT_LE (attributes.height, 654 + 60);

    x.close (window);
    EXPECT_TRUE (app.waitForProcessToFinish (10000)) << "the app did not quit";
    EXPECT_EQ (app.getExitCode(), 0u);

    // The app keeps the processor's state; the editor's size is in it.
    const auto settings = juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                              .getChildFile (".config/Zeri Za-Rirod.settings");
    ASSERT_TRUE (settings.existsAsFile());
    const auto xml = juce::parseXML (settings);
    ASSERT_NE (xml, nullptr);
    juce::MemoryBlock state;
    ASSERT_TRUE (state.fromBase64Encoding (xml->getChildByAttribute ("name", "filterState")->getStringAttribute ("val")));
    ZeriZaRirodAudioProcessor restored;
    restored.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_TRUE (restored.savedWindowSizeSet.load());
    EXPECT_EQ (restored.savedWindowWidth.load(), 837.0f);
    EXPECT_EQ (restored.savedWindowHeight.load(), 654.0f);
}
