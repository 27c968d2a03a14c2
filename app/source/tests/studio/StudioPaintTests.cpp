// What the overview, the session grid and the step grid paint, probed in their snapshots.

#include "studio/SeqStepGrid.h"
#include "studio/SequenceOverview.h"
#include "studio/VariationMatrix.h"

#include "quor/ui/Theme.h"
#include "quor/ui/testing/Snapshot.h"

#include <gtest/gtest.h>

namespace kavra::studio
{
namespace th = quor::ui::theme;
using quor::ui::testing::render;

namespace
{
juce::Colour pixel (const juce::Image& image, juce::Point<int> p)
{
    return image.getPixelAt (p.x, p.y);
}

// Keeps the low 24 bits of ARGB, so colours compare without their alpha.
std::uint32_t rgb (juce::Colour c)
{
    return c.getARGB() & 0xffffffu;
}
} // namespace

TEST (SequenceOverviewPaint, StepCellsRowsAndTheShownTrack)
{
    quor::EngineSnapshot s;
    s.playing = 1;
    for (auto& t : s.tracks)
    {
        // Machine index 1 with isStep set marks every row as a Step track unless it is changed
        // below.
        t.machineIndex = 1;
        t.isStep = 1;
        t.stepCounter = 200; // no playhead on any cell
    }
    // Bits 0 and 2 turn on steps 0 and 2 in rows 0 and 1; row 1 is also muted, so its step 2
    // should be drawn dim.
    s.tracks[0].pageOnMask = 0b101;
    s.tracks[1].pageOnMask = 0b101;
    s.tracks[1].muted = 1;
    // Row 2 becomes a non-Step machine with step 1 firing, which the overview should fill with the
    // light accent.
    s.tracks[2].machineIndex = 0;
    s.tracks[2].isStep = 0;
    s.tracks[2].firingCountdown = 3;
    s.tracks[2].firingStep = 1;
    SequenceOverview::Names names;
    names[0] = "Bass";

    SequenceOverview overview;
    // Sixteen rows of 30 with a 2-pixel margin, so row r starts at y 2 + 30·r.
    overview.setBounds (0, 0, 800, 16 * 30 + 4);
    ASSERT_TRUE (overview.set (s, names, 5));
    // An identical second set must report no change.
    EXPECT_FALSE (overview.set (s, names, 5)) << "nothing changed";
    const auto image = render (overview);

    // The strip starts after number (26), name (150), badge (44) and a gap of 8 from x = 10.
    const int stripX = 10 + 26 + 150 + 44 + 8;
    // stripX is 238, so each of the 16 cells is (800 − 238 − 45) >> 4 = 32 wide on a 35-pixel
    // pitch. Cell 0 of row 0 is therefore centred at (254, 17).
    const int cell = (800 - stripX - 45) >> 4;
    auto cellCentre = [&] (int row, int i)
    { return juce::Point<int> (stripX + i * (cell + 3) + cell / 2, 2 + row * 30 + 15); };
    struct Case
    {
        const char* name;
        int row, cell;
        juce::Colour colour;
    };
    for (const auto& c : { Case{ "on step", 0, 0, th::accentColour },
                           Case{ "off step, every fourth", 0, 4, th::raisedColour },
                           Case{ "off step", 0, 1, th::surfaceColour },
                           Case{ "muted on step", 1, 2, th::textDimColour },
                           Case{ "euclid fired", 2, 1, th::accentLightColour } })
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (rgb (pixel (image, cellCentre (c.row, c.cell))), rgb (c.colour));
    }
    // The shown track's row is raised behind its name; the others are not filled.
    EXPECT_EQ (rgb (pixel (image, { 200, 2 + 5 * 30 + 3 })), rgb (th::raisedColour));
    // Alpha 0 means nothing at all was painted at that point of row 6.
    EXPECT_EQ (pixel (image, { 200, 2 + 6 * 30 + 3 }).getAlpha(), 0);
    // Text is drawn in the number and name columns.
    EXPECT_GT (quor::ui::testing::distinctColours (image, { 10, 2, 26, 30 }), 4);
    EXPECT_GT (quor::ui::testing::distinctColours (image, { 36, 2 + 3 * 30, 150, 30 }), 4)
        << "\"empty\" for a track without a voice";
}

TEST (VariationMatrixPaint, CellFillsFollowContentAndPlayback)
{
    quor::EngineSnapshot s;
    s.playing = 1;
    for (auto& t : s.tracks)
    {
        // Variation 7 everywhere keeps the probed cells off the active one, except on track 0,
        // which plays variation 0 below.
        t.activeVariation = 7;
        t.selectedVariation = 7;
        t.contentMask = 0;
    }
    s.tracks[0].activeVariation = 0;
    // Track 0 has music in variations 0 and 1, and track 3 only in variation 2.
    s.tracks[0].contentMask = 0b11;
    s.tracks[3].contentMask = 0b100;
    VariationMatrix matrix;
    // This is 26 + 75 + 16·40 = 741 by 30 + 35 + 8·40 = 385, the same size the next test sets
    // directly.
    matrix.setBounds (0, 0, 26 + 75 + 16 * 40, 30 + 35 + 8 * 40);
    matrix.set (s, {});
    const auto image = render (matrix);
    struct Case
    {
        const char* name;
        int track, variation;
        juce::Colour colour;
    };
    for (const auto& c : { Case{ "playing with music", 0, 0, th::accentColour },
                           Case{ "music, not playing", 0, 1, th::raisedColour },
                           Case{ "music on another track", 3, 2, th::raisedColour },
                           Case{ "no music", 3, 1, th::surfaceColour } })
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (rgb (pixel (image, matrix.cellBounds (c.track, c.variation).getCentre())),
                   rgb (c.colour));
    }

    // Stopping the engine must turn the active cell from accent to raised.
    s.playing = 0;
    matrix.set (s, {});
    EXPECT_EQ (rgb (pixel (render (matrix), matrix.cellBounds (0, 0).getCentre())),
               rgb (th::raisedColour))
        << "stopped: nothing is solid";
}

TEST (VariationMatrixPaint, PendingRingPulsesOnlyWhileQueued)
{
    quor::EngineSnapshot s;
    VariationMatrix matrix;
    matrix.setBounds (0, 0, 741, 385);
    s.tracks[6].pendingVariation = 3;
    // Each set while a variation is pending advances pulsePhase by one, modulo 30: the 30th call
    // gives 0 and the 31st gives 1.
    for (int i = 1; i <= 31; ++i)
    {
        matrix.set (s, {});
        EXPECT_EQ (matrix.pulsePhase(), i % 30);
    }
    // The ring lies 2 pixels outside the cell, and only its top two rows are searched for the
    // accent.
    const auto ring = matrix.cellBounds (6, 3).expanded (2);
    EXPECT_TRUE (quor::ui::testing::containsColour (render (matrix), ring.withHeight (2),
                                                    th::accentColour, 60));
    // With 255 the track no longer counts as pending here, so one set puts the phase back to 0.
    s.tracks[6].pendingVariation = 255;
    matrix.set (s, {});
    EXPECT_EQ (matrix.pulsePhase(), 0);
}

TEST (SeqStepGridPaint, OnFiringSelectedAndAuthoredSteps)
{
    SeqStepGrid::Steps steps{};
    steps[0].on = 1;
    steps[1].on = 1;
    steps[1].isFiring = 1;
    steps[2].hasGate = 1; // off but authored: an accent dot
    SeqStepGrid grid;
    grid.setBounds (0, 0, 410, 60);
    // The true argument shows the playhead, and step 3 is the selected step.
    grid.set (steps, true, 3);
    const auto image = render (grid);
    // Samples relative to a cell's top-left corner. (4, 30) lands in the body of a 20-wide cell,
    // and (13, 7) lands near its top-right corner, where the authored dot is drawn.
    auto at = [&] (int i, int dx, int dy)
    {
        const auto b = grid.cellBounds (i);
        return rgb (pixel (image, { b.getX() + dx, b.getY() + dy }));
    };
    EXPECT_EQ (at (0, 4, 30), rgb (th::accentColour));
    EXPECT_EQ (at (1, 4, 30), rgb (th::accentLightColour));
    // Step 4 is off but, as every fourth step, is drawn raised rather than surface.
    EXPECT_EQ (at (4, 4, 30), rgb (th::raisedColour));
    EXPECT_EQ (at (5, 4, 30), rgb (th::surfaceColour));
    EXPECT_EQ (at (2, 20 - 7, 7), rgb (th::accentColour)) << "the authored dot";
    EXPECT_TRUE (quor::ui::testing::containsColour (image, grid.cellBounds (3).reduced (2),
                                                    th::accentLightColour, 20))
        << "the selected step's inner outline";

    grid.set (steps, false, 3);
    EXPECT_EQ (rgb (pixel (render (grid), grid.cellBounds (1).getCentre().translated (-6, 8))),
               rgb (th::accentColour))
        << "without the playhead a firing step is plain accent";
}
} // namespace kavra::studio
