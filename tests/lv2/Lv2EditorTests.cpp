// Our LV2 editor in a host's window, driven by the X server's own mouse and
// keyboard: what the user does reaches the host through its write function,
// inside touch gestures, so that its automation records it; what the host
// sends moves the plug-in and is not echoed back; and the audio side holds
// an edit until the host's port has caught up with it.

#include "LilvHost.h"
#include "TestSignals.h"
#include "XInput.h"
#include "face/FaceLayout.h"
#include "plugin/base/AppInfo.h"
#include "plugin/base/StateXml.h"

#include <gtest/gtest.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/ui/ui.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <dlfcn.h>

namespace
{
LilvHost& host()
{
    static LilvHost h (ZERI_LV2_BUNDLE);
    return h;
}

Display* display()
{
    static Display* const d = XOpenDisplay (nullptr);
    return d;
}

/** What the editor told the host, in order. */
struct Event
{
    enum Kind { write, touchOn, touchOff } kind;
    uint32_t port;
    float value;
};

/** A host's side of our editor: a plain X window of its own to put it in,
    the write, touch and resize functions recording what arrives, and the
    idle calls a host makes from its own event loop (here the test's). */
class EditorHost : private juce::Timer
{
public:
    explicit EditorHost (Lv2Instance& inst) : instance (inst)
    {
        LilvUIs* uis = lilv_plugin_get_uis (instance.getPlugin());
        const LilvUI* ui = lilv_uis_get (uis, lilv_uis_begin (uis));
        char* path = lilv_file_uri_parse (lilv_node_as_uri (lilv_ui_get_binary_uri (ui)), nullptr);
        library = dlopen (path, RTLD_NOW | RTLD_LOCAL);
        lilv_free (path);
        const auto uiUri = std::string (lilv_node_as_uri (lilv_ui_get_uri (ui)));
        lilv_uis_free (uis);

        if (library == nullptr)
            throw std::runtime_error (dlerror());

        auto* entry = reinterpret_cast<const LV2UI_Descriptor* (*) (uint32_t)> (dlsym (library, "lv2ui_descriptor"));
        descriptor = entry != nullptr ? entry (0) : nullptr;
        if (descriptor == nullptr || uiUri != descriptor->URI)
            throw std::runtime_error ("the bundle's editor is not in its binary");

        auto* d = display();
        parent = XCreateSimpleWindow (d, DefaultRootWindow (d), 40, 40, 400, 300, 0, 0, 0);
        XMapRaised (d, parent);
        XSync (d, False);

        const LV2_Feature instanceAccess { LV2_INSTANCE_ACCESS_URI, lilv_instance_get_handle (instance.get()) };
        const LV2_Feature parentFeature { LV2_UI__parent, (void*) parent };
        const LV2_Feature resizeFeature { LV2_UI__resize, &resize };
        const LV2_Feature touchFeature { LV2_UI__touch, &touch };
        const LV2_Feature mapFeature { LV2_URID__map, host().mapFeatureData() };
        const LV2_Feature* features[] { &instanceAccess, &parentFeature, &resizeFeature, &touchFeature, &mapFeature, nullptr };

        LV2UI_Widget widget = nullptr;
        handle = descriptor->instantiate (descriptor, lilv_node_as_uri (lilv_plugin_get_uri (instance.getPlugin())), "",
                                          &EditorHost::writeFunction, this, &widget, features);
        if (handle == nullptr)
            throw std::runtime_error ("the editor did not open");

        idle = static_cast<const LV2UI_Idle_Interface*> (descriptor->extension_data (LV2_UI__idleInterface));
        startTimerHz (60);
        XInput::waitFor ([this] { return size.x > 0 && isViewable(); }, 5000);
        // The editor's own opening period, after which its size is settled.
        XInput::pump (600);
        events.clear();
    }

    ~EditorHost() override
    {
        stopTimer();
        descriptor->cleanup (handle);
        XDestroyWindow (display(), parent);
        XSync (display(), False);
        XInput::pump (100);
    }

    /** The host's port value, as its automation or generic controls send it. */
    void portEvent (uint32_t port, float value) { descriptor->port_event (handle, port, sizeof value, 0, &value); }

    /** A point of the editor, in screen pixels. */
    juce::Point<int> at (juce::Point<float> editorPoint) const
    {
        int x = 0, y = 0;
        Window child;
        XTranslateCoordinates (display(), parent, DefaultRootWindow (display()), 0, 0, &x, &y, &child);
        return { x + juce::roundToInt (editorPoint.x), y + juce::roundToInt (editorPoint.y) };
    }

    /** The face's layout at the editor's size, in editor pixels. */
    FaceLayout face (float& faceTop) const
    {
        faceTop = (float) std::lround ((float) size.y * AppInfo().topBarHeightFraction);
        return FaceLayout::forSize ((float) size.x, (float) size.y - faceTop);
    }

    std::vector<Event> eventsFor (uint32_t port) const
    {
        std::vector<Event> result;
        for (const auto& e : events)
            if (e.port == port)
                result.push_back (e);
        return result;
    }

    std::vector<Event> events;
    juce::Point<int> size;

private:
    void timerCallback() override
    {
        if (idle != nullptr)
            idle->idle (handle);
    }

    bool isViewable() const
    {
        Window root, parentOfParent, *children = nullptr;
        unsigned int count = 0;
        XQueryTree (display(), parent, &root, &parentOfParent, &children, &count);
        bool viewable = false;
        for (unsigned int i = 0; i < count; ++i)
        {
            XWindowAttributes a;
            XGetWindowAttributes (display(), children[i], &a);
            viewable = viewable || a.map_state == IsViewable;
        }
        if (children != nullptr)
            XFree (children);
        return viewable;
    }

    static void writeFunction (LV2UI_Controller c, uint32_t port, uint32_t size, uint32_t format, const void* buffer)
    {
        if (format == 0 && size == sizeof (float))
            static_cast<EditorHost*> (c)->events.push_back ({ Event::write, port, *static_cast<const float*> (buffer) });
    }

    static int resizeFunction (LV2UI_Feature_Handle h, int width, int height)
    {
        auto& self = *static_cast<EditorHost*> (h);
        self.size = { width, height };
        XResizeWindow (display(), self.parent, (unsigned) width, (unsigned) height);
        XSync (display(), False);
        return 0;
    }

    static void touchFunction (LV2UI_Feature_Handle h, uint32_t port, bool grabbed)
    {
        static_cast<EditorHost*> (h)->events.push_back ({ grabbed ? Event::touchOn : Event::touchOff, port, 0.0f });
    }

    Lv2Instance& instance;
    void* library = nullptr;
    const LV2UI_Descriptor* descriptor = nullptr;
    LV2UI_Handle handle = nullptr;
    const LV2UI_Idle_Interface* idle = nullptr;
    Window parent = 0;
    LV2UI_Resize resize { this, &EditorHost::resizeFunction };
    LV2UI_Touch touch { this, &EditorHost::touchFunction };
};

constexpr uint32_t amountPort = 1, thresholdPort = 2;

/** The value the plug-in's own state holds for a parameter. */
float stateValue (Lv2Instance& instance, const char* id)
{
    const auto xml = instance.stateXml();
    return (float) stateXml::read (xml.data(), xml.size()).getChildWithProperty ("id", id)["value"];
}

/** Writes for `port`, each inside a touch the host was told of. */
::testing::AssertionResult eachWriteIsTouched (const std::vector<Event>& events)
{
    bool touched = false;
    int writes = 0;
    for (const auto& e : events)
    {
        if (e.kind == Event::write && ! touched)
            return ::testing::AssertionFailure() << "a write outside a touch";
        writes += e.kind == Event::write;
        touched = e.kind == Event::touchOn || (touched && e.kind != Event::touchOff);
    }
    if (touched)
        return ::testing::AssertionFailure() << "a touch left open";
    if (writes == 0)
        return ::testing::AssertionFailure() << "nothing written";
    return ::testing::AssertionSuccess();
}

void runFor (Lv2Instance& instance, double seconds)
{
    auto audio = testsignals::speechLike (48000.0, seconds, instance.getNumChannels());
    for (int start = 0; start + 512 <= audio.getNumSamples(); start += 512)
    {
        juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), instance.getNumChannels(), start, 512);
        instance.run (block.getArrayOfReadPointers(), block.getArrayOfWritePointers(), 512);
    }
}
} // namespace

// A knob dragged is one gesture: the host hears a touch, the values as they
// change and the release, as Touch and Write automation need. Meanwhile the
// port still shows the old value (the host has not caught up): the plug-in
// keeps the user's value, and follows the port again once the host moves it.
TEST (Lv2Editor, KnobDragIsOneTouchedGestureAndThePortFollowsLater)
{
    Lv2Instance instance (host(), ZERI_LV2_URI, 48000.0, LilvHost::Options::int4);
    EditorHost editor (instance);
    runFor (instance, 0.05);

    float top = 0;
    const auto knob = editor.face (top).knobs[0].getCentre().translated (0, top);
    XInput::drag (editor.at (knob), editor.at (knob.translated (0, -60)));
    XInput::waitFor ([&] { return ! editor.events.empty() && editor.events.back().kind == Event::touchOff; });

    const auto amount = editor.eventsFor (amountPort);
    ASSERT_GE (amount.size(), 3u);
    EXPECT_EQ (amount.front().kind, Event::touchOn);
    EXPECT_EQ (amount.back().kind, Event::touchOff);
    EXPECT_TRUE (eachWriteIsTouched (amount));
    EXPECT_EQ (amount.size(), editor.events.size()) << "other ports were written";
    const auto dragged = amount[amount.size() - 2].value;
    EXPECT_GT (dragged, 55.0f);

    // The host has not caught up: its port still holds 50.
    runFor (instance, 0.1);
    EXPECT_EQ (stateValue (instance, "amount"), dragged);

    // It catches up; then its automation moves the port.
    instance.control ("amount") = dragged;
    runFor (instance, 0.05);
    instance.control ("amount") = 20.0f;
    runFor (instance, 0.05);
    EXPECT_EQ (stateValue (instance, "amount"), 20.0f);
}

// A typed value and the undo of it reach the host, each touched for its write.
TEST (Lv2Editor, TypedValueAndItsUndoReachTheHost)
{
    Lv2Instance instance (host(), ZERI_LV2_URI, 48000.0, LilvHost::Options::int4);
    EditorHost editor (instance);

    float top = 0;
    const auto layout = editor.face (top);
    const auto written = [&] { return ! editor.eventsFor (amountPort).empty() && editor.events.back().kind == Event::touchOff; };

    // Keys typed before a slow (sanitized) editor has opened the field go
    // nowhere, as they would for a user, who then tries again: so may this
    // test, from a closed field, a few times.
    for (int attempt = 0; attempt < 3 && ! written(); ++attempt)
    {
        XInput::pressKey (XK_Escape);
        XInput::click (editor.at (layout.values[0].getCentre().translated (0, top)));
        XInput::pump (300 + 500 * attempt);
        XInput::type ("40");
        XInput::pressKey (XK_Return);
        XInput::waitFor (written, 3000);
    }
    ASSERT_TRUE (written());
    auto amount = editor.eventsFor (amountPort);
    EXPECT_TRUE (eachWriteIsTouched (amount));
    EXPECT_EQ (amount[amount.size() - 2].value, 40.0f);

    // Undo, at the top bar's left. The bar enables it on its next refresh,
    // later in a slow build: a click before that is a click on nothing.
    editor.events.clear();
    const auto barHeight = top;
    for (int attempt = 0; attempt < 3 && ! written(); ++attempt)
    {
        XInput::pump (300 + 500 * attempt);
        XInput::click (editor.at ({ (float) editor.size.x * 0.01f + barHeight * 0.45f, barHeight * 0.5f }));
        XInput::waitFor (written, 2000);
    }
    ASSERT_TRUE (written());
    amount = editor.eventsFor (amountPort);
    EXPECT_TRUE (eachWriteIsTouched (amount));
    EXPECT_EQ (amount[amount.size() - 2].value, 50.0f);
}

// Values the host sends (its generic controls, automation while the audio is
// stopped) reach the plug-in, and are not written back to the host.
TEST (Lv2Editor, HostValuesReachThePluginWithoutAnEcho)
{
    Lv2Instance instance (host(), ZERI_LV2_URI, 48000.0, LilvHost::Options::int4);
    EditorHost editor (instance);

    editor.portEvent (thresholdPort, -40.0f);
    editor.portEvent (amountPort, 80.0f);
    XInput::pump (300);

    EXPECT_EQ (stateValue (instance, "threshold"), -40.0f);
    EXPECT_EQ (stateValue (instance, "amount"), 80.0f);
    EXPECT_TRUE (editor.events.empty()) << editor.events.size() << " events sent back";
}
