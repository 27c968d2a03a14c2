// The sequence and session pages over the real engine and a real rack controller.

#include "OddNames.h"
#include "StudioViewFixture.h"

#include "studio/SeqTrackAux.h"

#include "quor/ui/Theme.h"

#include <gtest/gtest.h>

#include <functional>
#include <variant>
#include <vector>

namespace kavra::studio
{
using testing::mouseAt;
namespace th = quor::ui::theme;

// Routes the aid's commands into the real controller, so that gestures change the rack, and counts
// the onRackChanged calls. Both workspaces get 1000 x 600 bounds so that cell and row hit tests
// land inside them.
class WorkspaceTest : public testing::StudioViewFixture
{
protected:
    WorkspaceTest()
    {
        aux.onCommand = [this] (const quor::core::RackCommand& c) { controller.apply (c); };
        aux.onRackChanged = [this] { ++rackChanges; };
        session().setBounds (0, 0, 1000, 600);
        sequence().setBounds (0, 0, 1000, 600);
    }

    SessionWorkspace& session() { return aux.sessionWorkspace(); }
    SequenceWorkspace& sequence() { return aux.sequenceWorkspace(); }

    // Runs one block and then a poll, which is one block fewer than the track aid's settle.
    const quor::EngineSnapshot& settle()
    {
        runBlock();
        aux.poll();
        return aux.lastSnapshot();
    }

    int rackChanges = 0;
    SeqTrackAux aux{ bridge, rack, nullptr };
};

// A mouse-down at a cell's centre changes the rack selection at once, while the engine sees the
// launch only after the next block. The cases include track 0 with variation 0 and track 15 with
// variation 7.
TEST_F (WorkspaceTest, CellTapWhileStoppedLaunchesAfterOneBlockAndSelectsTheTrack)
{
    struct Case
    {
        int track, variation;
    };
    for (const auto& c : { Case{ 4, 2 }, Case{ 0, 0 }, Case{ 15, 7 }, Case{ 9, 1 } })
    {
        SCOPED_TRACE (juce::String (c.track) + "/" + juce::String (c.variation));
        rackChanges = 0;
        auto& matrix = session().matrix();
        matrix.mouseDown (mouseAt (matrix, matrix.cellBounds (c.track, c.variation).getCentre()));
        EXPECT_EQ (rack.selectedTrack(), c.track);
        EXPECT_EQ (rackChanges, 1) << "the owner hears that the rack changed";
        EXPECT_EQ (bridge.waitingEvents(), 4) << "3, 4, 31 and 36";

        const auto& s = runBlock();
        EXPECT_EQ (s.selectedTrack, c.track);
        EXPECT_EQ (s.tracks[(size_t) c.track].activeVariation, c.variation);
        EXPECT_EQ (s.tracks[(size_t) c.track].selectedVariation, c.variation);
        EXPECT_EQ (s.tracks[(size_t) c.track].pendingVariation, 255);
        EXPECT_EQ (aux.rackTrack(), c.track);
    }
}

TEST_F (WorkspaceTest, CellTapWhilePlayingQueuesTheVariation)
{
    // While playing, the same tap only queues: after one block the variation is pending and the
    // active one is still 0.
    aux.toggleTransport();
    settle();
    session().tapCell (2, 5);
    const auto& s = settle();
    EXPECT_EQ (s.tracks[2].pendingVariation, 5);
    EXPECT_EQ (s.tracks[2].activeVariation, 0);
    // The queued cell's ring pulses: every update moves the phase on.
    const int phase = session().matrix().pulsePhase();
    aux.poll();
    EXPECT_EQ (session().matrix().pulsePhase(), (phase + 1) % 30);
}

TEST_F (WorkspaceTest, MuteButtonTogglesTheRackMuteAndNothingElse)
{
    // The selection is set directly on the rack so the test can check that a mute leaves it alone.
    // before is a copy, because auto deduces a value and lastSnapshot is overwritten by later
    // polls.
    rack.setSelectedTrack (2);
    const auto before = settle();
    session().muteButton (7).onClick();
    EXPECT_TRUE (rack.track (7).muted);
    EXPECT_EQ (rackChanges, 1);
    EXPECT_EQ (rack.selectedTrack(), 2);
    EXPECT_EQ (bridge.waitingEvents(), 0) << "the engine hears nothing";
    for (int t = 0; t < 16; ++t)
        EXPECT_EQ (rack.track (t).muted, t == 7) << t;

    // The button colours follow the rack only after a poll. The muted track gets danger text on a
    // raised button, and the others get dim text.
    aux.poll();
    auto& button = session().muteButton (7);
    EXPECT_EQ (button.findColour (juce::TextButton::textColourOffId), th::dangerColour);
    EXPECT_EQ (button.findColour (juce::TextButton::buttonColourId), th::raisedColour);
    EXPECT_EQ (session().muteButton (6).findColour (juce::TextButton::textColourOffId),
               th::textDimColour);

    // A second click unmutes the track, and the engine's selected track is still what it was
    // before the mutes.
    session().muteButton (7).onClick();
    EXPECT_FALSE (rack.track (7).muted);
    EXPECT_EQ (rackChanges, 2);
    EXPECT_EQ (settle().selectedTrack, before.selectedTrack);
}

TEST_F (WorkspaceTest, OverviewRowTapSelectsTheTrackEverywhere)
{
    auto& overview = sequence().overview();
    const int h = overview.rowHeight();
    // Rows start 2 px down and are h tall, so this y is the middle of row 11. With h of 20 it is 2
    // + 220 + 10 = 232.
    overview.mouseDown (mouseAt (overview, { 40, 2 + 11 * h + h / 2 }));
    EXPECT_EQ (rack.selectedTrack(), 11);
    EXPECT_EQ (rackChanges, 1);
    EXPECT_EQ (sequence().track(), 11);
    EXPECT_EQ (settle().selectedTrack, 11);
    EXPECT_EQ (overview.shownTrack(), 11);
    EXPECT_TRUE (sequence().panel().isEngineTrack());

    // 2 + 16 * h + 1 is one pixel past the end of the sixteenth row, so the tap hits no row.
    overview.mouseDown (mouseAt (overview, { 40, 2 + 16 * h + 1 }));
    EXPECT_EQ (rackChanges, 1) << "below the sixteenth row nothing happens";
}

// The pages never change the rack themselves: each change reaches the owner as one command,
// and a page whose owner applies nothing leaves the rack as it was.
TEST_F (WorkspaceTest, PagesHandTheirRackChangesToTheOwnerAsCommands)
{
    std::vector<quor::core::RackCommand> commands;
    // Replaces the fixture's forwarding with a recorder, so no command reaches the controller and
    // the rack must still equal its copy after every gesture.
    aux.onCommand = [&commands] (const quor::core::RackCommand& c) { commands.push_back (c); };
    const auto before = rack;
    auto& overview = sequence().overview();
    const int h = overview.rowHeight();
    struct Case
    {
        const char* name;
        std::function<void()> gesture;
        std::size_t alternative;
        int track;
    };
    // Each case names the variant index it expects, taken from a default-constructed command of
    // that alternative.
    const Case cases[] = {
        { "cell tap", [this] { session().tapCell (4, 2); },
          quor::core::RackCommand (quor::core::SelectTrack{}).index(), 4 },
        { "mute", [this] { session().muteButton (7).onClick(); },
          quor::core::RackCommand (quor::core::ToggleMuteTrack{}).index(), 7 },
        { "overview row",
          [&] {
              overview.mouseDown (mouseAt (overview, { 40, 2 + 11 * h + h / 2 }));
          },
          quor::core::RackCommand (quor::core::SelectTrack{}).index(), 11 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        commands.clear();
        c.gesture();
        ASSERT_EQ (commands.size(), 1u);
        EXPECT_EQ (commands[0].index(), c.alternative);
        std::visit (
            [&c] (const auto& command)
            {
                // Only alternatives that have a track member are compared. The requires-expression
                // lets the same lambda compile for alternatives without one.
                if constexpr (requires { command.track; })
                {
                    EXPECT_EQ (command.track, c.track);
                }
            },
            commands[0]);
        EXPECT_EQ (rack, before) << "the page changed the rack itself";
    }
    // onRackChanged fired for all three gestures even though nothing was applied to the rack.
    EXPECT_EQ (rackChanges, 3) << "the owner still hears of each change";
}

TEST_F (WorkspaceTest, OverviewRowsShowNumberNameAndBadge)
{
    // Tracks 0 and 3 get voice names, track 3 gets steps 0 and 4, track 1 gets machine 1 and track
    // 0 gets step 2. Track 2 is left bare.
    giveVoice (0, "Pad");
    giveVoice (3, "Bass");
    selectEngineTrack (3);
    turnStepsOn ({ 0, 4 });
    selectEngineTrack (1);
    post (quor::event::SequencerMachine, 1, 1);
    selectEngineTrack (0);
    turnStepsOn ({ 2 });
    settle();

    for (int i = 0; i < 16; ++i)
        EXPECT_EQ (SequenceOverview::rowNumber (i), juce::String::formatted ("%02d", i + 1));
    auto& overview = sequence().overview();
    EXPECT_EQ (overview.row (0).name, "Pad");
    EXPECT_EQ (overview.row (2).name, "");
    EXPECT_EQ (overview.row (3).name, "Bass");
    // Steps 0 and 4 set bits 0 and 4, which is 0x11.
    EXPECT_EQ (overview.row (3).stepMask, 0x11);
    EXPECT_EQ (SequenceOverview::badgeText (overview.row (1)), "EUC");
    EXPECT_EQ (SequenceOverview::badgeText (overview.row (0)), "STEP");
}

TEST_F (WorkspaceTest, OverviewCellColours)
{
    // A stepMask of 0b1011 turns on cells 0, 1 and 3, and cell 1 is also the firing step.
    SequenceOverview::Row step;
    step.isStep = true;
    step.machine = 1;
    step.stepMask = 0b1011;
    step.playing = true;
    step.playheadStep = 1;
    step.firing = true;
    step.firingStep = 1;
    // muted and late are copies of step that differ only in the fields set after the copy.
    auto muted = step;
    muted.muted = true;
    SequenceOverview::Row euclid;
    euclid.machine = 0;
    euclid.playing = true;
    euclid.playheadStep = 6;
    euclid.firing = true;
    euclid.firingStep = 5;
    auto late = step;
    late.playheadStep = 16; // counters of 16 or more mark no cell
    late.firingStep = 16;

    struct Case
    {
        const char* name;
        const SequenceOverview::Row& row;
        int cell;
        juce::Colour colour;
    };
    // An on cell is accent, and an on cell that is firing is light accent. Off cell 4 is raised,
    // while off cell 2 is surface. Muting dims the on and fired cells. On the euclid row, whose
    // isStep is left at its default, the firing and playhead steps mark their cells without any
    // step mask. Counters of 16 mark nothing, so late's cell 1 stays plain accent.
    for (const auto& c : { Case{ "on", step, 0, th::accentColour },
                           Case{ "on and fired", step, 1, th::accentLightColour },
                           Case{ "off, every fourth", step, 4, th::raisedColour },
                           Case{ "off", step, 2, th::surfaceColour },
                           Case{ "muted on", muted, 0, th::textDimColour },
                           Case{ "muted fired", muted, 1, th::textDimColour },
                           Case{ "muted off", muted, 2, th::surfaceColour },
                           Case{ "euclid fired", euclid, 5, th::accentLightColour },
                           Case{ "euclid playhead", euclid, 6, th::textDimColour },
                           Case{ "euclid", euclid, 7, th::surfaceColour },
                           Case{ "counter past the page", late, 1, th::accentColour } })
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (SequenceOverview::cellColour (c.row, c.cell), c.colour);
    }
    // The muted row's badge reads "off" instead of its machine's text.
    EXPECT_EQ (SequenceOverview::badgeText (muted), "off");
}

TEST_F (WorkspaceTest, SequencePanelFrameHeight)
{
    struct Case
    {
        int height, frame;
    };
    // The frame height does not scale in proportion to the workspace: 200 gives 140 and 1000 gives
    // 313. The panel is always 20 px shorter than the frame, and the frame always ends 12 px above
    // the bottom.
    for (const auto& c :
         { Case{ 400, 233 }, Case{ 600, 270 }, Case{ 1000, 313 }, Case{ 200, 140 } })
    {
        SCOPED_TRACE (c.height);
        sequence().setSize (800, c.height);
        EXPECT_EQ (sequence().panelFrame().getHeight(), c.frame);
        EXPECT_EQ (sequence().panel().getHeight(), c.frame - 20);
        EXPECT_EQ (sequence().panelFrame().getBottom(), c.height - 12);
    }
}

TEST_F (WorkspaceTest, SessionLayoutAlignsMutesWithColumns)
{
    session().setSize (1000, 600);
    auto& matrix = session().matrix();
    // The matrix is inset 16 px at each side (1000 - 32 = 968) and starts 48 px down. Its height
    // of 508 leaves 44 px below it, and the mute buttons end 12 px above the bottom.
    EXPECT_EQ (matrix.getBounds(), juce::Rectangle<int> (16, 48, 968, 600 - 48 - 12 - 26 - 6));
    for (int t : { 0, 7, 15 })
    {
        // cellBounds is in the matrix's own coordinates. Shifting it by the matrix's x puts it in
        // the session's coordinates, where the mute button bounds are.
        const auto cell = matrix.cellBounds (t, 0).translated (matrix.getX(), 0);
        const auto mute = session().muteButton (t).getBounds();
        EXPECT_EQ (mute.getX(), cell.getX()) << t;
        EXPECT_EQ (mute.getWidth(), cell.getWidth()) << t;
        EXPECT_EQ (mute.getBottom(), 600 - 12) << t;
    }
}

TEST_F (WorkspaceTest, MatrixShowsNamesAndVariationState)
{
    giveVoice (4, "Keys");
    session().tapCell (4, 2);
    settle();
    auto& matrix = session().matrix();
    EXPECT_EQ (matrix.name (4), "Keys");
    EXPECT_EQ (matrix.name (5), "");
    EXPECT_EQ (matrix.column (4).selected, 2);
    EXPECT_EQ (matrix.column (4).active, 2);
    // A rectangle's bottom-right corner lies just outside it, so cellAt finds no cell there and
    // returns -1, -1. The top-left corner is inside cell 4, 2.
    EXPECT_EQ (matrix.cellAt (matrix.cellBounds (4, 2).getBottomRight()), std::make_pair (-1, -1));
    EXPECT_EQ (matrix.cellAt (matrix.cellBounds (4, 2).getTopLeft()), std::make_pair (4, 2));
}
// Voices named with ESC, BEL, a line break, U+202E, bytes that are not UTF-8 and 300
// characters: the overview's rows and the matrix's column heads show them made safe and cut to
// their room (they were drawn raw: boxes, a gap for the line break, and JUCE's ellipsis).
TEST_F (WorkspaceTest, OddVoiceNamesAreShownEscapedAndCutOnBothWorkspaces)
{
    // oddnames::all supplies the names and their labels, and each name goes to the track with the
    // same index.
    const auto odd = oddnames::all();
    for (int t = 0; t < (int) odd.size(); ++t)
        giveVoice (t, odd[(size_t) t].name);
    settle();
    auto& overview = sequence().overview();
    auto& matrix = session().matrix();
    for (int t = 0; t < (int) odd.size(); ++t)
    {
        SCOPED_TRACE (odd[(size_t) t].what);
        const auto& name = odd[(size_t) t].name;
        // The row data keeps the raw name, and only shownName escapes and cuts it. Each check uses
        // the font its workspace draws with and the width it has: the row's name area from
        // seqlayout for the overview, and the column width for the matrix.
        EXPECT_EQ (overview.row (t).name, name) << "kept as the set holds it";
        const auto rowFont = th::medium (12.5f);
        const auto rowRoom =
            seqlayout::overviewRow (overview.getWidth(), overview.getHeight(), t).name.getWidth();
        oddnames::expectShownSafely (overview.shownName (t), name, {}, &rowFont, (float) rowRoom);
        const auto headFont = th::plain (9.0f);
        oddnames::expectShownSafely (matrix.shownName (t), name, {}, &headFont,
                                     (float) matrix.columnWidth());
    }
    EXPECT_EQ (overview.shownName (15), "empty");
}
} // namespace kavra::studio
