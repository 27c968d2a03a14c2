/*
 * Tests the rail of mode entries in three layers: the rack's default model and its page items, the
 * static geometry functions rowBounds and entryIndexAt, and a live ModeRail checked through taps
 * and rendered pixels. The geometry tests call the statics directly with a width and height. The
 * view tests use rowBounds to find where to tap or probe, so a change to row sizes moves both
 * together. RailEntry is built positionally as id, label, icon and three flags. In these lists the
 * first flag is set only on the bottom-group entries, and the last flag only on the entries the
 * pill test expects to highlight.
 */
#include "ViewTestSupport.h"

#include "quor/ui/Theme.h"
#include "quor/ui/testing/Snapshot.h"
#include "ui/ModeRail.h"
#include "ui/seams/RackDefaultRailModel.h"

#include <gtest/gtest.h>

namespace
{
using kavra::rack::ui::RailEntry;
using kavra::rack::ui::RailIcon;
using quor::ui::ModeRail;
namespace theme = quor::ui::theme;

// Seven top entries and three bottom ones, as the sequencer's rail has.
std::vector<RailEntry> studioLikeEntries()
{
    // Ten entries: rows 0 to 6 form the top group and full, test and panic the bottom group.
    return {
        { "perform", "Perform", RailIcon::grid, false, false, true },
        { "sequence", "Sequence", RailIcon::stepCells, false, false, true },
        { "session", "Session", RailIcon::grid, false, false, true },
        { "browse", "Browse", RailIcon::search, false, false, false },
        { "edit", "Edit", RailIcon::sliders, false, false, false },
        { "set", "Set", RailIcon::folder, false, false, false },
        { "setup", "Setup", RailIcon::gear, false, false, true },
        { "full", "Full", RailIcon::fullScreen, true, false, false },
        { "test", "Test", RailIcon::play, true, false, false },
        { "panic", "Panic", RailIcon::stop, true, true, false },
    };
}

TEST (RackDefaultRailModel, ListsTheRackPagesAndTheInformationEntry)
{
    // The rack's list has a "seq" entry labelled "SEQ" between edit and set, and no session entry,
    // giving six top rows.
    const std::vector<RailEntry> expected{
        { "perform", "Perform", RailIcon::grid, false, false, true },
        { "browse", "Browse", RailIcon::search, false, false, false },
        { "edit", "Edit", RailIcon::sliders, false, false, false },
        { "seq", "SEQ", RailIcon::stepCells, false, false, false },
        { "set", "Set", RailIcon::folder, false, false, false },
        { "setup", "Setup", RailIcon::gear, false, false, true },
        { "full", "Full", RailIcon::fullScreen, true, false, false },
        { "test", "Test", RailIcon::play, true, false, false },
        { "panic", "Panic", RailIcon::stop, true, true, false },
    };
    kavra::rack::ui::RackDefaultRailModel model;
    EXPECT_EQ (model.entries(), expected);
    for (const auto& entry : expected)
        EXPECT_EQ (model.contentFor (entry.id), nullptr) << entry.id;
    // Equal addresses show that entries() returns a reference to one stored list rather than
    // building a new one on each call.
    EXPECT_EQ (&model.entries(), &model.entries()) << "one list for the model's life";
}

// The rack's one list of entries: each page is reached by exactly one entry, and the page's
// rail id (what setMode selects on the rail) is that entry's id.
TEST (RackRail, EveryPageHasOneEntryAndTheRailSelectsIt)
{
    using kavra::rack::ui::RackRailAction;
    // For each mode, exactly one item must have the showPage action for that page, and the mode's
    // rail id must find that same item.
    for (const auto mode : quor::ui::kAllModes)
    {
        SCOPED_TRACE ((int) mode);
        int entries = 0;
        for (const auto& item : kavra::rack::ui::rackRailItems())
            entries += item.action == RackRailAction::showPage && item.page == mode ? 1 : 0;
        EXPECT_EQ (entries, 1);
        const auto* item = kavra::rack::ui::findRackRailItem (quor::ui::railIdFor (mode));
        ASSERT_NE (item, nullptr);
        EXPECT_EQ (item->action, RackRailAction::showPage);
        EXPECT_EQ (item->page, mode);
    }
    // Pins the id for the enum value 7 directly, independent of kAllModes.
    EXPECT_EQ (quor::ui::railIdFor (static_cast<quor::ui::Mode> (7)), "setup");

    juce::StringArray ids;
    for (const auto& item : kavra::rack::ui::rackRailItems())
        ids.add (item.entry.id);
    const auto count = ids.size();
    // The argument false makes the duplicate check case-sensitive, so ids differing only in case
    // would both stay.
    ids.removeDuplicates (false);
    EXPECT_EQ (ids.size(), count) << "ids are unique";
    EXPECT_EQ (kavra::rack::ui::findRackRailItem ("Perform"), nullptr) << "ids match exactly";
    // "seq" is in the default model's entries but is not one of the rack's rail items.
    EXPECT_EQ (kavra::rack::ui::findRackRailItem ("seq"), nullptr) << "not one of the rack's own";
}

TEST (ModeRailGeometry, TopGroupRunsDownAndBottomGroupEndsAboveTheEdge)
{
    const auto entries = studioLikeEntries();
    // Top rows start at 16 and step 62 (a 60-high row and a 2-pixel gap), so row 6 starts at 16 +
    // 6 * 62 = 388. The bottom group ends 14 above the 600 edge, so panic is at 586 - 60 = 526,
    // test at 464 and full at 402, overlapping setup's 388 to 447.
    const int expectedY[] = { 16, 78, 140, 202, 264, 326, 388, 402, 464, 526 };
    for (int i = 0; i < (int) entries.size(); ++i)
    {
        SCOPED_TRACE (entries[(size_t) i].id);
        // Each row spans the rail's full 78-pixel width.
        EXPECT_EQ (ModeRail::rowBounds (entries, i, 78, 600),
                   juce::Rectangle<int> (0, expectedY[i], 78, 60));
    }
    // The default rail, 680 high: six on top, the same three at the bottom.
    const auto rack = kavra::rack::ui::RackDefaultRailModel().entries();
    EXPECT_EQ (ModeRail::rowBounds (rack, 5, 78, 680).getY(), 16 + 5 * 62);
    // The first bottom row sits two steps above the last, which ends at 680 - 14: 680 - 74 - 124 =
    // 482.
    EXPECT_EQ (ModeRail::rowBounds (rack, 6, 78, 680).getY(), 680 - 74 - 2 * 62);
    EXPECT_EQ (ModeRail::rowBounds (rack, 8, 78, 680).getBottom(), 680 - 14);
    // Index 9 is past the rack's nine entries and -1 is below zero; both give an empty rectangle.
    EXPECT_TRUE (ModeRail::rowBounds (rack, 9, 78, 680).isEmpty());
    EXPECT_TRUE (ModeRail::rowBounds (rack, -1, 78, 680).isEmpty());
}

TEST (ModeRailGeometry, APressFindsTheFirstRowUnderThePointer)
{
    const auto entries = studioLikeEntries();
    struct Case
    {
        int height;
        int y;
        int expected;
    };
    // From the rows above: row 0 covers y 16 to 75 and setup 388 to 447, and full starts at 402.
    // At height 400 the bottom group ends at 386, so full covers 202 to 261 (like browse) and
    // panic 326 to 385 (like set). Where rows overlap, the lower index wins.
    const Case cases[] = {
        { 600, 15, -1 },                                    // above the first row
        { 600, 16, 0 },                                     // the first row's top
        { 600, 75, 0 },                                     // its last line
        { 600, 76, -1 },                                    // the gap between two rows
        { 600, 77, -1 },  { 600, 78, 1 },  { 600, 447, 6 }, // "setup", last top row
        { 600, 448, 7 },  // "setup" has ended; "full" (from 402) is under the pointer
        { 600, 585, 9 },  // "panic"'s last line
        { 600, 586, -1 }, // below the bottom group
        { 400, 210, 3 },  // too short: "browse" and "full" overlap, the earlier entry wins
        { 400, 203, 3 },  { 400, 330, 5 }, // "set" over "panic"
        { 400, 420, 6 },                   // "setup" alone, below the bottom group
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.height) + " high, y " + juce::String (c.y));
        // entryIndexAt takes only y and the height; a tap's x plays no part.
        EXPECT_EQ (ModeRail::entryIndexAt (entries, c.y, c.height), c.expected);
    }
}

class ModeRailView : public testing::Test
{
protected:
    void SetUp() override
    {
        rail.setEntries (studioLikeEntries());
        rail.setSize (78, 680);
        // Every selection is recorded, so a tap that selects nothing leaves chosen unchanged.
        rail.onSelect = [this] (const juce::String& id) { chosen.add (id); };
    }

    ModeRail rail;
    juce::StringArray chosen;
};

TEST_F (ModeRailView, APressOnEachEntryAtItsPlaceSelectsIt)
{
    const auto& entries = rail.getEntries();
    for (int i = 0; i < (int) entries.size(); ++i)
    {
        const auto row = ModeRail::rowBounds (entries, i, rail.getWidth(), rail.getHeight());
        // Tapping each row's centre in order must select each id once, in entry order.
        viewtest::tap (rail, row.getCentre());
    }
    juce::StringArray expected;
    for (const auto& e : entries)
        expected.add (e.id);
    EXPECT_EQ (chosen, expected);

    chosen.clear();
    viewtest::tap (rail, { 39, 8 });                    // above the rows
    viewtest::tap (rail, { 39, 77 });                   // between two rows
    viewtest::tap (rail, { 39, rail.getHeight() - 5 }); // below the bottom group
    // Only this tap selects: x 500 is far right of the 78-wide rail, yet y 20 falls in row 0.
    viewtest::tap (rail, { 500, 20 });                  // x is not tested: still "perform"
    EXPECT_EQ (chosen, juce::StringArray ("perform"));
}

TEST_F (ModeRailView, ARailWithNoWidthIgnoresPresses)
{
    rail.setSize (0, 680);
    // Although the row geometry ignores x, a rail with no width selects nothing.
    viewtest::tap (rail, { 0, 20 });
    EXPECT_TRUE (chosen.isEmpty());
}

TEST_F (ModeRailView, OnlyASelectableEntryShowsThePill)
{
    // The expected pill is the accent tint blended over the rail colour.
    const auto pill = theme::railColour.overlaidWith (theme::accentTintColour);
    const auto pillProbe = [this] (int index)
    {
        const auto row = ModeRail::rowBounds (rail.getEntries(), index, 78, 680);
        // A 4-pixel probe at x 12, 25 below the row's top.
        return juce::Rectangle<int> (12, row.getY() + 25, 4, 4); // left of the icon, in the pill
    };
    struct Case
    {
        const char* selected;
        int index;
        bool pillShown;
    };
    // The pill shows only for ids whose entry has the last flag set. A known but unflagged id, or
    // an id that matches no entry, shows no pill at all.
    const Case cases[] = {
        { "perform", 0, true },  { "sequence", 1, true }, { "setup", 6, true },
        { "browse", 3, false },  { "edit", 4, false },    { "panic", 9, false },
        { "Perform", 0, false }, // ids compare exactly
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.selected);
        rail.setSelectedId (c.selected);
        const auto image = quor::ui::testing::render (rail);
        EXPECT_EQ (quor::ui::testing::containsColour (image, pillProbe (c.index), pill, 3),
                   c.pillShown);
        // No other row is highlighted.
        for (int i = 0; i < (int) rail.getEntries().size(); ++i)
        {
            // Every other row is probed too, so a highlight drawn on the wrong row fails even when
            // the expected row is right.
            if (i == c.index)
                continue;
            EXPECT_FALSE (quor::ui::testing::containsColour (image, pillProbe (i), pill, 3))
                << "row " << i;
        }
    }
}

TEST_F (ModeRailView, IconsAndLabelsUseTheirEntrysColour)
{
    rail.setSelectedId ("perform");
    const auto image = quor::ui::testing::render (rail);
    const auto iconBox = [this] (int index)
    {
        const auto row = ModeRail::rowBounds (rail.getEntries(), index, 78, 680);
        // Icon box: 24 pixels square at x 27, 9 below the row's top; the label box below spans 74
        // pixels from 38 below the top.
        return juce::Rectangle<int> (27, row.getY() + 9, 24, 24);
    };
    const auto labelBox = [this] (int index)
    {
        const auto row = ModeRail::rowBounds (rail.getEntries(), index, 78, 680);
        return juce::Rectangle<int> (2, row.getY() + 38, 74, 22);
    };
    using quor::ui::testing::containsColour;
    EXPECT_TRUE (containsColour (image, iconBox (0), theme::accentLightColour, 2));
    // The label gets a tolerance of 30 because anti-aliased text seldom hits the exact colour.
    EXPECT_TRUE (containsColour (image, labelBox (0), theme::accentLightColour, 30));
    // The stop square's outline covers no pixel fully: compare with room for the blend.
    EXPECT_TRUE (containsColour (image, iconBox (9), theme::dangerColour, 45));
    EXPECT_FALSE (containsColour (image, iconBox (9), theme::textMutedColour, 30));
    // Edit is neither selected nor the danger entry, so its icon is muted and has no danger
    // colour.
    EXPECT_TRUE (containsColour (image, iconBox (4), theme::textMutedColour, 2));
    EXPECT_FALSE (containsColour (image, iconBox (4), theme::dangerColour, 30));
    // More than three colours in the label box shows that text was drawn there.
    EXPECT_GT (quor::ui::testing::distinctColours (image, labelBox (4)), 3) << "label drawn";

    // The hairline at the right edge, the rail colour elsewhere.
    EXPECT_TRUE (containsColour (image, { 77, 5, 1, 1 },
                                 theme::railColour.overlaidWith (theme::hairlineColour), 1));
    EXPECT_EQ (image.getPixelAt (40, 5), theme::railColour);
}

TEST (ModeRailIcons, EveryIconDrawsItsOwnGlyphAndUnknownOnesNothing)
{
    const auto draw = [] (int icon)
    {
        // Each icon is drawn in white onto a transparent 24-pixel image, so any visible ink comes
        // only from the icon's own shape.
        juce::Image image (juce::Image::ARGB, 24, 24, true);
        juce::Graphics g (image);
        g.setColour (juce::Colours::white);
        ModeRail::paintIcon (g, (RailIcon) icon, { 0.0f, 0.0f, 24.0f, 24.0f });
        return image;
    };
    const auto inkOf = [] (const juce::Image& image)
    {
        // Each pixel becomes '#' when its alpha is over 128 and '.' otherwise, giving each glyph a
        // string that can be compared.
        juce::String ink;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                ink << (image.getPixelAt (x, y).getAlpha() > 128 ? '#' : '.');
        return ink;
    };
    juce::StringArray glyphs;
    // Values 0 to 8 must each draw something and no two may draw the same shape.
    for (int icon = 0; icon <= 8; ++icon)
    {
        SCOPED_TRACE (icon);
        const auto ink = inkOf (draw (icon));
        EXPECT_TRUE (ink.containsChar ('#'));
        EXPECT_FALSE (glyphs.contains (ink)) << "same glyph as another icon";
        glyphs.add (ink);
    }
    // Values just outside that range, 9 and -1, draw nothing.
    EXPECT_FALSE (inkOf (draw (9)).containsChar ('#'));
    EXPECT_FALSE (inkOf (draw (-1)).containsChar ('#'));

    // The play triangle is filled; the stop square is only outlined.
    EXPECT_GT (draw (5).getPixelAt (10, 12).getAlpha(), 200);
    EXPECT_EQ (draw (7).getPixelAt (12, 12).getAlpha(), 0);
}
} // namespace
