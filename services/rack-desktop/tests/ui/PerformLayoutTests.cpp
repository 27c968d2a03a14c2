/*
 * Checks the perform page's pure layout functions against exact rectangles. rows splits a page
 * into the status line, morph bar, global strip, panel and its inner area; card places the track
 * cards; morphWidth sizes the bar; header lays out a track's header row. A tiny page must give
 * zero sizes, never negative ones.
 */
#include "ui/PerformLayout.h"

#include <gtest/gtest.h>

namespace layout = quor::ui::performlayout;
using juce::Rectangle;

TEST (PerformLayout, RowsOfAWindowSizedPage)
{
    // On 1280 by 800 the content is 1256 wide after 12 on each side. The morph bar takes 527 at
    // the right and the global strip the rest less a 16 gap; inner is the panel inset by 14 at the
    // sides and 10 at top and bottom.
    const auto r = layout::rows ({ 0, 0, 1280, 800 });
    EXPECT_EQ (r.status, Rectangle<int> (16, 4, 1248, 34));
    EXPECT_EQ (r.morph, Rectangle<int> (12 + 1256 - 527, 198, 527, 40));
    EXPECT_EQ (r.globalStrip, Rectangle<int> (12, 198, 1256 - 527 - 16, 40));
    EXPECT_EQ (r.panel, Rectangle<int> (12, 248, 1256, 800 - 242 - 12));
    EXPECT_EQ (r.inner, Rectangle<int> (26, 258, 1228, 546 - 20));
}

TEST (PerformLayout, CardsFillTwoRowsOfEight)
{
    const Rectangle<int> page{ 0, 0, 1280, 800 };
    struct Case
    {
        int index;
        Rectangle<int> bounds;
    };
    // Cards are 1256 / 8 = 157 wide and 72 high; the second row starts 72 below the first, at 118.
    for (const auto& c :
         { Case{ 0, { 12, 46, 157, 72 } }, Case{ 7, { 12 + 7 * 157, 46, 157, 72 } },
           Case{ 8, { 12, 118, 157, 72 } }, Case{ 15, { 12 + 7 * 157, 118, 157, 72 } } })
    {
        SCOPED_TRACE (c.index);
        EXPECT_EQ (layout::card (page, c.index), c.bounds);
    }
}

TEST (PerformLayout, TheMorphBarTakesAShareOfTheWidthWithinItsLimits)
{
    struct Case
    {
        int contentWidth;
        int morph;
    };
    // 1256 gives 527, and 576 gives 320, a floor in these cases; 176 is under the floor and gets
    // the whole width; 1576 stops at 560, a cap.
    for (const auto& c :
         { Case{ 1256, 527 }, Case{ 576, 320 }, Case{ 176, 176 }, Case{ 1576, 560 }, Case{ 0, 0 } })
    {
        SCOPED_TRACE (c.contentWidth);
        EXPECT_EQ (layout::morphWidth (c.contentWidth), c.morph);
    }
}

TEST (PerformLayout, ATinyPageClampsEverySizeAtZero)
{
    const auto r = layout::rows ({ 0, 0, 20, 100 });
    EXPECT_EQ (r.status.getWidth(), 0);
    EXPECT_EQ (r.panel.getHeight(), 0);
    EXPECT_EQ (r.inner.getHeight(), 0);
    EXPECT_EQ (r.morph.getWidth(), 0);
    EXPECT_EQ (r.globalStrip.getWidth(), 0);
}

struct HeaderCase
{
    const char* name;
    int textWidth;
    bool aux;
    bool lock;
    int labelWidth;
    Rectangle<int> solo, auxButton, lockButton, openEditor;
};

class PerformHeader : public ::testing::TestWithParam<HeaderCase>
{
};

// A 1000-wide row: the letter cell and its gap take 58, so the label starts at 58.
TEST_P (PerformHeader, CellsFollowOneAnotherLeftToRight)
{
    const auto& c = GetParam();
    const auto h = layout::header ({ 0, 0, 1000, 46 }, c.textWidth, c.aux, c.lock);
    EXPECT_EQ (h.letter, Rectangle<int> (2, 2, 42, 42));
    EXPECT_EQ (h.label, Rectangle<int> (58, 0, c.labelWidth, 46));
    EXPECT_EQ (h.mute, Rectangle<int> (58 + c.labelWidth + 17, 10, 28, 26));
    EXPECT_EQ (h.solo, c.solo);
    EXPECT_EQ (h.aux, c.auxButton);
    EXPECT_EQ (h.lock, c.lockButton);
    EXPECT_EQ (h.openEditor, c.openEditor);
}

// The label's width follows the text's width but stops at 822 for 900 of text, which pushes the
// later cells to the right.
INSTANTIATE_TEST_SUITE_P (
    Cells, PerformHeader,
    ::testing::Values (
        HeaderCase{ "narrowText",
                    40,
                    false,
                    true,
                    60,
                    { 168, 10, 28, 26 },
                    {},
                    { 214, 10, 88, 26 },
                    { 306, 9, 98, 28 } },
        HeaderCase{
            "noLock", 40, false, false, 60, { 168, 10, 28, 26 }, {}, {}, { 213, 9, 98, 28 } },
        HeaderCase{ "withAux",
                    40,
                    true,
                    true,
                    60,
                    { 168, 10, 28, 26 },
                    { 214, 10, 50, 26 },
                    { 282, 10, 88, 26 },
                    { 374, 9, 98, 28 } },
        HeaderCase{
            "wideText", 200, false, false, 206, { 314, 10, 28, 26 }, {}, {}, { 359, 9, 98, 28 } },
        HeaderCase{
            "capped", 900, false, false, 822, { 930, 10, 28, 26 }, {}, {}, { 975, 9, 98, 28 } }),
    [] (const auto& info) { return std::string (info.param.name); });
