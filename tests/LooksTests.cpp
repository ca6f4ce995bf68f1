#include "looks/DialogLookAndFeel.h"
#include "looks/IconButton.h"
#include "looks/MenuBarLookAndFeel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace
{
using Rect = juce::Rectangle<int>;

juce::Image render (juce::Component& c) { return c.createComponentSnapshot (c.getLocalBounds()); }

juce::Image render (int width, int height, const std::function<void (juce::Graphics&)>& paint)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    paint (g);
    return image;
}

juce::uint8 alphaAt (const juce::Image& image, int x, int y) { return image.getPixelAt (x, y).getAlpha(); }

/** Pixels with at least this alpha, over the whole image. */
int countOpaque (const juce::Image& image, int minAlpha)
{
    int count = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            count += alphaAt (image, x, y) >= minAlpha ? 1 : 0;
    return count;
}

/** The first column, from fromX on, holding a pixel at least this opaque; -1 if none. */
int firstOpaqueColumn (const juce::Image& image, int fromX, int minAlpha)
{
    for (int x = fromX; x < image.getWidth(); ++x)
        for (int y = 0; y < image.getHeight(); ++y)
            if (alphaAt (image, x, y) >= minAlpha)
                return x;
    return -1;
}

/** The largest difference of any channel between two colours, alpha included. */
int channelDifference (juce::Colour a, juce::Colour b)
{
    return juce::jmax (std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                       std::abs (a.getBlue() - b.getBlue()), std::abs (a.getAlpha() - b.getAlpha()));
}

/** The largest channel difference between an image and the other one mirrored
    left to right, in premultiplied values: the colour of a faint pixel is too
    coarse to compare. */
int mirrorDifference (const juce::Image& image, const juce::Image& other)
{
    const auto premultiplied = [] (juce::Colour c)
    {
        const auto p = c.getPixelARGB();
        return juce::Colour (p.getRed(), p.getGreen(), p.getBlue(), p.getAlpha());
    };

    int worst = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            worst =
                juce::jmax (worst, channelDifference (premultiplied (image.getPixelAt (x, y)),
                                                      premultiplied (other.getPixelAt (image.getWidth() - 1 - x, y))));
    return worst;
}

/** The top bar's Undo or Redo button at the size of a bar about 56 pixels high. */
struct ArrowButton : IconButton
{
    explicit ArrowButton (IconKind kind, bool enabled = true) : IconButton ("Undo")
    {
        setBuiltInIcon (kind);
        setHoverHighlight (false);
        setIconSize (25.088f, 25.088f);
        setSize (37, 37);
        setEnabled (enabled);
    }
};

/** A drawable filling its 24 x 24 box with one opaque grey. */
std::unique_ptr<juce::Drawable> greySquare()
{
    const auto xml = juce::parseXML (R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24">)"
                                     R"(<rect x="0" y="0" width="24" height="24" fill="#D1D1D1"/></svg>)");
    return juce::Drawable::createFromSVG (*xml);
}

struct ButtonStateCase
{
    const char* name;
    juce::Button::ButtonState state;
    juce::uint32 fill;
};

const ButtonStateCase buttonStates[] = { { "normal", juce::Button::buttonNormal, 0xff181e24 },
                                         { "hovered", juce::Button::buttonOver, 0xff30363b },
                                         { "pressed", juce::Button::buttonDown, 0xff3b4045 } };

constexpr juce::uint32 outline = 0xff384452;
} // namespace

//==============================================================================
TEST (LooksIconButton, TextModeFillFollowsHoverAndPress)
{
    for (const auto& c : buttonStates)
    {
        IconButton button ("Presets");
        button.setButtonText (juce::CharPointer_UTF8 ("Presets  \xe2\x96\xbe"));
        button.setSize (235, 37);
        button.setState (c.state);
        const auto image = render (button);

        // Either side of the text, and the border along the top edge.
        EXPECT_EQ (image.getPixelAt (4, 18).getARGB(), c.fill) << c.name;
        EXPECT_EQ (image.getPixelAt (230, 18).getARGB(), c.fill) << c.name;
        EXPECT_EQ (image.getPixelAt (117, 0).getARGB(), outline) << c.name;
    }
}

TEST (LooksIconButton, TextIsCentredInTheBox)
{
    IconButton button ("Save");
    button.setButtonText ("Save");
    button.setSize (120, 37);
    const auto image = render (button);

    // The light text stands out from the dark fill; its ink is centred within a pixel or two.
    int left = -1, right = -1;
    for (int x = 2; x < 118; ++x)
        for (int y = 2; y < 35; ++y)
            if (image.getPixelAt (x, y).getBrightness() > 0.6f)
            {
                left = left < 0 ? x : left;
                right = x;
            }

    ASSERT_GE (left, 0);
    EXPECT_NEAR ((left + right + 1) * 0.5, 60.0, 2.0);
    EXPECT_GT (right - left, 25);
}

TEST (LooksIconButton, DisabledUndoIsDrawnAtThirtyFivePercent)
{
    ArrowButton enabled (IconButton::undo);
    ArrowButton disabled (IconButton::undo, false);
    const auto on = render (enabled);
    const auto off = render (disabled);

    // Where the enabled arrow is solid, the disabled one is its colour at 35 %
    // (89 of 255), over its own shadow at 35 % (at most 106 together).
    int solid = 0;
    for (int y = 0; y < 37; ++y)
        for (int x = 0; x < 37; ++x)
        {
            if (on.getPixelAt (x, y).getARGB() != 0xffdce6f0)
                continue;

            ++solid;
            EXPECT_GE (alphaAt (off, x, y), 88) << x << ", " << y;
            EXPECT_LE (alphaAt (off, x, y), 107) << x << ", " << y;
        }
    EXPECT_GT (solid, 15);

    // The frame and the sheen fade with the arrow: nothing keeps more than
    // about 45 % of its coverage.
    for (int y = 0; y < 37; ++y)
        for (int x = 0; x < 37; ++x)
        {
            if (alphaAt (on, x, y) >= 40)
            {
                EXPECT_LE (alphaAt (off, x, y), 0.45f * alphaAt (on, x, y) + 2.0f) << x << ", " << y;
            }
        }
}

TEST (LooksIconButton, RedoArrowIsTheMirrorImageOfUndo)
{
    ArrowButton undo (IconButton::undo);
    ArrowButton redo (IconButton::redo);
    const auto undoImage = render (undo);
    const auto redoImage = render (redo);

    EXPECT_LE (mirrorDifference (redoImage, undoImage), 2);
    // The arrow itself is not symmetric, so the comparison above means something.
    EXPECT_GT (mirrorDifference (undoImage, undoImage), 100);
}

TEST (LooksIconButton, DrawableKeepsFullOpacityWhenDisabled)
{
    IconButton button ("Settings");
    button.setBuiltInIcon (IconButton::gear);
    button.setIcon (greySquare());
    button.setIconSize (23.6f, 23.6f);
    button.setSize (47, 47);

    const auto enabled = render (button);
    button.setEnabled (false);
    const auto disabled = render (button);

    EXPECT_EQ (disabled.getPixelAt (23, 23).getARGB(), 0xffd1d1d1);
    for (int y = 0; y < 47; ++y)
        for (int x = 0; x < 47; ++x)
            ASSERT_EQ (disabled.getPixelAt (x, y), enabled.getPixelAt (x, y)) << x << ", " << y;

    // The drawable, not the built-in gear: a 23.6 square centred in the button, nothing around it.
    EXPECT_EQ (alphaAt (enabled, 12, 23), 255);
    EXPECT_EQ (alphaAt (enabled, 10, 23), 0);
    EXPECT_EQ (alphaAt (enabled, 23, 36), 0);
}

TEST (LooksIconButton, BuiltInGearDimsWhenDisabled)
{
    IconButton button ("Settings");
    button.setBuiltInIcon (IconButton::gear);
    button.setSize (47, 47);

    const auto enabled = render (button);
    button.setEnabled (false);
    const auto disabled = render (button);

    // The hub is solid: full alpha, then 35 %.
    EXPECT_EQ (enabled.getPixelAt (23, 23).getARGB(), 0xffdce6f0);
    EXPECT_EQ (alphaAt (disabled, 23, 23), 89);
}

TEST (LooksIconButton, NoIconDrawsOnlyTheHoverHighlight)
{
    IconButton button ("Nothing");
    button.setSize (40, 40);
    EXPECT_EQ (countOpaque (render (button), 1), 0);

    button.setState (juce::Button::buttonOver);
    const auto hovered = render (button);
    EXPECT_EQ (alphaAt (hovered, 20, 20), 40);

    button.setHoverHighlight (false);
    EXPECT_EQ (countOpaque (render (button), 1), 0);
}

//==============================================================================
TEST (LooksDialogButton, FillFollowsHoverAndPressWhateverItsColour)
{
    DialogLookAndFeel look;
    for (const auto& c : buttonStates)
    {
        juce::TextButton button ("Save");
        button.setLookAndFeel (&look);
        button.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff27374d));
        button.setSize (120, 36);
        button.setState (c.state);
        const auto image = render (button);

        EXPECT_EQ (image.getPixelAt (4, 18).getARGB(), c.fill) << c.name;
        EXPECT_EQ (image.getPixelAt (60, 0).getARGB(), outline) << c.name;
        button.setLookAndFeel (nullptr);
    }
}

// An alert window measures the display as it is built, so this suite runs
// under an X server of its own (tests/CMakeLists.txt).
TEST (LooksDialogWindow, ButtonsArePlacedInTheLowerPartOnPaint)
{
    struct Case
    {
        juce::StringArray buttons;
        std::vector<Rect> expected;
    };

    const Case cases[] = { { { "Save", "Cancel" }, { { 74, 144, 120, 36 }, { 206, 144, 120, 36 } } },
                           { { "OK" }, { { 132, 144, 136, 36 } } } };

    for (const auto& c : cases)
    {
        DialogLookAndFeel look;
        juce::AlertWindow alert ("Save Preset", "Enter a name:", juce::MessageBoxIconType::NoIcon);
        alert.setLookAndFeel (&look);
        for (int i = 0; i < c.buttons.size(); ++i)
            alert.addButton (c.buttons[i], i);
        alert.setSize (400, 200);

        const auto image = render (alert);

        for (size_t i = 0; i < c.expected.size(); ++i)
        {
            // Find the button by its text; it must sit where the dialog's width and height say.
            juce::Component* found = nullptr;
            for (auto* child : alert.getChildren())
                if (auto* b = dynamic_cast<juce::TextButton*> (child);
                    b != nullptr && b->getButtonText() == c.buttons[(int) i])
                    found = b;

            ASSERT_NE (found, nullptr) << c.buttons[(int) i];
            EXPECT_EQ (found->getBounds(), c.expected[i]) << c.buttons[(int) i];
            EXPECT_EQ (found->findColour (juce::TextButton::buttonColourId), juce::Colour (0xff27374d));
        }

        // The body's dark fill, and its light outline straddling the edge, so
        // that half of it covers the top row.
        EXPECT_LE (channelDifference (image.getPixelAt (200, 0),
                                      juce::Colour (0xff131415).interpolatedWith (juce::Colour (0xffd2e1eb), 0.5f)),
                   2);
        EXPECT_LT (image.getPixelAt (20, 100).getBrightness(), 0.1f);
        alert.setLookAndFeel (nullptr);
    }
}

//==============================================================================
namespace
{
/** A menu look sized as the top bar sets it when it is 56 pixels high. */
struct MenuLook : MenuBarLookAndFeel
{
    MenuLook()
    {
        itemFontHeight = 56.0f * 0.28f;
        sectionHeaderFontHeight = 56.0f * 0.32f;
        standardItemHeight = 18;
    }

    juce::Image item (const juce::String& text, bool ticked, int width = 200, int height = 18)
    {
        return render (width, height,
                       [&] (juce::Graphics& g) {
                           drawPopupMenuItem (g, { 0, 0, width, height }, false, true, false, ticked, false, text, {},
                                              nullptr, nullptr);
                       });
    }
};
} // namespace

TEST (LooksMenu, TickedItemIsBoldWithNoTickMark)
{
    MenuLook look;
    const auto plain = look.item ("Heavy Ess", false);
    const auto ticked = look.item ("Heavy Ess", true);

    EXPECT_GT (countOpaque (ticked, 128), countOpaque (plain, 128) * 11 / 10);

    // The text starts 16 pixels in; nothing is drawn to its left.
    for (const auto* image : { &plain, &ticked })
    {
        EXPECT_EQ (firstOpaqueColumn (*image, 0, 1), firstOpaqueColumn (*image, 16, 1));
        EXPECT_LT (firstOpaqueColumn (*image, 0, 1), 20);
    }
}

TEST (LooksMenu, MakeDefaultHasACheckBoxAndItsTextMovesRight)
{
    MenuLook look;
    const auto on = look.item ("Make Default", true);
    const auto off = look.item ("make default", false);

    // The box: 8.32 square at (16, 4.84). Inside it, clear of the check mark,
    // the fill is brighter when ticked.
    EXPECT_EQ (alphaAt (on, 18, 6), 0x34);
    EXPECT_EQ (alphaAt (off, 18, 6), 0x14);

    // The check mark's corner at (19.58, 11.33), only when ticked.
    EXPECT_GT (alphaAt (on, 19, 11), 150);
    EXPECT_EQ (alphaAt (off, 19, 11), 0x14);

    // The text moves right by 0.9 x 18 rounded, compared with the same words
    // that are not the switch (a trailing space).
    const auto other = look.item ("make default ", false);
    EXPECT_EQ (firstOpaqueColumn (off, 27, 100) - firstOpaqueColumn (other, 0, 100), 16);
}

TEST (LooksMenu, HeightsComeFromTheLookNotTheMenu)
{
    struct Case
    {
        const char* text;
        bool separator;
        int menuItemHeight, expectedHeight;
    };

    const Case cases[] = { { "", true, 30, 6 },
                           { "", true, 0, 6 },
                           { "Heavy Ess", false, 30, 18 },
                           { "Heavy Ess", false, 0, 18 },
                           { "A much longer preset name", false, 50, 18 } };

    MenuLook look;
    for (const auto& c : cases)
    {
        int width = -1, height = -1;
        look.getIdealPopupMenuItemSize (c.text, c.separator, c.menuItemHeight, width, height);
        EXPECT_EQ (height, c.expectedHeight) << c.text << " " << c.menuItemHeight;
        EXPECT_GT (width, 0);
    }
}

TEST (LooksMenu, SeparatorIsAOnePixelLineInsetByEight)
{
    MenuLook look;
    const auto image = render (
        100, 6,
        [&] (juce::Graphics& g) {
            look.drawPopupMenuItem (g, { 0, 0, 100, 6 }, true, true, false, false, false, {}, {}, nullptr, nullptr);
        });

    EXPECT_EQ (image.getPixelAt (8, 3).getARGB(), 0xff2a333d);
    EXPECT_EQ (image.getPixelAt (91, 3).getARGB(), 0xff2a333d);
    EXPECT_EQ (alphaAt (image, 7, 3), 0);
    EXPECT_EQ (alphaAt (image, 92, 3), 0);
    EXPECT_EQ (alphaAt (image, 50, 2), 0);
    EXPECT_EQ (alphaAt (image, 50, 4), 0);
}

TEST (LooksMenu, NarrowItemHasNoRoomForText)
{
    MenuLook look;
    EXPECT_EQ (countOpaque (look.item ("Heavy Ess", false, 32), 1), 0);
    EXPECT_GT (countOpaque (look.item ("Heavy Ess", false, 60), 1), 0);
}

TEST (LooksMenu, SectionHeaderIsInCapitals)
{
    MenuLook look;
    const auto header = [&] (const juce::String& name) {
        return render (200, 24,
                       [&] (juce::Graphics& g) {
                           look.drawPopupMenuSectionHeader (g, { 0, 0, 200, 24 }, name);
                       });
    };

    const auto mixed = header ("Display Size");
    const auto capitals = header ("DISPLAY SIZE");
    ASSERT_GT (countOpaque (mixed, 128), 0);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 200; ++x)
            ASSERT_EQ (mixed.getPixelAt (x, y), capitals.getPixelAt (x, y)) << x << ", " << y;
    EXPECT_EQ (firstOpaqueColumn (mixed, 0, 1), firstOpaqueColumn (mixed, 10, 1));
}
