// The top bar without a window: its layout, the preset name it shows and the
// Undo and Redo buttons it enables, all against a real processor.

#include "ProcessorHarness.h"
#include "MessagePump.h"
#include "TestScopes.h"
#include "topbar/MenuBar.h"

#include <gtest/gtest.h>

namespace
{
// The suffix the preset button adds after two spaces in every case below.
const juce::String triangle = juce::String::charToString ((juce::juce_wchar) 0x25BE);

// A menu bar at the first worked size, wired to a real processor. shown() calls the timer callback
// directly so the button text reflects the processor's state at that moment, without a running
// message loop.
struct Bar
{
    ProcessorHarness h;
    ZeriZaRirodAudioProcessor& p = *h.processor;
    MenuBar bar;

    Bar()
    {
        bar.setSize (837, 59);
        bar.processor = &p;
    }

    juce::String shown()
    {
        bar.timerCallback();
        return bar.presetButton.getButtonText();
    }
};
} // namespace

TEST (TopBar, LayoutOfTheWorkedExamples)
{
    const struct
    {
        int w, h;
        juce::Rectangle<int> undo, redo, preset, save, settings;
    } cases[] = {
        { 837, 59, { 15, 10, 39, 39 }, { 53, 10, 39, 39 }, { 258, 7, 201, 39 }, { 467, 7, 106, 39 }, { 753, 5, 47, 47 } },
        { 800, 45, { 14, 8, 29, 29 }, { 40, 8, 29, 29 }, { 246, 6, 192, 29 }, { 446, 6, 81, 29 }, { 720, 4, 36, 36 } },
    };

    for (const auto& c : cases)
    {
        MenuBar bar;
        bar.setSize (c.w, c.h);
        SCOPED_TRACE (::testing::Message() << c.w << "x" << c.h);
        EXPECT_EQ (bar.undoButton.getBounds(), c.undo);
        EXPECT_EQ (bar.redoButton.getBounds(), c.redo);
        EXPECT_EQ (bar.presetButton.getBounds(), c.preset);
        EXPECT_EQ (bar.saveButton.getBounds(), c.save);
        EXPECT_EQ (bar.settingsButton.getBounds(), c.settings);
    }

    MenuBar bar;
    bar.setSize (837, 59);
    // At height 59 these equal 0.28 and 0.32 of the bar height.
    EXPECT_FLOAT_EQ (bar.menuLook.itemFontHeight, 16.52f);
    EXPECT_FLOAT_EQ (bar.menuLook.sectionHeaderFontHeight, 18.88f);
    EXPECT_EQ (bar.menuLook.standardItemHeight, 19);
}

TEST (TopBar, EveryBarSizeGivesUsableButtons)
{
    // Sizes from narrow to very wide, including a wide but short bar, 2000 by 40.
    const juce::Point<int> sizes[] = { { 400, 28 }, { 419, 29 }, { 628, 44 }, { 1256, 88 }, { 1680, 118 }, { 2000, 40 } };

    for (auto size : sizes)
    {
        MenuBar bar;
        bar.setSize (size.x, size.y);
        SCOPED_TRACE (::testing::Message() << size.x << "x" << size.y);

        for (auto* b : { &bar.undoButton, &bar.redoButton, &bar.presetButton, &bar.saveButton, &bar.settingsButton })
        {
            EXPECT_GT (b->getWidth(), 0) << b->getName();
            EXPECT_GT (b->getHeight(), 0) << b->getName();
            EXPECT_GE (b->getX(), 0) << b->getName();
            EXPECT_LE (b->getRight(), size.x) << b->getName();
        }

        // The preset, save and settings buttons keep a gap between them at every size.
        EXPECT_LT (bar.presetButton.getRight(), bar.saveButton.getX());
        EXPECT_LT (bar.saveButton.getRight(), bar.settingsButton.getX());
    }
}

TEST (TopBar, PresetButtonShowsTheCurrentPresetAndItsMark)
{
    Bar b;
    EXPECT_EQ (b.shown(), "Presets  " + triangle);

    b.p.applyFactoryPreset ("Heavy Ess");
    EXPECT_EQ (b.shown(), "Heavy Ess  " + triangle);

    // A knob drag, as the face brackets it.
    b.p.beginUndoTransaction ("Edit Vell");
    b.h.set (Param::threshold, -20.0f);
    b.p.commitUndoTransactionIfNeeded();
    // A committed edit adds " *" to the preset name, and undoing it takes the mark away again.
    EXPECT_EQ (b.shown(), "Heavy Ess *  " + triangle);

    b.p.performUndo();
    EXPECT_EQ (b.shown(), "Heavy Ess  " + triangle);
    EXPECT_TRUE (b.bar.redoButton.isEnabled());

    const struct
    {
        const char* name;
        const char* shown;
    } names[] = { { "  Spaced  ", "Spaced" }, { "Preset", "Presets" }, { "   ", "Presets" } };

    for (const auto& n : names)
    {
        b.p.setCurrentPresetInfo (n.name, true, false);
        EXPECT_EQ (b.shown(), juce::String (n.shown) + "  " + triangle) << "'" << n.name << "'";
    }

    // With no processor attached, the timer falls back to the default name instead of
    // dereferencing a null pointer.
    b.bar.processor = nullptr;
    EXPECT_EQ (b.shown(), "Presets  " + triangle);
}

TEST (TopBar, UndoAndRedoEnabledExactlyWhenThereIsAStep)
{
    Bar b;
    const auto state = [&]
    {
        b.bar.timerCallback();
        return std::make_pair (b.bar.undoButton.isEnabled(), b.bar.redoButton.isEnabled());
    };

    // A fresh processor has nothing to undo or redo; applying a factory preset creates one undo
    // step.
    EXPECT_EQ (state(), std::make_pair (false, false));
    b.p.applyFactoryPreset ("Heavy Ess");
    EXPECT_EQ (state(), std::make_pair (true, false));

    // A triggered click arrives as a posted message.
    b.bar.undoButton.triggerClick();
    // Without dispatching the posted message, the click would not have reached the processor yet.
    dispatchPendingMessages();
    EXPECT_EQ (state(), std::make_pair (false, true));
    EXPECT_EQ (b.p.getCurrentPresetDisplayName(), "Presets");

    b.bar.redoButton.triggerClick();
    dispatchPendingMessages();
    EXPECT_EQ (state(), std::make_pair (true, false));
    EXPECT_EQ (b.p.getCurrentPresetDisplayName(), "Heavy Ess");

    // With no processor the buttons are off and clicks do nothing.
    b.bar.processor = nullptr;
    EXPECT_EQ (state(), std::make_pair (false, false));
    b.bar.undoButton.triggerClick();
    dispatchPendingMessages();
    // The name is unchanged, so the click on a disabled button reached no processor.
    EXPECT_EQ (b.p.getCurrentPresetDisplayName(), "Heavy Ess");
}

TEST (TopBar, SettingsButtonHasTheGearDrawable)
{
    auto svg = juce::XmlDocument::parse (MenuBar::gearSvg);
    ASSERT_NE (svg, nullptr);
    auto gear = juce::Drawable::createFromSVG (*svg);
    ASSERT_NE (gear, nullptr);

    // A round hole of radius 3.6 in the middle, a solid ring, teeth with gaps.
    const auto bounds = gear->getDrawableBounds();
    EXPECT_NEAR (bounds.getCentreX(), 12.0f, 0.5f);
    EXPECT_NEAR (bounds.getCentreY(), 12.0f, 0.5f);
    // Drawn ten times larger into a 240-pixel square, so the 24-unit icon's centre lands at pixel
    // 120 and the hole's radius of 3.6 becomes 36 pixels.
    juce::Image image (juce::Image::ARGB, 240, 240, true);
    {
        juce::Graphics g (image);
        gear->draw (g, 1.0f, juce::AffineTransform::scale (10.0f));
    }
    EXPECT_EQ (image.getPixelAt (120, 120).getAlpha(), 0);
    // 32 pixels above the centre, still inside the hole; 60 pixels up lies on the solid ring, 100
    // pixels up on a tooth, and (158, 28) in a gap between two teeth.
    EXPECT_EQ (image.getPixelAt (120, 88).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (120, 60).getARGB(), 0xffd1d1d1u);
    EXPECT_EQ (image.getPixelAt (120, 20).getAlpha(), 255);
    EXPECT_EQ (image.getPixelAt (158, 28).getAlpha(), 0);
}
