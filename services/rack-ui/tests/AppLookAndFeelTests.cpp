/*
 * Tests AppLookAndFeel and theme by painting into images and reading pixels back. It covers the
 * palette on colour ids, button fills and outlines by toggle and mouse state, the text button font
 * height, scroll thumb and knob drawing, the font family, and where an alert's warning sign lands.
 * Each drawing starts from an opaque black image, so any pixel that differs from black was drawn.
 */
#include "quor/ui/AppLookAndFeel.h"
#include "quor/ui/Theme.h"
#include "quor/ui/testing/Snapshot.h"

#include <gtest/gtest.h>

namespace
{
using namespace quor::ui;
using quor::ui::testing::containsColour;

juce::Image blank (int w, int h)
{
    juce::Image image (juce::Image::ARGB, w, h, true);
    juce::Graphics (image).fillAll (juce::Colours::black);
    return image;
}

juce::Colour centreOf (const juce::Image& image)
{
    return image.getPixelAt (image.getWidth() / 2, image.getHeight() / 2);
}

TEST (AppLookAndFeel, SetsThePaletteOnTheColourIdsViewsUse)
{
    AppLookAndFeel lf;
    // Expected ARGB values by colour id; the slider text box outline is expected to be fully
    // transparent.
    const std::pair<int, juce::uint32> expected[] = {
        { juce::ResizableWindow::backgroundColourId, 0xff17181c },
        { juce::TextButton::buttonOnColourId, 0xfff08a6e },
        { juce::TextButton::textColourOnId, 0xff17181c },
        { juce::PopupMenu::highlightedBackgroundColourId, 0xfff08a6e },
        { juce::Slider::textBoxOutlineColourId, 0x00000000 },
        { juce::TextEditor::highlightColourId, 0x33f08a6e },
        { juce::ScrollBar::thumbColourId, 0x22ffffff },
    };
    for (const auto& [id, argb] : expected)
    {
        SCOPED_TRACE (juce::String::toHexString (id).toStdString());
        EXPECT_EQ (lf.findColour (id).getARGB(), argb);
    }
}

struct ButtonCase
{
    bool toggled, over, down;
    juce::Colour fill;
};

TEST (AppLookAndFeel, ButtonFillFollowsToggleAndMouse)
{
    AppLookAndFeel lf;
    const auto background = juce::Colour (0xff3050a0);
    // A toggled button fills with the accent whatever colour it is given. The mouse over a toggled
    // button brightens it by 0.1. A press darkens by 0.18 and wins over the mouse being over, as
    // the last case shows.
    const ButtonCase cases[] = {
        { false, false, false, background },
        { true, false, false, theme::accentColour }, // "on" wins over the owner's colour
        { true, true, false, theme::accentColour.brighter (0.1f) },
        { false, false, true, background.darker (0.18f) },
        { true, true, true, theme::accentColour.darker (0.18f) },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << c.toggled << c.over << c.down);
        juce::TextButton button ("b");
        button.setLookAndFeel (&lf);
        button.setSize (80, 30);
        button.setToggleState (c.toggled, juce::dontSendNotification);
        auto image = blank (80, 30);
        juce::Graphics g (image);
        lf.drawButtonBackground (g, button, background, c.over, c.down);
        // The centre pixel lies away from the rounded corners and the outline, so it shows the
        // fill alone.
        EXPECT_EQ (centreOf (image).getARGB(), c.fill.getARGB());
        button.setLookAndFeel (nullptr);
    }
}

TEST (AppLookAndFeel, ButtonOutlineIsHotUnderTheMouse)
{
    AppLookAndFeel lf;
    juce::TextButton button ("b");
    button.setSize (80, 30);
    const auto topEdge = [&] (bool over)
    {
        auto image = blank (80, 30);
        juce::Graphics g (image);
        lf.drawButtonBackground (g, button, juce::Colours::black, over, false);
        // The pixel in the middle of the top edge lies on the outline; over a black fill, its
        // brightness comes from the outline alone.
        return image.getPixelAt (40, 0).getBrightness();
    };
    EXPECT_GT (topEdge (false), 0.0f);
    EXPECT_GT (topEdge (true), topEdge (false));
}

TEST (AppLookAndFeel, TextButtonFontHeightHasAFloor)
{
    // 34 % of 20 is 6.8 and 34 % of 38 is 12.92, and both are raised to 13; 60 gives 20.4
    // unchanged.
    const std::pair<int, float> cases[] = { { 20, 13.0f }, { 38, 13.0f }, { 60, 20.4f } };
    for (const auto& [height, font] : cases)
        EXPECT_NEAR (AppLookAndFeel::textButtonFontHeight (height), font, 1e-4f) << height;
}

TEST (AppLookAndFeel, ScrollThumbOfSizeZeroDrawsNothing)
{
    AppLookAndFeel lf;
    juce::ScrollBar bar (true);
    // A zero or negative thumb size must leave the image a single colour; a 40-pixel thumb must
    // add at least one more.
    for (const auto& [size, drawn] :
         { std::pair{ 0, false }, std::pair{ -3, false }, std::pair{ 40, true } })
    {
        auto image = blank (12, 100);
        juce::Graphics g (image);
        lf.drawScrollbar (g, bar, 0, 0, 12, 100, true, 10, size, false, false);
        EXPECT_EQ (quor::ui::testing::distinctColours (image, image.getBounds()) > 1, drawn)
            << size;
    }
}

TEST (AppLookAndFeel, KnobAtZeroDrawsTrackAndThumbOnly)
{
    AppLookAndFeel lf;
    juce::Slider slider;
    const auto start = juce::MathConstants<float>::pi * 1.2f;
    const auto end = juce::MathConstants<float>::pi * 2.8f;
    const auto knob = [&] (float position)
    {
        auto image = blank (60, 60);
        juce::Graphics g (image);
        lf.drawRotarySlider (g, 0, 0, 60, 60, position, start, end, slider);
        return image;
    };
    const auto accentSeen = [] (const juce::Image& image)
    { return containsColour (image, image.getBounds(), theme::accentColour, 2); };

    // At position 0 no accent colour may appear; at halfway it must.
    EXPECT_FALSE (accentSeen (knob (0.0f)));
    EXPECT_TRUE (accentSeen (knob (0.5f)));
    // The thumb sits at the start angle: centre (30, 30), radius 22 at 1.2 pi.
    const auto zero = knob (0.0f);
    // Angles run clockwise from twelve o'clock, so x = 30 + 22 sin and y = 30 − 22 cos. At 1.2 pi,
    // sin is about −0.588 and cos about −0.809, which puts the thumb near (17, 48), checked in a 5
    // by 5 square around it.
    const juce::Point<int> thumb (juce::roundToInt (30.0f + 22.0f * std::sin (start)),
                                  juce::roundToInt (30.0f - 22.0f * std::cos (start)));
    EXPECT_TRUE (containsColour (zero, juce::Rectangle<int> (5, 5).withCentre (thumb),
                                 theme::accentLightColour, 6));
}

TEST (Theme, AvenirNextMapsToAnInstalledFamilyAndTextIsDrawn)
{
    // The chosen family must be installed, and the chosen style must be one of its styles, on
    // whatever machine runs the test.
    EXPECT_TRUE (juce::Font::findAllTypefaceNames().contains (theme::fontFamily()))
        << theme::fontFamily();
    EXPECT_TRUE (
        juce::Font::findAllTypefaceStyles (theme::fontFamily()).contains (theme::mediumStyle()))
        << theme::mediumStyle();

    for (const auto& font : { theme::plain (16.0f), theme::medium (16.0f) })
    {
        // The typeface JUCE resolves must carry the chosen family's name.
        EXPECT_EQ (font.getTypefacePtr()->getName(), theme::fontFamily());
        juce::Label label ({}, "Kavra 0123");
        label.setFont (font);
        label.setSize (160, 30);
        const auto image = quor::ui::testing::render (label);
        // The rendered label must show the primary text colour, so a label drawn blank fails.
        EXPECT_TRUE (containsColour (image, image.getBounds(), theme::textColour, 10));
    }
}
} // namespace

// An alert's warning sign lies inside the box, a margin in from its edges and left of the text,
// in the palette's danger colour: nothing of it is drawn at the box's top-left corner or
// outside it, as JUCE's own look does.
TEST (AppLookAndFeel, TheAlertsWarningSignStaysInsideTheBox)
{
    AppLookAndFeel lf;
    // One roomy box and one wide, short box, where the space beside the text is tight.
    for (const auto& [width, height] : { std::pair{ 420, 180 }, std::pair{ 700, 96 } })
    {
        SCOPED_TRACE (juce::String (width) + "x" + juce::String (height));
        juce::AlertWindow alert ("Couldn't load the set", "Its folder is gone.",
                                 juce::MessageBoxIconType::WarningIcon);
        alert.setLookAndFeel (&lf);
        alert.setSize (width, height);
        const auto box = alert.getLocalBounds();
        const auto sign = AppLookAndFeel::alertIconArea (box);
        EXPECT_FALSE (sign.isEmpty());
        // The sign must sit at least 16 pixels in from every edge and end by x 80, left of the
        // text.
        EXPECT_TRUE (box.reduced (16).contains (sign)) << sign.toString();
        EXPECT_LE (sign.getRight(), 80) << "left of the text";

        const auto image = quor::ui::testing::render (alert);
        EXPECT_TRUE (containsColour (image, sign, theme::dangerColour, 4)) << "the sign is drawn";
        EXPECT_FALSE (containsColour (image, { 0, 0, 16, 16 }, theme::dangerColour, 40))
            << "nothing of it over the corner";
        // Subtracting the sign from the box leaves up to four rectangles, and none of them may
        // show the danger colour.
        auto outside = juce::RectangleList<int> (box);
        outside.subtract (sign);
        for (const auto& part : outside)
            EXPECT_FALSE (containsColour (image, part, theme::dangerColour, 40)) << part.toString();
        alert.setLookAndFeel (nullptr);
    }
}
