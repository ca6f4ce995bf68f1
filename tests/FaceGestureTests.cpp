// Gestures arrive as real mouse events through a window's peer, so they run
// under an X server (CTest starts these under Xvfb).

#include "FaceFixture.h"
#include "tools/xsupport/XServerAtoms.h"

#include <gtest/gtest.h>

namespace juce
{
// Undo histories read as their step names in failure messages.
inline void PrintTo (const StringArray& names, std::ostream* os) { *os << "{" << names.joinIntoString (", ") << "}"; }
} // namespace juce

namespace
{
struct XServer
{
    XServer()
    {
        if (!createWindowManagerAtoms())
            throw std::runtime_error ("no X display: these tests need one");
    }
};

// XServer is listed before FaceFixture, so the display check and the atoms come first, and a
// missing display throws before any fixture or window is built.
struct ScreenFace : XServer, FaceFixture
{
    ScreenFace()
    {
        face.setVisible (true);
        // Putting the face on the desktop gives it the peer that peer() returns and that every
        // gesture below is sent through.
        face.addToDesktop (0);
    }

    ~ScreenFace() { face.removeFromDesktop(); }

    juce::ComponentPeer& peer()
    {
        auto* p = face.getPeer();
        if (p == nullptr)
            throw std::runtime_error ("the face has no window");
        return *p;
    }

    // Each event moves the clock on by 20 ms, so events keep their order. A send with the button
    // down after one with it up is read as a press, and the reverse as a release.
    void send (juce::Point<int> at, bool buttonDown)
    {
        const auto mods =
            buttonDown ? juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier) : juce::ModifierKeys();
        peer().handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at.toFloat(), mods,
                                 juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                 time += 20);
    }

    // The pointer first arrives over the point with no button held, so the component there sees
    // the mouse enter before the press.
    void press (juce::Point<int> at)
    {
        send (at, false);
        send (at, true);
    }

    void click (juce::Point<int> at)
    {
        time += 1000; // far enough from the last click not to make a double click
        press (at);
        send (at, false);
    }

    void doubleClick (juce::Point<int> at)
    {
        // The second press and release follow the first click by 20 ms steps, close enough to
        // count as a double click.
        click (at);
        send (at, true);
        send (at, false);
    }

    void wheel (juce::Point<int> at, float delta)
    {
        // The pointer is moved to the point first so the wheel event goes to the component under
        // it. The delta is vertical only.
        send (at, false);
        peer().handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse, at.toFloat(), time += 20,
                                 { 0.0f, delta, false, false, false });
    }

    void type (Param knob, const juce::String& text)
    {
        auto& label = face.getValueLabel (knob);
        label.showEditor();
        label.getCurrentTextEditor()->setText (text);
        // Passing false keeps the typed text, so the label applies it as if Return had been
        // pressed.
        label.hideEditor (false);
    }

    // The centre in the parent's coordinates, which send passes to the peer as window positions.
    juce::Point<int> centreOf (juce::Component& c) { return c.getBoundsInParent().getCentre(); }

    // Newest first: after Power then Monitor were toggled, this reads {"Toggle Monitor", "Toggle
    // Power"}.
    juce::StringArray steps() { return processor.undoManager.getUndoDescriptions(); }

    juce::int64 time = juce::Time::currentTimeMillis();
};
} // namespace

TEST (FaceGestures, KnobDragIsOneStepThatUndoAndRedoMove)
{
    ScreenFace f;
    auto& knob = f.face.getKnob (Param::threshold);
    const auto from = f.centreOf (knob);

    f.press (from);
    // Twelve moves of 5 pixels take the pointer 60 pixels up with the button held.
    for (int dy = 5; dy <= 60; dy += 5)
        f.send (from.translated (0, -dy), true);
    f.send (from.translated (0, -60), false);

    const auto dragged = knob.getValue();
    // The threshold starts at -30 dB, so a 60-pixel drag up must raise it by more than 5 dB.
    EXPECT_GT (dragged, -30.0 + 5.0);
    EXPECT_FLOAT_EQ (f.get (Param::threshold), (float) dragged);
    EXPECT_EQ (f.steps(), juce::StringArray ("Edit Vell"));
    EXPECT_EQ (f.face.getValueLabel (Param::threshold).getText(), knob.getTextFromValue (dragged));

    f.processor.performUndo();
    EXPECT_DOUBLE_EQ (knob.getValue(), -30.0);
    EXPECT_EQ (f.face.getValueLabel (Param::threshold).getText(), "-30.0 dB");

    f.processor.performRedo();
    EXPECT_DOUBLE_EQ (knob.getValue(), dragged);
}

TEST (FaceGestures, DoubleClickResetAndWheelStepsAreOneStepEach)
{
    ScreenFace f;
    f.set (Param::mix, 40);
    auto& knob = f.face.getKnob (Param::mix);

    f.doubleClick (f.centreOf (knob));
    EXPECT_DOUBLE_EQ (knob.getValue(), 100.0);
    EXPECT_EQ (f.steps(), juce::StringArray ("Edit Vell"));

    f.wheel (f.centreOf (knob), -0.5f);
    f.wheel (f.centreOf (knob), -0.5f);
    EXPECT_LT (knob.getValue(), 100.0);
    // The reset and each of the two wheel steps add one step each, which gives three.
    EXPECT_EQ (f.steps().size(), 3);
}

TEST (FaceGestures, TypedValueIsOneStepAndTheCurrentValueNone)
{
    ScreenFace f;
    f.type (Param::threshold, "-12 dB");
    EXPECT_FLOAT_EQ (f.get (Param::threshold), -12.0f);
    EXPECT_EQ (f.steps(), juce::StringArray ("Edit Vell Value"));

    // Neither retyping adds a step, and the label still shows the value to one decimal.
    f.type (Param::threshold, "-12");
    f.type (Param::threshold, "-12.04");
    EXPECT_EQ (f.steps().size(), 1);
    EXPECT_EQ (f.face.getValueLabel (Param::threshold).getText(), "-12.0 dB");
}

TEST (FaceGestures, ToggleClickIsOneStepAndAPressReleasedOutsideNone)
{
    ScreenFace f;
    auto& power = f.face.getPowerToggle();
    auto& monitor = f.face.getMonitorToggle();

    f.click (f.centreOf (power));
    EXPECT_FALSE (power.getToggleState());
    EXPECT_EQ (f.get (Param::power), 0.0f);

    f.click (f.centreOf (monitor));
    EXPECT_EQ (f.get (Param::monitor), 1.0f);
    EXPECT_EQ (f.steps(), juce::StringArray ({ "Toggle Monitor", "Toggle Power" }));

    // The press starts a full second after the last click, so it is not taken as a double click.
    f.time += 1000;
    f.press (f.centreOf (monitor));
    // The pointer leaves the toggle with the button held and is released outside it, so the toggle
    // must not change.
    f.send ({ 20, 20 }, true);
    f.send ({ 20, 20 }, false);
    EXPECT_EQ (f.get (Param::monitor), 1.0f);
    EXPECT_EQ (f.steps().size(), 2);

    f.processor.performUndo();
    EXPECT_FALSE (monitor.getToggleState());
    f.processor.performUndo();
    EXPECT_TRUE (power.getToggleState());
}

// Keys typed right after Return or Escape, before the message loop runs again
// (a quick typist, a busy machine), go nowhere near the value just closed.
TEST (FaceGestures, KeysRightAfterReturnOrEscapeMissTheClosedField)
{
    struct Case
    {
        int closingKey;
        float expected;
    };
    // Return applies the typed 70 and Escape drops it, leaving 50. In both cases the 3 and 0 typed
    // afterwards must not reach the value.
    for (const auto c : { Case{ juce::KeyPress::returnKey, 70.0f }, Case{ juce::KeyPress::escapeKey, 50.0f } })
    {
        SCOPED_TRACE (c.closingKey);
        ScreenFace f;
        f.set (Param::amount, 50.0f);
        auto& label = f.face.getValueLabel (Param::amount);
        label.showEditor();
        ASSERT_TRUE (label.getCurrentTextEditor() != nullptr && label.getCurrentTextEditor()->hasKeyboardFocus (false));

        for (const auto key : { (int) '7', (int) '0', c.closingKey, (int) '3', (int) '0' })
        {
            const auto typed = (juce::juce_wchar) key;
            // Only digits carry a character, and Return and Escape arrive as key codes with no
            // text.
            f.peer().handleKeyPress (key, juce::CharacterFunctions::isDigit (typed) ? typed : 0);
        }

        EXPECT_EQ (label.getCurrentTextEditor(), nullptr);
        EXPECT_FLOAT_EQ (f.get (Param::amount), c.expected);
    }
}
