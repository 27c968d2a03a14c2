/*
 * Tests the source picker, which turns a device name, a list of input pairs and a track number
 * into option cards, lays them out in a grid under a title, and answers taps and hover on them.
 * The fixture wires every callback to append a short string to calls. A test can then check which
 * callback fired, with what arguments and in what order, by comparing that list. Each test first
 * calls open, which sets the three inputs and then rebuilds. Only after that does it read
 * getOptions, titleBounds or titleText.
 */
#include "ViewTestSupport.h"

#include "quor/ui/CardPaint.h"
#include "quor/ui/Theme.h"
#include "quor/ui/testing/Snapshot.h"
#include "ui/SourcePicker.h"

#include <gtest/gtest.h>

namespace
{
using quor::ui::SourcePicker;
namespace theme = quor::ui::theme;

// The separator between the device name and the pair label in a live card's subtitle. It is built
// from UTF-8 because the middle dot is not ASCII.
juce::String dot()
{
    return juce::String::fromUTF8 ("  ·  ");
}

// Pair i is labelled "In (2i+1)/(2i+2)" with channel base 2i. So two pairs give "In 1/2" at 0 and
// "In 3/4" at 2, the values the tap test expects onLiveInput to receive.
std::vector<SourcePicker::InputPair> pairsOf (int count)
{
    std::vector<SourcePicker::InputPair> pairs;
    for (int i = 0; i < count; ++i)
        pairs.push_back (
            { "In " + juce::String (2 * i + 1) + "/" + juce::String (2 * i + 2), 2 * i });
    return pairs;
}

class SourcePickerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        picker.setSize (1022, 680);
        picker.onBrowse = [this] { calls.add ("browse"); };
        picker.onLiveInput = [this] (int base, juce::String label)
        { calls.add ("live " + juce::String (base) + " " + label); };
        picker.onCancel = [this] { calls.add ("cancel"); };
        picker.onGoToSetup = [this] { calls.add ("setup"); };
    }

    // rebuild comes after the three setters so that the options are made from all of them; track
    // defaults to 1.
    void open (const juce::String& device, int pairCount, int track = 1)
    {
        picker.setDeviceName (device);
        picker.setPairs (pairsOf (pairCount));
        picker.setTrack (track);
        picker.rebuild();
    }

    SourcePicker picker;
    juce::StringArray calls;
};

TEST_F (SourcePickerTest, CardsFollowTheInputPairs)
{
    // Each case lists the expected cards in order. Kinds 0, 1 and 2 are the browse card, a
    // live-input card, and the card that leads to Setup when there are no pairs.
    struct Case
    {
        const char* name;
        juce::String device;
        int pairs;
        juce::StringArray titles;
        juce::StringArray subtitles;
        std::vector<int> kinds;
    };
    const Case cases[] = {
        { "four-channel device",
          "Studio",
          2,
          { "Plugin / Preset", "Live input", "Live input" },
          { "browse instruments", "Studio" + dot() + "In 1/2", "Studio" + dot() + "In 3/4" },
          { 0, 1, 1 } },
        { "no pairs",
          "Studio",
          0,
          { "Plugin / Preset", "Add an audio input" },
          { "browse instruments", "Tap to pick your interface in Setup" },
          { 0, 2 } },
        { "no device name",
          "",
          1,
          { "Plugin / Preset", "Live input" },
          { "browse instruments", "In 1/2" },
          { 0, 1 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Every case reuses the same picker, so open must replace the previous options rather than
        // add to them.
        open (c.device, c.pairs);
        const auto& options = picker.getOptions();
        // ASSERT stops the case on a wrong count before the loop indexes past the shorter list.
        ASSERT_EQ ((int) options.size(), c.titles.size());
        for (int i = 0; i < (int) options.size(); ++i)
        {
            EXPECT_EQ (options[(size_t) i].title, c.titles[i]);
            EXPECT_EQ (options[(size_t) i].subtitle, c.subtitles[i]);
            EXPECT_EQ (options[(size_t) i].kind, c.kinds[(size_t) i]);
            // The browse card comes first, so live card i carries pair index i - 1; every other
            // card has -1.
            EXPECT_EQ (options[(size_t) i].pairIndex, c.kinds[(size_t) i] == 1 ? i - 1 : -1);
        }
    }
}

TEST_F (SourcePickerTest, CardsStandInUpToThreeColumnsCentredUnderTheTitle)
{
    struct Case
    {
        int pairs;
        int columns;
        int rows;
    };
    // At most three cards per row. 0 pairs give two cards in two columns; 2 pairs give three cards
    // in one row; 3 pairs give four cards in two rows; 6 pairs give seven cards in three rows.
    const Case cases[] = { { 0, 2, 1 }, { 2, 3, 1 }, { 3, 3, 2 }, { 6, 3, 3 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.pairs) + " pairs");
        open ("Studio", c.pairs);
        // In the 1022 by 680 picker the title keeps a 40 margin on the left, top and right (1022 -
        // 80 = 942) and is 48 high.
        EXPECT_EQ (picker.titleBounds(), juce::Rectangle<int> (40, 40, 942, 48));
        // Cards are 220 wide with an 18 gap, a step of 238. For 2 pairs the block is 3 * 238 - 18
        // = 696 wide and starts at 40 + (942 - 696) / 2 = 163.
        const int blockWidth = c.columns * 238 - 18;
        const int x0 = 40 + (942 - blockWidth) / 2;
        // The block is centred in 542 pixels starting at y 98, with one 18 gap added back because
        // rows step 150 while a card is 132 high. For one row, y0 = 98 + (560 - 150) / 2 = 303.
        const int y0 = 98 + std::max (0, (542 + 18 - c.rows * 150) / 2);
        const auto& options = picker.getOptions();
        for (int i = 0; i < (int) options.size(); ++i)
            EXPECT_EQ (options[(size_t) i].bounds,
                       juce::Rectangle<int> (x0 + (i % c.columns) * 238, y0 + (i / c.columns) * 150,
                                             220, 132))
                << "card " << i;
    }
    // Seven cards: rows of three, three and one.
    open ("Studio", 6);
    const auto& seven = picker.getOptions();
    // Six pairs give seven cards, so the third row holds only card 6, aligned with the first
    // column.
    ASSERT_EQ (seven.size(), 7u);
    EXPECT_EQ (seven[3].bounds.getY(), seven[0].bounds.getY() + 150);
    EXPECT_EQ (seven[6].bounds.getY(), seven[0].bounds.getY() + 300);
    EXPECT_EQ (seven[6].bounds.getX(), seven[0].bounds.getX());

    // Too short for the cards: the block starts right under the title.
    picker.setSize (1022, 300);
    // At 300 high the centring offset is negative and clamped to 0, so the first card sits right
    // at 98. This holds only if setSize lays the cards out again.
    EXPECT_EQ (seven[0].bounds.getY(), 98);
}

TEST_F (SourcePickerTest, ATapOnACardChoosesItAndATapElsewhereCancels)
{
    open ("Studio", 2);
    const auto& options = picker.getOptions();
    viewtest::tap (picker, options[0].bounds.getCentre());
    viewtest::tap (picker, options[2].bounds.getCentre());
    // A JUCE rectangle contains its top-left corner, so this tap reaches card 1 with base 0.
    viewtest::tap (picker, options[1].bounds.getTopLeft());
    viewtest::tap (picker, { 10, 10 });
    // A JUCE rectangle excludes its right and bottom edges, so this tap, like the one at (10, 10),
    // lands on no card and cancels.
    viewtest::tap (picker, options[0].bounds.getBottomRight()); // just outside the card
    EXPECT_EQ (calls, juce::StringArray (
                          { "browse", "live 2 In 3/4", "live 0 In 1/2", "cancel", "cancel" }));

    calls.clear();
    open ("Studio", 0);
    // With no pairs, card 1 is the Setup card, and a tap on it calls onGoToSetup.
    viewtest::tap (picker, picker.getOptions()[1].bounds.getCentre());
    EXPECT_EQ (calls, juce::StringArray ("setup"));

    calls.clear();
    open ("Studio", 1);
    picker.onLiveInput = nullptr;
    // With the callback cleared, a tap on a live card neither calls it nor falls through to
    // onCancel.
    viewtest::tap (picker, picker.getOptions()[1].bounds.getCentre());
    EXPECT_TRUE (calls.isEmpty()) << "a live-input card without its callback does nothing";
}

TEST_F (SourcePickerTest, TheCardUnderTheMouseIsHighlighted)
{
    open ("Studio", 2, 3);
    const auto card = picker.getOptions()[1].bounds;
    // A 2 by 1 strip six pixels in from the card's left edge, at its vertical middle, where the
    // hover highlight should show in the accent colour.
    const auto edge = juce::Rectangle<int> (card.getX() + 6, card.getCentreY(), 2, 1);

    picker.mouseMove (viewtest::mouseAt (picker, card.getCentre()));
    EXPECT_EQ (picker.getHover(), 1);
    EXPECT_TRUE (quor::ui::testing::containsColour (quor::ui::testing::render (picker), edge,
                                                    theme::accentColour, 40));
    picker.mouseMove (viewtest::mouseAt (picker, { 5, 5 }));
    EXPECT_EQ (picker.getHover(), -1);
    picker.mouseMove (viewtest::mouseAt (picker, card.getCentre()));
    // Leaving the picker clears the hover even while the pointer was over a card, and the
    // highlight is then gone from the render.
    picker.mouseExit (viewtest::mouseAt (picker, { -1, -1 }));
    EXPECT_EQ (picker.getHover(), -1);
    EXPECT_FALSE (quor::ui::testing::containsColour (quor::ui::testing::render (picker), edge,
                                                     theme::accentColour, 40));
}

TEST_F (SourcePickerTest, TitleNamesTheTrackAndCardsShowTheirPlaceholder)
{
    // Track numbers show with two digits, zero-padded below 10.
    const std::pair<int, const char*> tracks[] = { { 1, "01" }, { 3, "03" }, { 16, "16" } };
    for (const auto& [track, digits] : tracks)
    {
        open ("Studio", 2, track);
        EXPECT_EQ (picker.titleText(), juce::String::fromUTF8 ("Add source  ·  track ") + digits);
    }

    // Renders the last state opened, track 16 with two pairs, so three cards are probed.
    const auto image = quor::ui::testing::render (picker);
    for (const auto& option : picker.getOptions())
    {
        SCOPED_TRACE (option.subtitle);
        const auto areas = quor::ui::cardpaint::cardAreas (option.bounds);
        // A 4 by 4 patch just inside the image area's top-left corner, clear of the glyph, which
        // should hold the placeholder colour chosen from the subtitle.
        const auto corner = areas.image.reduced (2).removeFromTop (4).removeFromLeft (4);
        EXPECT_TRUE (quor::ui::testing::containsColour (
            image, corner, quor::ui::cardpaint::placeholderColour (option.subtitle), 2));
        // The glyph in the middle of the image area and the title in the text area.
        EXPECT_TRUE (quor::ui::testing::containsColour (
            image, areas.image.withSizeKeepingCentre (60, 20), juce::Colours::white, 40));
        // More than three colours in the first 24 rows of the text area, past a 10 pixel inset,
        // show that text was drawn there rather than a flat fill.
        EXPECT_GT (quor::ui::testing::distinctColours (
                       image, areas.text.withTrimmedLeft (10).withHeight (24)),
                   3);
    }
}
} // namespace
