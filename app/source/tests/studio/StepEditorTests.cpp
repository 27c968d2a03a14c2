// The step grid and the step inspector on their own: taps, drags and the texts they show.

#include "StudioViewFixture.h"

#include "studio/SeqLayout.h"
#include "studio/SeqStepGrid.h"
#include "studio/StepInspector.h"

#include <gtest/gtest.h>

#include <vector>

namespace kavra::studio
{
using testing::mouseAt;

namespace
{
// One onChange report, holding the card's prop index and the value it posted; the defaulted ==
// lets whole expected vectors be compared with EXPECT_EQ.
struct Call
{
    int prop, value;
    bool operator== (const Call&) const = default;
};

// Drags from the middle of card prop to dy pixels below it, one pixel at a time.
std::vector<Call> dragCard (StepInspector& inspector, int prop, int dy)
{
    std::vector<Call> calls;
    // Replacing the callback on every call keeps each drag's list to its own reports, since one
    // inspector serves several drags within a test.
    inspector.onChange = [&calls] (int p, int v) { calls.push_back ({ p, v }); };
    const auto start = inspector.cardBounds (prop).getCentre();
    inspector.mouseDown (mouseAt (inspector, start));
    // Negative dy drags upward. The loop visits every pixel from one step away through dy itself
    // (dy = -48 gives -1 down to -48), so a value change at any pixel is seen; dy = 0 runs no
    // steps.
    const int direction = dy < 0 ? -1 : 1;
    for (int d = direction; d != dy + direction; d += direction)
        inspector.mouseDrag (mouseAt (inspector, start, start.translated (0, d)));
    // Wobbling back and forth on the last position reports nothing new.
    inspector.mouseDrag (mouseAt (inspector, start, start.translated (0, dy)));
    // A one-pixel sideways move at the final height must not change the value either.
    inspector.mouseDrag (mouseAt (inspector, start, start.translated (1, dy)));
    inspector.mouseUp (mouseAt (inspector, start, start.translated (0, dy)));
    return calls;
}
} // namespace

TEST (StepInspector, DragPostsEachNewValueOnceUpRaisesDownLowers)
{
    StepInspector inspector;
    inspector.setBounds (0, 0, 500, 92);
    quor::StepView step;
    step.repeats = 1;
    step.gate = 50;
    step.pitch = 1;
    inspector.setStep (step, 4);

    // Forty-eight pixels up from a repeat count of 1 must yield exactly 2 and then 3, each
    // reported once.
    EXPECT_EQ (dragCard (inspector, StepInspector::Repeats, -48),
               (std::vector<Call>{ { 4, 2 }, { 4, 3 } }));

    // Thirty pixels up from 50 must report every value from 51 to 60 once, in order, with no skips
    // or repeats.
    std::vector<Call> gate;
    for (int v = 51; v <= 60; ++v)
        gate.push_back ({ StepInspector::Gate, v });
    EXPECT_EQ (dragCard (inspector, StepInspector::Gate, -30), gate);

    // Down from pitch 1 goes below 0: the engine takes a negative pitch as "use the track's".
    EXPECT_EQ (dragCard (inspector, StepInspector::Pitch, 7),
               (std::vector<Call>{ { 0, 0 }, { 0, -1 } }));

    // A drag that never reaches the next value reports nothing.
    EXPECT_TRUE (dragCard (inspector, StepInspector::Velocity, -2).empty());
}

TEST (StepInspector, ResetOnlyInsideTheResetBoxOfAnAuthoredCard)
{
    StepInspector inspector;
    inspector.setBounds (0, 0, 500, 92);
    quor::StepView step;
    // Only Gate is marked authored, so only its card should offer a reset box; Velocity stays
    // inherited.
    step.hasGate = 1;
    step.gate = 75;
    inspector.setStep (step, 0);
    std::vector<int> resets, changes;
    inspector.onReset = [&] (int p) { resets.push_back (p); };
    inspector.onChange = [&] (int p, int) { changes.push_back (p); };

    const auto gateBox = inspector.resetBounds (StepInspector::Gate);
    // An empty box would make the press below miss its target, so the test stops here rather than
    // pass by accident.
    ASSERT_FALSE (gateBox.isEmpty());
    inspector.mouseDown (mouseAt (inspector, gateBox.getCentre()));
    // The same place on an inherited card starts a drag instead.
    inspector.mouseDown (
        mouseAt (inspector, inspector.resetBounds (StepInspector::Velocity).getCentre()));
    EXPECT_EQ (resets, std::vector<int>{ StepInspector::Gate });
    // The Velocity press only starts a drag and no mouseDrag follows, so no value is posted.
    EXPECT_TRUE (changes.empty());
}

TEST (StepInspector, PropAtFindsCardsAndNothingBetweenOrAbove)
{
    StepInspector inspector;
    inspector.setBounds (0, 0, 532, 92); // cards 100 wide, 8 apart
    struct Case
    {
        juce::Point<int> p;
        int prop;
    };
    // Five cards of 100 with four gaps of 8 fill 532 pixels, so card i spans x 108·i to 108·i +
    // 99. That puts x 100 in a gap and x 432 to 531 in card 4; the cards cover y 14 to 91, so y 13
    // and y 92 hit nothing.
    for (const auto& c : { Case{ { 0, 14 }, 0 }, Case{ { 99, 91 }, 0 }, Case{ { 100, 50 }, -1 },
                           Case{ { 108, 50 }, 1 }, Case{ { 432, 50 }, 4 }, Case{ { 531, 50 }, 4 },
                           Case{ { 50, 13 }, -1 }, Case{ { 50, 92 }, -1 } })
    {
        SCOPED_TRACE (c.p.toString());
        EXPECT_EQ (inspector.propAt (c.p), c.prop);
    }
}

TEST (StepInspector, ValueTexts)
{
    struct Case
    {
        int prop;
        int value;
        const char* text;
    };
    // The pitch names agree with octave = value / 12 − 1 counted from C: 60 is C4, 0 is C-1, 127
    // is G9. A single repeat shows as a bare number, while more than one gets an x.
    for (const auto& c :
         { Case{ StepInspector::Pitch, 60, "C4  \xc2\xb7  60" },
           Case{ StepInspector::Pitch, 61, "C#4  \xc2\xb7  61" },
           Case{ StepInspector::Pitch, 0, "C-1  \xc2\xb7  0" },
           Case{ StepInspector::Pitch, 127, "G9  \xc2\xb7  127" },
           Case{ StepInspector::Velocity, 100, "100" }, Case{ StepInspector::Gate, 50, "50%" },
           Case{ StepInspector::Probability, 7, "7%" }, Case{ StepInspector::Repeats, 1, "1" },
           Case{ StepInspector::Repeats, 3, "3x" } })
    {
        quor::StepView s;
        // Every field gets the same value, so only prop decides which field valueText formats.
        s.pitch = s.velocity = s.gate = s.probability = s.repeats = (std::uint8_t) c.value;
        SCOPED_TRACE (c.text);
        EXPECT_EQ (StepInspector::valueText (s, c.prop),
                   juce::String (juce::CharPointer_UTF8 (c.text)));
    }
}

TEST (SeqStepGrid, CellGeometry)
{
    struct Case
    {
        int width, cell;
    };
    for (const auto& c :
         { Case{ 60, 6 }, Case{ 89, 6 }, Case{ 90, 6 }, Case{ 410, 20 }, Case{ 1000, 56 } })
    {
        SCOPED_TRACE (c.width);
        // The cases agree with (width − 90) / 16 floored at 6. For example, (410 − 90) / 16 = 20
        // and (1000 − 90) / 16 = 56, while widths 60 to 90 all fall to 6.
        EXPECT_EQ (seqlayout::stepCellWidth (c.width), c.cell);
    }
    SeqStepGrid grid;
    grid.setBounds (0, 0, 410, 100);
    // At width 410 the cells are 20 wide on a 26-pixel pitch, so cell 15 starts at x 390; a cell
    // 46 high centred in 100 starts at y 27.
    EXPECT_EQ (grid.cellBounds (15), juce::Rectangle<int> (15 * 26, 27, 20, 46));
    // x 409 is the last pixel column of cell 15.
    EXPECT_EQ (grid.cellAt ({ 15 * 26 + 19, 50 }), 15);
    EXPECT_EQ (grid.cellAt ({ 20, 50 }), -1); // in the gap
    EXPECT_EQ (grid.cellAt ({ 5, 26 }), -1);  // above the cells
}

TEST (SeqStepGrid, FirstTapSelectsSecondTapToggles)
{
    SeqStepGrid grid;
    grid.setBounds (0, 0, 410, 60);
    std::vector<int> selected, toggled;
    grid.onSelectStep = [&] (int s) { selected.push_back (s); };
    grid.onToggleStep = [&] (int s) { toggled.push_back (s); };
    // Step 0 is selected, so the first tap on cell 4 only asks to select it.
    grid.set ({}, false, 0);

    grid.mouseDown (mouseAt (grid, grid.cellBounds (4).getCentre()));
    EXPECT_EQ (selected, std::vector<int>{ 4 });
    EXPECT_TRUE (toggled.empty());
    EXPECT_EQ (grid.selectedStep(), 0) << "the grid shows only what it is given";

    // set reports true only when its input differs. Once the grid shows step 4 selected, the same
    // tap toggles it instead.
    EXPECT_TRUE (grid.set ({}, false, 4));
    EXPECT_FALSE (grid.set ({}, false, 4)) << "nothing changed";
    grid.mouseDown (mouseAt (grid, grid.cellBounds (4).getCentre()));
    EXPECT_EQ (toggled, std::vector<int>{ 4 });
}
} // namespace kavra::studio
