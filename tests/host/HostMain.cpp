#include "PluginHost.h"
#include "TemporaryHome.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace
{
// Every plug-in brings its own copy of the framework, and each copy installs
// Xlib's process-wide error handler when it opens its first window and puts
// back the one it found when it closes; the framework's own hosting also asks
// the server about plug-in windows that are already gone. An error then lands
// in whatever handler is current, and Xlib's default one ends the process at
// the first. A real host traps X errors; so does this one, reporting them.
int reportXError (Display* display, XErrorEvent* event)
{
    char text[128] = {};
    XGetErrorText (display, event->error_code, text, (int) sizeof (text));
    std::fprintf (stderr, "host: X error ignored: %s (request %d)\n", text, (int) event->request_code);
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    // JUCE's LV2 hosting only searches ~/.lv2 and the system folders, so HOME
    // becomes a throw-away folder whose .lv2 links to the bundle just built
    // (unless ZERI_HOST_LV2_PATH names another folder to load it from, see
    // PluginHost). The real home is never touched.
    const auto home = createTemporaryFolder ("zeri-host-home");
    home.getChildFile (".config").createDirectory();
    home.getChildFile (".lv2").createDirectory();
    const juce::File bundle (ZERI_LV2_BUNDLE);
    if (juce::SystemStats::getEnvironmentVariable ("ZERI_HOST_LV2_PATH", {}).isEmpty())
        bundle.createSymbolicLink (home.getChildFile (".lv2").getChildFile (bundle.getFileName()), false);
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    setenv ("XDG_CONFIG_HOME", home.getChildFile (".config").getFullPathName().toRawUTF8(), 1);

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        ::testing::InitGoogleTest (&argc, argv);
        XSetErrorHandler (reportXError);

        // Test discovery only lists the tests: it need not load any plug-in.
        std::unique_ptr<PluginHost> host;
        if (!::testing::GTEST_FLAG (list_tests))
            host = std::make_unique<PluginHost>();

        PluginHost::setCurrent (host.get());
        result = RUN_ALL_TESTS();
        PluginHost::setCurrent (nullptr);
    }
    home.deleteRecursively();
    return result;
}
