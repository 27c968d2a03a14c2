// The sequencer pages' layout rules, checked as plain functions: exact boxes for typical sizes,
// and what must hold over a range of sizes (no box overlaps its neighbour, nothing leaves its
// parent).

#include "studio/PageIconButton.h"
#include "studio/SeqLayout.h"

#include <gtest/gtest.h>

namespace layout = kavra::studio::seqlayout;
using juce::Rectangle;
using kavra::studio::PageIconButton;

// Pages have a 16-pixel side margin and a transport strip from y 12. At 1000 x 600 the strip is 28
// high and the room starts 8 below it at 48, ending 12 above the bottom (48 + 540 = 588).
TEST (SeqLayout, WorkspaceStripAndRoom)
{
    struct Case
    {
        int width, height;
        Rectangle<int> transport, room;
    };
    for (const auto& c : {
             // At 30 high the strip shrinks to 30 - 12 - 12 = 6 and the room starts right under it
             // with no height. At 20 high both are empty rather than negative.
             Case{ 1000, 600, { 16, 12, 968, 28 }, { 16, 48, 968, 540 } },
             Case{ 100, 30, { 16, 12, 68, 6 }, { 16, 18, 68, 0 } },   // strip squeezed
             Case{ 800, 20, { 16, 12, 768, 0 }, { 16, 12, 768, 0 } }, // no room at all
         })
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height));
        const auto ws = layout::workspace (c.width, c.height);
        EXPECT_EQ (ws.transport, c.transport);
        EXPECT_EQ (ws.room, c.room);
    }
}

// The frame is half the room, but 200 gets all of its room because half would fall below the lower
// limit. 466, 500 and 626 get exactly half, and 700 stops at 313.
TEST (SeqLayout, PanelFrameTakesHalfTheRoomWithinItsLimits)
{
    struct Case
    {
        int room, frame;
    };
    for (const auto& c : { Case{ 0, 0 }, Case{ 200, 200 }, Case{ 466, 233 }, Case{ 500, 250 },
                           Case{ 626, 313 }, Case{ 700, 313 } })
    {
        SCOPED_TRACE (c.room);
        EXPECT_EQ (layout::panelFrameHeight (c.room), c.frame);
    }
}

TEST (SeqLayout, SequenceAndSessionPagesSplitTheRoom)
{
    const Rectangle<int> room{ 16, 48, 968, 540 };
    const auto sequence = layout::sequencePage (room);
    // The frame takes panelFrameHeight(540) = 270 at the bottom (588 - 270 = 318). The overview
    // keeps the top 260, 10 above the frame, and the panel is inset 14 across and 10 down (30 = 16
    // + 14, 940 = 968 - 28).
    EXPECT_EQ (sequence.frame, Rectangle<int> (16, 318, 968, 270));
    EXPECT_EQ (sequence.overview, Rectangle<int> (16, 48, 968, 260));
    EXPECT_EQ (sequence.panel, Rectangle<int> (30, 328, 940, 250));

    const auto session = layout::sessionPage (room);
    // The mute row takes the bottom 26 (562 = 588 - 26), and the matrix keeps 540 - 26 - 6 = 508.
    EXPECT_EQ (session.muteRow, Rectangle<int> (16, 562, 968, 26));
    EXPECT_EQ (session.matrix, Rectangle<int> (16, 48, 968, 508));

    // A room only 20 high goes wholly to the mute row, leaving the matrix at zero height, not
    // negative.
    const auto tight = layout::sessionPage ({ 16, 48, 968, 20 });
    EXPECT_EQ (tight.muteRow, Rectangle<int> (16, 48, 968, 20));
    EXPECT_EQ (tight.matrix.getHeight(), 0);
}

TEST (SeqLayout, MatrixCellsFitTheMatrixWithEvenGaps)
{
    // At this size cells are 54 x 55 on a 59 x 60 pitch: cell (15, 7) sits at 26 + 15 × 59 = 911
    // and 30 + 7 × 60 = 450.
    EXPECT_EQ (layout::matrixCell (968, 508, 0, 0), Rectangle<int> (26, 30, 54, 55));
    EXPECT_EQ (layout::matrixCell (968, 508, 15, 7), Rectangle<int> (911, 450, 54, 55));

    // The last cell is the highest track and variation index, so checking it and the first cell
    // bounds the whole matrix.
    for (const auto& [w, h] : { std::pair (400, 300), std::pair (968, 508), std::pair (1400, 900),
                                std::pair (657, 433) })
    {
        SCOPED_TRACE (juce::String (w) + " x " + juce::String (h));
        const auto first = layout::matrixCell (w, h, 0, 0);
        const auto last =
            layout::matrixCell (w, h, quor::kTrackCount - 1, quor::kVariationCount - 1);
        EXPECT_GE (first.getX(), layout::matrixLabelWidth (w)) << "clear of the letters";
        EXPECT_GE (first.getY(), layout::matrixHeaderHeight (h)) << "clear of the header";
        EXPECT_LE (last.getRight(), w);
        EXPECT_LE (last.getBottom(), h);
        EXPECT_EQ (layout::matrixCell (w, h, 1, 1).getX() - first.getRight(),
                   layout::kMatrixCellGap);
        EXPECT_EQ (layout::matrixCell (w, h, 1, 1).getY() - first.getBottom(),
                   layout::kMatrixCellGap);
    }
}

TEST (SeqLayout, TransportButtonThenTempo)
{
    struct Case
    {
        int width;
        Rectangle<int> button, tempo;
    };
    for (const auto& c : {
             // The tempo box starts 10 after the button ends (65 + 10 = 75) and ends at 159, so
             // 160 is the narrowest width where nothing moves. The 40 case shows boxes may start
             // left of zero.
             Case{ 600, { 1, 1, 64, 26 }, { 75, 1, 84, 26 } },
             Case{ 160, { 1, 1, 64, 26 }, { 75, 1, 84, 26 } },  // just fits
             Case{ 100, { 1, 1, 64, 26 }, { 45, 1, 84, 26 } },  // slides left
             Case{ 40, { -12, 1, 64, 26 }, { -2, 1, 84, 26 } }, // no room for the tempo
         })
    {
        SCOPED_TRACE (c.width);
        const auto t = layout::transport (c.width, 28);
        EXPECT_EQ (t.button, c.button);
        EXPECT_EQ (t.tempo, c.tempo);
    }
}

TEST (SeqLayout, TabWidthAndInspectorShare)
{
    struct TabCase
    {
        int innerWidth, tab;
    };
    // Up to 399 the width stays at 12; above, it grows with the inner width (431 gives 16, 622
    // gives 39, 700 gives 40).
    for (const auto& c : { TabCase{ 0, 12 }, TabCase{ 398, 12 }, TabCase{ 399, 12 },
                           TabCase{ 431, 16 }, TabCase{ 622, 39 }, TabCase{ 700, 40 } })
    {
        SCOPED_TRACE (c.innerWidth);
        EXPECT_EQ (layout::tabWidth (c.innerWidth), c.tab);
    }
    struct InspectorCase
    {
        int room, height;
    };
    // A small room goes wholly to the inspector (50 gives 50). Larger ones give it only a share:
    // 184 gives 64, 300 gives 92.
    for (const auto& c : { InspectorCase{ 0, 0 }, InspectorCase{ 50, 50 }, InspectorCase{ 184, 64 },
                           InspectorCase{ 240, 80 }, InspectorCase{ 300, 92 } })
    {
        SCOPED_TRACE (c.room);
        EXPECT_EQ (layout::inspectorHeight (c.room), c.height);
    }
}

TEST (SeqLayout, PanelOfATrack)
{
    const auto p = layout::panel (700, 300);
    // Machine buttons are 52 wide on a 57 pitch from x 5. Each strip below is inset 4 from both
    // sides (4 + 692 + 4 = 700).
    EXPECT_EQ (p.machineButtons[0], Rectangle<int> (5, 5, 52, 26));
    EXPECT_EQ (p.machineButtons[1], Rectangle<int> (62, 5, 52, 26));
    EXPECT_EQ (p.machineButtons[2], Rectangle<int> (119, 5, 52, 26));
    EXPECT_EQ (p.variations, Rectangle<int> (4, 38, 692, 30));
    EXPECT_EQ (p.pageFrame, Rectangle<int> (4, 76, 692, 36));
    // The page strip sits 8 in and 7 down inside its frame: 12 = 4 + 8, 676 = 692 - 16, 83 = 76 +
    // 7, 22 = 36 - 14.
    EXPECT_EQ (p.pages, Rectangle<int> (12, 83, 676, 22));
    EXPECT_EQ (p.tabWidth, 40);
    // The grid starts 4 below the page frame (76 + 36 + 4 = 116), and the inspector starts 4 below
    // the grid (116 + 116 + 4 = 236), ending exactly at 300.
    EXPECT_EQ (p.grid, Rectangle<int> (4, 116, 692, 116));
    // The hint shares the top 22 pixels of the grid's area.
    EXPECT_EQ (p.hint, Rectangle<int> (4, 116, 692, 22));
    EXPECT_EQ (p.inspector, Rectangle<int> (4, 236, 692, 64));

    // Each variation's letter sits over the page of the same number.
    for (int i = 0; i < quor::kMaxPages; ++i)
    {
        SCOPED_TRACE (i);
        const auto variation = layout::variationTab (p.variations.getHeight(), layout::kTabStart,
                                                     p.tabWidth, layout::kTabGap, i);
        const auto page = layout::pageTab (p.pages.getHeight(), p.tabWidth, i);
        EXPECT_EQ (p.variations.getX() + variation.getX(), p.pages.getX() + page.getX());
        EXPECT_EQ (variation.getWidth(), page.getWidth());
    }
}

TEST (SeqLayout, PanelSectionsStackWithoutOverlapping)
{
    // These sizes check order and containment only, so the exact pixels may change as long as each
    // section stays below the one above it.
    for (const auto& [w, h] : { std::pair (400, 240), std::pair (700, 300), std::pair (940, 250),
                                std::pair (1200, 600) })
    {
        SCOPED_TRACE (juce::String (w) + " x " + juce::String (h));
        const auto p = layout::panel (w, h);
        EXPECT_LE (p.machineButtons[2].getRight(), w);
        EXPECT_LE (p.machineButtons[0].getBottom(), p.variations.getY());
        EXPECT_LE (p.variations.getBottom(), p.pageFrame.getY());
        EXPECT_TRUE (p.pageFrame.contains (p.pages));
        EXPECT_LE (p.pageFrame.getBottom(), p.grid.getY());
        EXPECT_LE (p.grid.getBottom(), p.inspector.getY());
        EXPECT_EQ (p.inspector.getBottom(), h);
        EXPECT_GT (p.grid.getHeight(), 0);
    }
}

// The strips share one tab width; the eighth tab must end before the strip's own controls
// (LAUNCH on the variation strip, the page actions on the page strip) at every panel width
// from 386 up, where the narrowest tabs still leave the page actions room.
TEST (SeqLayout, TheEighthTabEndsBeforeTheStripsControls)
{
    // Widths run from 386 in steps of 13, the last being 1595.
    for (int panelWidth = 386; panelWidth <= 1600; panelWidth += 13)
    {
        SCOPED_TRACE (panelWidth);
        const auto p = layout::panel (panelWidth, 300);
        const auto lastVariation =
            layout::variationTab (p.variations.getHeight(), layout::kTabStart, p.tabWidth,
                                  layout::kTabGap, quor::kVariationCount - 1);
        EXPECT_LT (lastVariation.getRight(),
                   layout::launchButton (p.variations.getWidth(), p.variations.getHeight()).getX());

        const auto lastPage =
            layout::pageTab (p.pages.getHeight(), p.tabWidth, quor::kMaxPages - 1);
        const auto controls = layout::pageControls (p.pages.getWidth(), p.pages.getHeight());
        // At 700 the eighth page tab ends at 315 + 40 = 355, well before Add at 453.
        EXPECT_LT (lastPage.getRight(), controls.icons[PageIconButton::Add].getX());
    }
}

TEST (SeqLayout, PageControlsRunLeftwardsFromFollow)
{
    const auto c = layout::pageControls (676, 22);
    // Follow is 62 wide and ends 1 pixel short of the right edge (613 + 62 = 675).
    EXPECT_EQ (c.follow, Rectangle<int> (613, 0, 62, 22));
    struct Case
    {
        int kind, x;
    };
    // Icons are 22 wide. Add, Duplicate, Clear and Remove sit 2 apart, then a gap of 10, then the
    // two shift icons 2 apart, then another 10 before Follow: Remove ends at 547 and ShiftEarlier
    // starts at 557, ShiftLater ends at 603 and Follow starts at 613.
    for (const auto& k :
         { Case{ PageIconButton::ShiftLater, 581 }, Case{ PageIconButton::ShiftEarlier, 557 },
           Case{ PageIconButton::Remove, 525 }, Case{ PageIconButton::Clear, 501 },
           Case{ PageIconButton::Duplicate, 477 }, Case{ PageIconButton::Add, 453 } })
    {
        SCOPED_TRACE (k.kind);
        EXPECT_EQ (c.icons[(size_t) k.kind], Rectangle<int> (k.x, 0, 22, 22));
    }
    // The page tab is inset 1 top and bottom in its 22-high strip; tab 7 starts at 7 × 45 = 315.
    EXPECT_EQ (layout::pageTab (22, 40, 7), Rectangle<int> (315, 1, 40, 20));
    // With start 8 and gap 5, tab 7 starts at 8 + 7 × 45 = 323. As the two strips begin at x 4 and
    // 12, this tab and page tab 7 both land at 327.
    EXPECT_EQ (layout::variationTab (30, 8, 40, 5, 7), Rectangle<int> (323, 2, 40, 26));
    // LAUNCH is 70 x 24, 2 from the strip's right edge (620 + 70 = 690) and 3 from its top.
    EXPECT_EQ (layout::launchButton (692, 30), Rectangle<int> (620, 3, 70, 24));
}

TEST (SeqLayout, StepCellsFillTheGridWidth)
{
    // Sizes whose width is not a multiple of the step count check that the rounding never pushes
    // the last cell past the grid.
    for (const auto& [w, h] : { std::pair (410, 100), std::pair (692, 116), std::pair (1000, 60) })
    {
        SCOPED_TRACE (juce::String (w) + " x " + juce::String (h));
        const auto last = layout::stepCell (w, h, quor::kStepsPerPage - 1);
        EXPECT_LE (last.getRight(), w);
        EXPECT_LE (last.getBottom(), h);
        EXPECT_GE (last.getY(), 0);
    }
}

TEST (SeqLayout, OverviewRowsColumnsAndSteps)
{
    // The sequence page's overview at 968 x 260: sixteen rows of 16.
    EXPECT_EQ (layout::overviewRowHeight (260), 16);
    // Sixteen rows of 16 take 256 of the 260, so the rows start at y 2. Number, name and badge are
    // inset 2 vertically to 12 high, and the strip starts 8 after the badge ends at 230.
    const auto row = layout::overviewRow (968, 260, 0);
    EXPECT_EQ (row.area, Rectangle<int> (0, 2, 968, 16));
    EXPECT_EQ (row.number, Rectangle<int> (10, 4, 26, 12));
    EXPECT_EQ (row.name, Rectangle<int> (36, 4, 150, 12));
    EXPECT_EQ (row.badge, Rectangle<int> (186, 4, 44, 12));
    EXPECT_EQ (row.strip, Rectangle<int> (238, 2, 730, 16));
    EXPECT_EQ (layout::overviewStepCell (row.strip, 15),
               Rectangle<float> (238.0f + 15 * 45, 5.0f, 42.0f, 10.0f));
    EXPECT_EQ (layout::overviewRow (968, 260, 15).area.getY(), 2 + 15 * 16);

    struct Case
    {
        int y, row;
    };
    // Rows start at y 2, so y 0 and 1 miss and y 17 is still row 0. The last row ends at 257, so
    // 258 finds no row.
    for (const auto& c : { Case{ 0, -1 }, Case{ 1, -1 }, Case{ 2, 0 }, Case{ 17, 0 }, Case{ 18, 1 },
                           Case{ 2 + 16 * 16 - 1, 15 }, Case{ 2 + 16 * 16, -1 } })
    {
        SCOPED_TRACE (c.y);
        EXPECT_EQ (layout::overviewRowAt (260, c.y), c.row);
    }

    // For strips of several heights, the sixteenth cell must stay inside the strip on the right,
    // top and bottom.
    for (const auto& strip : { Rectangle<int> (0, 0, 730, 30), Rectangle<int> (0, 0, 300, 16),
                               Rectangle<int> (0, 0, 160, 8) })
    {
        SCOPED_TRACE (strip.toString());
        const auto last = layout::overviewStepCell (strip, quor::kStepsPerPage - 1);
        EXPECT_LE (last.getRight(), (float) strip.getRight());
        EXPECT_GE (last.getY(), (float) strip.getY());
        EXPECT_LE (last.getBottom(), (float) strip.getBottom());
    }
}

TEST (SeqLayout, InspectorCardsAndResetBoxes)
{
    constexpr int cards = 5;
    // Five 132-wide cards with 8 between them fill 692 exactly (5 × 132 + 4 × 8). They start at y
    // 14, leaving 14 above their 50.
    EXPECT_EQ (layout::inspectorCard (692, 64, cards, 0), Rectangle<int> (0, 14, 132, 50));
    EXPECT_EQ (layout::inspectorCard (692, 64, cards, 4), Rectangle<int> (560, 14, 132, 50));
    // The reset box keeps 8 from the card's right and 6 from its bottom (124 and 58 against 132
    // and 64).
    EXPECT_EQ (layout::inspectorReset ({ 0, 14, 132, 50 }), Rectangle<int> (76, 42, 48, 16));
    // The same 8 and 6 margins hold while the box shrinks from 48 x 16 to 10 x 12.
    EXPECT_EQ (layout::inspectorReset ({ 0, 14, 30, 20 }), Rectangle<int> (12, 16, 10, 12))
        << "a small card gets a small box";
    // For widths both narrower and wider than 692, the last card must still end inside the width,
    // and a middle card must hold its reset box.
    for (const int width : { 300, 692, 1100 })
    {
        SCOPED_TRACE (width);
        EXPECT_LE (layout::inspectorCard (width, 80, cards, cards - 1).getRight(), width);
        const auto card = layout::inspectorCard (width, 80, cards, 2);
        EXPECT_TRUE (card.contains (layout::inspectorReset (card)));
    }
}
