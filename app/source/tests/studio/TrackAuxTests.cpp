// The track aid over the real engine: badges, follow, the transport strip and the Space key.

#include "StudioViewFixture.h"

#include "studio/SeqTrackAux.h"

#include <gtest/gtest.h>

#include <vector>

namespace kavra::studio
{
using testing::mouseAt;

// Adds a SeqTrackAux over the fixture's bridge and rack. Its tempo callback only records each bpm
// in tempos, and tempos is declared first, so it is constructed before aux can call it.
class TrackAuxTest : public testing::StudioViewFixture
{
protected:
    // Applies what was posted and lets the aid read the result, as its timer would.
    const quor::EngineSnapshot& settle()
    {
        runBlocks (2);
        // poll reads the newest snapshot and lastSnapshot returns what it read, so callers see
        // nothing newer until the next poll.
        aux.poll();
        return aux.lastSnapshot();
    }

    std::vector<double> tempos;
    SeqTrackAux aux{ bridge, rack, [this] (double bpm) { tempos.push_back (bpm); } };
};

TEST_F (TrackAuxTest, BadgeByMachineAndSteps)
{
    // Track 1 Euclid, 2 Step without steps, 3 Step with a step, 4 Generator, 5 Arpeggiator.
    for (auto [track, machine] : { std::pair{ 1, 1 }, { 4, 3 }, { 5, 4 } })
    {
        // The machine event is posted after the selecting block has run, so it takes effect in the
        // next block, which the following selectEngineTrack or settle runs.
        selectEngineTrack (track);
        post (quor::event::SequencerMachine, track, machine);
    }
    // Track 2 is never touched, so it keeps its default machine and no steps and shows no badge.
    // Track 3 keeps the same default machine but gets one step, which makes it show STEP.
    selectEngineTrack (3);
    turnStepsOn ({ 0 });
    settle();

    struct Case
    {
        int track;
        const char* text;
    };
    // -1 and 16 lie outside the sixteen tracks; both come back with empty text and both flags off.
    for (const auto& c : { Case{ 1, "EUC" }, Case{ 2, "" }, Case{ 3, "STEP" }, Case{ 4, "GEN" },
                           Case{ 5, "ARP" }, Case{ -1, "" }, Case{ 16, "" } })
    {
        SCOPED_TRACE (c.track);
        const auto badge = aux.trackBadge (c.track);
        EXPECT_EQ (badge.text, c.text);
        EXPECT_FALSE (badge.transportPlaying);
        EXPECT_FALSE (badge.active);
    }

    aux.toggleTransport();
    settle();
    EXPECT_TRUE (aux.trackBadge (3).transportPlaying);
    EXPECT_TRUE (aux.trackBadge (3).active) << "step 1 fired in the first blocks";
    EXPECT_FALSE (aux.trackBadge (2).active);
    EXPECT_FALSE (aux.trackBadge (16).transportPlaying) << "outside 0..15 both flags stay off";
}

TEST_F (TrackAuxTest, FollowTurnsTheEditedPageWithPlayback)
{
    for (int page = 0; page < 4; ++page)
    {
        if (page > 0)
            post (quor::event::AddPage, 0, 0);
        post (quor::event::SelectPage, page, 0);
        // Each page p gets step p turned on, posted after its SelectPage so the step lands on that
        // page.
        turnStepsOn ({ page });
    }
    post (quor::event::SelectPage, 0, 0);
    aux.panel().onToggleFollow();
    ASSERT_TRUE (aux.uiState().follow);
    aux.toggleTransport();

    // Four 16-step pages at 120 bpm take 8 s: poll after every block for 8.5 s.
    std::vector<int> edited;
    // 8500 * 48 / 512 truncates to 796 blocks, about 8.49 s at 48 kHz. A page is recorded only
    // when it differs from the last one, so the list shows the order of page turns and the wrap
    // back to 0.
    for (int block = 0; block < 8500 * 48 / kBlock; ++block)
    {
        runBlock();
        aux.poll();
        const int page = aux.lastSnapshot().panel.activePage;
        if (edited.empty() || edited.back() != page)
            edited.push_back (page);
    }
    EXPECT_EQ (edited, (std::vector<int>{ 0, 1, 2, 3, 0 }));

    // Without follow the edited page stays where it is.
    aux.panel().onToggleFollow();
    std::vector<int> still;
    // 375 blocks, about 4 s. The count of the first value equals the size only when every polled
    // page matched it.
    for (int block = 0; block < 4000 * 48 / kBlock; ++block)
    {
        runBlock();
        aux.poll();
        still.push_back (aux.lastSnapshot().panel.activePage);
    }
    EXPECT_EQ (std::count (still.begin(), still.end(), still.front()), (long) still.size());
}

TEST_F (TrackAuxTest, SelectedTrackChangeResetsTheStepAndSelectsTheEngineTrack)
{
    aux.panel().onSelectStep (9);
    aux.panel().onToggleFollow();
    // The change acts before any block runs: the selected step is already reset, follow stays on
    // and two events wait on the bridge.
    aux.selectedTrackChanged (6);
    EXPECT_EQ (aux.uiState().selectedStep, 0);
    EXPECT_TRUE (aux.uiState().follow);
    EXPECT_EQ (aux.rackTrack(), 6);
    EXPECT_EQ (bridge.waitingEvents(), 2);
    EXPECT_EQ (settle().selectedTrack, 6);
    EXPECT_TRUE (aux.panel().isEngineTrack());
    EXPECT_EQ (aux.sequenceWorkspace().track(), 6);

    aux.targetTrack (2);
    EXPECT_EQ (settle().selectedTrack, 2);
    EXPECT_EQ (aux.panel().track(), 2);
}

TEST_F (TrackAuxTest, SpaceTogglesTheTransport)
{
    EXPECT_EQ (aux.contextLabel(), "SEQ");
    EXPECT_EQ (aux.selectedTrackPanel(), &aux.panel());
    aux.toggleTransport();
    EXPECT_TRUE (settle().playing);
    EXPECT_EQ (aux.transportStrip().playButton().getButtonText(), "STOP");
    aux.toggleTransport();
    EXPECT_FALSE (settle().playing);
    EXPECT_EQ (aux.transportStrip().playButton().getButtonText(), "PLAY");
}

// Each case starts from 120 with tempos empty, so the callback must fire exactly once per drag. A
// drag of dy pixels moves the tempo by -dy/4, truncated: -40 gives 130, 4 gives 119 and -7 gives
// 121. A drag of 3 either way changes nothing, and far drags clamp to 30 and 300.
TEST_F (TrackAuxTest, TempoDragOneBpmPerFourPixelsClamped)
{
    auto& strip = aux.transportStrip();
    strip.setBounds (0, 0, 300, 28);
    auto& label = strip.tempoLabel();
    auto& drag = strip.tempoDragListener();
    struct Case
    {
        int dy; // pixels, down positive
        int bpm;
    };
    for (const auto& c : { Case{ -40, 130 }, Case{ 3, 120 }, Case{ -3, 120 }, Case{ 4, 119 },
                           Case{ -7, 121 }, Case{ 10000, 30 }, Case{ -10000, 300 } })
    {
        SCOPED_TRACE (c.dy);
        strip.applyTempo (120);
        tempos.clear();
        const juce::Point<int> start{ 10, 10 };
        drag.mouseDown (mouseAt (label, start));
        drag.mouseDrag (mouseAt (label, start, start.translated (0, c.dy)));
        EXPECT_EQ (strip.currentTempo(), c.bpm);
        EXPECT_EQ (label.getText(), juce::String (c.bpm) + " BPM");
        EXPECT_EQ (tempos, std::vector<double>{ (double) c.bpm });
        // The callback only records, yet the engine's tempo changes, so the tempo reaches the
        // bridge by a path other than that callback.
        EXPECT_EQ (settle().tempo, (double) c.bpm) << "the engine runs at the dragged tempo";
    }
    // draggedTempo (29, 0) comes back as 30, so the lower bound holds even without movement.
    EXPECT_EQ (TransportStrip::draggedTempo (29, 0), 30);
}

TEST_F (TrackAuxTest, StripWithoutToggleCallbackPostsByItsOwnFlag)
{
    // With no toggle callback, the strip posts to the bridge itself. It picks play or stop from
    // its own playing flag, which update sets.
    TransportStrip strip (bridge, nullptr, nullptr);
    strip.playButton().onClick();
    EXPECT_TRUE (runBlock().playing);
    strip.update (true, 120.0);
    strip.playButton().onClick();
    EXPECT_FALSE (runBlock().playing);
}

TEST_F (TrackAuxTest, StripLayout)
{
    auto& strip = aux.transportStrip();
    struct Case
    {
        int width;
        juce::Rectangle<int> button, label;
    };
    // The button keeps its place and size at both widths. Only the label's x changes, from 75 to
    // 70 at the narrower width.
    for (const auto& c : { Case{ 300, { 1, 1, 64, 26 }, { 75, 1, 84, 26 } },
                           Case{ 150, { 1, 1, 64, 26 }, { 70, 1, 84, 26 } } })
    {
        SCOPED_TRACE (c.width);
        strip.setBounds (0, 0, c.width, 28);
        EXPECT_EQ (strip.playButton().getBounds(), c.button);
        EXPECT_EQ (strip.tempoLabel().getBounds(), c.label);
    }
}
} // namespace kavra::studio
