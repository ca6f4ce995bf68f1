// The Standalone app as a user starts it: on an X server with no sound card,
// its window shows the editor at the display's size and closing the window
// quits the app cleanly, its state (window size included) kept.

#include "TemporaryHome.h"
#include "XServerAtoms.h"
#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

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
                // The name is UTF-8, which XFetchName does not return.
                XTextProperty text{};
                if (XGetWMName (display, children[i], &text) != 0 && text.value != nullptr)
                {
                    if (juce::String::fromUTF8 ((const char*) text.value, (int) text.nitems) == name)
                        found = children[i];
                    XFree (text.value);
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

    // Its console chatter (no sound server here) goes to a file, not into a pipe
    // nobody reads: in this run's own temporary home, so runs side by side keep apart.
    const auto log = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("zeri-standalone.log");
    const pid_t app = fork();
    ASSERT_GE (app, 0);
    if (app == 0)
    {
        freopen (log.getFullPathName().toRawUTF8(), "w", stdout);
        freopen (log.getFullPathName().toRawUTF8(), "a", stderr);
        execl (ZERI_STANDALONE_PATH, ZERI_STANDALONE_PATH, (char*) nullptr);
        _exit (127);
    }

    Window window = 0;
    for (int i = 0; i < 200 && window == 0; ++i)
    {
        juce::Thread::sleep (50);
        window = x.find ("Zeri Za-Rirod");
    }
    if (window == 0)
        kill (app, SIGKILL);
    ASSERT_NE (window, 0u) << "no window appeared:\n" << log.loadFileAsString();
    // The 837 x 654 editor inside the app's 4-pixel frame, below its 26-pixel
    // title bar and the 30-pixel notice that audio input is muted; the app
    // may still be laying out when its window first appears.
    const int expectedWidth = 837 + 2 * 4, expectedHeight = 654 + 2 * 4 + 26 + 30;
    XWindowAttributes attributes{};
    for (int waited = 0; waited < 5000; waited += 50)
    {
        XGetWindowAttributes (x.display, window, &attributes);
        if (attributes.width == expectedWidth && attributes.height == expectedHeight)
            break;
        juce::Thread::sleep (50);
    }
    EXPECT_EQ (attributes.width, expectedWidth);
    EXPECT_EQ (attributes.height, expectedHeight);

    x.close (window);
    int status = -1;
    for (int i = 0; i < 200 && waitpid (app, &status, WNOHANG) == 0; ++i)
        juce::Thread::sleep (50);
    if (status == -1)
        kill (app, SIGKILL);
    EXPECT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0) << "the app did not quit cleanly: " << status;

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
