/*
 * Tests the card painting helpers and the empty-state panel by painting into images and checking
 * pixels. cardAreas and EmptyState::layoutFor supply the geometry, and the painting tests check
 * pixels against those areas. Card images load from a library root built per test inside the
 * temporary home, next to a PNG outside the root and a text file with a PNG name. Colour checks
 * allow a tolerance, because painted edges and text are antialiased.
 */
#include "BrowserTestSupport.h"
#include "quor/ui/CardPaint.h"
#include "quor/ui/EmptyState.h"
#include "quor/ui/Theme.h"
#include "quor/ui/testing/Snapshot.h"

using namespace browsertest;
namespace cardpaint = quor::ui::cardpaint;
using quor::ui::testing::containsColour;

namespace
{
// Paints into an image of its own, on the page background.
template <typename Paint>
juce::Image paintWith (int w, int h, Paint&& paint)
{
    // Any pixel the paint call leaves alone reads as backgroundColour, which is how tests tell
    // painted from untouched areas.
    juce::Image image (juce::Image::ARGB, w, h, true);
    juce::Graphics g (image);
    g.fillAll (quor::ui::theme::backgroundColour);
    paint (g);
    return image;
}

class CardImageTest : public testsupport::TempHome
{
protected:
    void SetUp() override
    {
        TempHome::SetUp();
        root = home.getChildFile ("Library");
        // One readable PNG inside the root, one beside the root in home for the escaping
        // references, and a file with a .png name but text content.
        writePng (root.getChildFile ("assets/plugins/a.png"), colour);
        writePng (home.getChildFile ("outside.png"), colour);
        ASSERT_TRUE (
            testsupport::writeRaw (root.getChildFile ("assets/plugins/text.png"), "not a picture"));
    }

    juce::File root;
    const juce::Colour colour{ 0xff4080c0u };
};
} // namespace

TEST (PlaceholderColour, IsFnv1aHueOfTheKeysBytes)
{
    struct Case
    {
        const char* key;
        int hueDegrees;
    };
    // Expected hues are whole degrees fed to fromHSV with saturation 0.45 and brightness 0.34.
    const Case cases[] = { { "", 61 }, { "abc", 251 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.key);
        EXPECT_EQ (
            cardpaint::placeholderColour (c.key),
            juce::Colour::fromHSV (static_cast<float> (c.hueDegrees) / 360.0f, 0.45f, 0.34f, 1.0f));
    }
    EXPECT_EQ (cardpaint::placeholderColour ("Organ"), cardpaint::placeholderColour ("Organ"));
    // The key's bytes are hashed unchanged, so case matters. For the two-byte key below, the
    // expected hue repeats the hash by hand: start from the first constant; for each UTF-8 byte,
    // xor it in and multiply by the second constant in 32-bit unsigned arithmetic; then take the
    // result modulo 360 as degrees.
    EXPECT_NE (cardpaint::placeholderColour ("Organ"), cardpaint::placeholderColour ("organ"));
    // Non-ASCII keys hash their UTF-8 bytes, not UTF-16 or code points.
    EXPECT_EQ (cardpaint::placeholderColour (juce::String::fromUTF8 ("\xc3\xa9")),
               juce::Colour::fromHSV (
                   static_cast<float> (
                       ((((0x811C9DC5u ^ 0xc3u) * 0x01000193u) ^ 0xa9u) * 0x01000193u) % 360u) /
                       360.0f,
                   0.45f, 0.34f, 1.0f));
}

TEST (CardAreas, SplitTheCellAndNeverGoNegative)
{
    struct Case
    {
        juce::Rectangle<int> cell;
        juce::Rectangle<int> image, text;
    };
    // Traced for the 200 by 230 cell: the image is inset 8 at the top and both sides, so it is 184
    // wide and 128 of the 214 high. The text starts 5 below the image, at y 141, inset 16 on each
    // side (168 wide), and ends 13 above the bottom, so it is 76 high. Cells under 16 pixels
    // either way clamp sizes to 0.
    const Case cases[] = {
        // H = 230 - 12 - 4 = 214, image height 128
        { { 0, 0, 200, 230 }, { 8, 8, 184, 128 }, { 16, 141, 168, 76 } },
        { { 400, 230, 200, 230 }, { 408, 238, 184, 128 }, { 416, 371, 168, 76 } },
        { { 0, 0, 15, 100 }, { 8, 8, 0, 50 }, { 16, 63, 0, 24 } },
        { { 0, 0, 100, 15 }, { 8, 8, 84, 0 }, { 16, 13, 68, 0 } },
        { { 0, 0, 0, 0 }, { 8, 8, 0, 0 }, { 16, 13, 0, 0 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.cell.toString());
        const auto areas = cardpaint::cardAreas (c.cell);
        EXPECT_EQ (areas.image, c.image);
        EXPECT_EQ (areas.text, c.text);
        if (c.cell.getWidth() < 16 || c.cell.getHeight() < 16)
        {
            EXPECT_TRUE (areas.image.isEmpty());
            EXPECT_TRUE (areas.text.isEmpty());
        }
    }
}

TEST_F (CardImageTest, OnlyReferencesInsideTheLibraryAreRead)
{
    const auto outside = home.getChildFile ("outside.png").getFullPathName();
    struct Case
    {
        juce::String ref;
        bool valid;
    };
    // A reference must resolve to an existing, decodable image inside root. The empty ref, an
    // absolute path, a .. step out of root (even one placed after a folder name), a missing file
    // and a text file all give an invalid image.
    const Case cases[] = {
        { "assets/plugins/a.png", true },
        { "", false },
        { outside, false },
        { "../outside.png", false },
        { "assets/../../outside.png", false },
        { "assets/plugins/missing.png", false },
        { "assets/plugins/text.png", false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.ref);
        const auto image = cardpaint::loadCardImage (root, c.ref);
        EXPECT_EQ (image.isValid(), c.valid);
        if (c.valid)
        {
            EXPECT_EQ (image.getPixelAt (10, 10), colour);
        }
    }
}

TEST_F (CardImageTest, RepeatedLoadsComeFromTheCache)
{
    const auto first = cardpaint::loadCardImage (root, "assets/plugins/a.png");
    // The file is deleted before the second load, so a valid second image with the very same pixel
    // data can only come from the cache.
    ASSERT_TRUE (root.getChildFile ("assets/plugins/a.png").deleteFile());
    const auto second = cardpaint::loadCardImage (root, "assets/plugins/a.png");
    ASSERT_TRUE (second.isValid());
    EXPECT_EQ (first.getPixelData(), second.getPixelData());
}

TEST (PaintImageOrPlaceholder, PlaceholderCarriesItsLabelOrADash)
{
    struct Case
    {
        const char* label;
        const char* key;
    };
    // One case has an empty label and one a real label; both must still show light text in the
    // centre of the placeholder.
    const Case cases[] = { { "", "Organ" }, { "Diva", "u-he__diva" } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.key);
        const juce::Rectangle<int> area{ 10, 10, 120, 80 };
        const auto image =
            paintWith (140, 100,
                       [&] (juce::Graphics& g)
                       { cardpaint::paintImageOrPlaceholder (g, area, {}, c.label, c.key); });
        const auto fill = cardpaint::placeholderColour (c.key);
        EXPECT_EQ (image.getPixelAt (12, 12), fill);
        EXPECT_EQ (image.getPixelAt (127, 87), fill);
        // The label colour is the fill moved 90% of the way to white, searched for in the middle
        // 60 by 20 of the area.
        const auto white = fill.interpolatedWith (juce::Colours::white, 0.9f);
        EXPECT_TRUE (containsColour (image, area.withSizeKeepingCentre (60, 20), white, 30))
            << "label drawn";
        EXPECT_EQ (image.getPixelAt (5, 5), quor::ui::theme::backgroundColour);
    }
}

TEST (PaintImageOrPlaceholder, AnImageIsFittedCentredWithItsAspectKept)
{
    juce::Image wide (juce::Image::ARGB, 100, 50, true);
    juce::Graphics (wide).fillAll (juce::Colour (0xffff0000u));
    const juce::Rectangle<int> square{ 0, 0, 100, 100 };
    // A 100 by 50 image in a 100 by 100 area keeps its 2:1 shape, so it fills the band from y 25
    // to 75 and leaves rows 10 and 90 as background.
    const auto image =
        paintWith (100, 100,
                   [&] (juce::Graphics& g)
                   { cardpaint::paintImageOrPlaceholder (g, square, wide, "x", "k"); });
    EXPECT_EQ (image.getPixelAt (50, 50), juce::Colour (0xffff0000u));
    EXPECT_EQ (image.getPixelAt (50, 10), quor::ui::theme::backgroundColour); // above the image
    EXPECT_EQ (image.getPixelAt (50, 90), quor::ui::theme::backgroundColour); // below it
}

TEST (PaintCardFrame, FillsTheCardAndOutlinesItOnlyWhenSelected)
{
    for (const auto selected : { false, true })
    {
        SCOPED_TRACE (selected);
        juce::Rectangle<int> imageArea, textArea;
        // The areas come back through the out-parameters and must equal cardAreas for the same
        // cell. x 3 lies outside the filled card, and the strip from x 5 to 7 holds the accent
        // outline only when selected.
        const auto image = paintWith (
            200, 230,
            [&] (juce::Graphics& g) {
                cardpaint::paintCardFrame (g, { 0, 0, 200, 230 }, selected, imageArea, textArea);
            });
        EXPECT_EQ (imageArea, cardpaint::cardAreas ({ 0, 0, 200, 230 }).image);
        EXPECT_EQ (image.getPixelAt (100, 200), quor::ui::theme::surfaceColour);
        EXPECT_EQ (image.getPixelAt (3, 100), quor::ui::theme::backgroundColour);
        EXPECT_EQ (containsColour (image, { 5, 90, 3, 40 }, quor::ui::theme::accentColour, 30),
                   selected);
    }
}

TEST (EmptyStateLayout, CentresItsBlockWithOrWithoutTheButton)
{
    struct Case
    {
        const char* name;
        juce::Rectangle<int> bounds;
        bool button;
        juce::Rectangle<int> block, heading, body, buttonArea;
    };
    // The rectangles follow one rule: the block is the bounds less 20 on each side, at most 460
    // wide, centred. Inside it sit a 34-high heading, a 40-high body 8 below, then 14 more and a
    // 40-high button; 600 by 400 centres 82 at y 159, or 136 at y 132. The tiny panel's block is
    // cut to 30 high, leaving the body 0, and the 160-wide button centred on it starts at x -30.
    const Case cases[] = {
        { "without button",
          { 0, 0, 600, 400 },
          false,
          { 70, 159, 460, 82 },
          { 70, 159, 460, 34 },
          { 70, 201, 460, 40 },
          {} },
        { "with button",
          { 0, 0, 600, 400 },
          true,
          { 70, 132, 460, 136 },
          { 70, 132, 460, 34 },
          { 70, 174, 460, 40 },
          { 220, 228, 160, 40 } },
        { "offset panel",
          { 10, 100, 300, 200 },
          false,
          { 30, 159, 260, 82 },
          { 30, 159, 260, 34 },
          { 30, 201, 260, 40 },
          {} },
        { "tiny panel",
          { 0, 0, 100, 70 },
          true,
          { 20, 20, 60, 30 },
          { 20, 20, 60, 30 },
          { 20, 50, 60, 0 },
          { -30, 50, 160, 40 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto layout = quor::ui::EmptyState::layoutFor (c.bounds, c.button);
        EXPECT_EQ (layout.block, c.block);
        EXPECT_EQ (layout.heading, c.heading);
        EXPECT_EQ (layout.body, c.body);
        EXPECT_EQ (layout.button, c.buttonArea);
    }
}

TEST (EmptyState, ShowsTheButtonOnlyWithATextAndReportsItsClick)
{
    quor::ui::EmptyState state;
    state.setSize (600, 400);
    int actions = 0;
    state.onAction = [&] { ++actions; };

    // An empty third argument means no button text, so no button is shown.
    state.setContent ("No sounds yet", "Run Refresh Library in Setup.", {});
    EXPECT_FALSE (state.isButtonShown());

    state.setContent ("No sounds match these filters", "Adjust.", "Clear filters");
    ASSERT_TRUE (state.isButtonShown());
    // The button sits where layoutFor puts it for a 600 by 400 panel with a button.
    EXPECT_EQ (state.getButtonBounds(), juce::Rectangle<int> (220, 228, 160, 40));
    auto* button = dynamic_cast<juce::Button*> (state.getChildComponent (0));
    ASSERT_NE (button, nullptr);
    pressButton (*button);
    EXPECT_EQ (actions, 1);
}

TEST (EmptyState, DrawsHeadingAndBodyInTheInterfacesFont)
{
    // The design family maps to a family that is installed, with a medium weight of its own.
    const auto heading = quor::ui::theme::medium (22.0f);
    // The theme's family must be installed, and the medium font must resolve to that family rather
    // than a substitute typeface.
    ASSERT_TRUE (juce::Font::findAllTypefaceNames().contains (quor::ui::theme::fontFamily()));
    EXPECT_EQ (heading.getTypefacePtr()->getName(), quor::ui::theme::fontFamily());

    quor::ui::EmptyState state;
    state.setSize (600, 400);
    state.setContent ("No sounds yet",
                      "Run Refresh Library in Setup to scan your installed plugins.", {});
    const auto image = quor::ui::testing::render (state);
    const auto layout = quor::ui::EmptyState::layoutFor (state.getLocalBounds(), false);
    EXPECT_TRUE (containsColour (image, layout.heading, quor::ui::theme::textColour, 24));
    // More than four distinct colours in the heading area show antialiased glyphs rather than a
    // flat fill.
    EXPECT_GT (quor::ui::testing::distinctColours (image, layout.heading), 4);
    EXPECT_TRUE (containsColour (image, layout.body, quor::ui::theme::textDimColour, 24));
    // The top 100 rows over the block's width stay free of text colour; for this panel the block
    // starts at y 159.
    EXPECT_FALSE (containsColour (image, layout.block.withY (0).withHeight (100),
                                  quor::ui::theme::textColour, 24))
        << "nothing above the block";
}
