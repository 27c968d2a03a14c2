// Block processing: transport, step clocks, pending variations and the firing record.

#include "EngineTestSupport.h"
#include "quor/Variations.h"

#include <gtest/gtest.h>

#include <array>

namespace quor::test
{
namespace
{
// At 48000 Hz and 120 BPM, division 4 gives 6000 samples and division 6 gives 1500. Division -3
// matches 0 (96000) and 9 matches 6, so the division is clamped. At 44100 Hz, 5512.5 rounds to
// 5513. A tempo or rate of zero, and 399 BPM at 100 Hz with division 6 (about 0.94 samples), all
// give 1, so the result never drops below one sample.
TEST (Transport, DivisionSamples)
{
    struct Case
    {
        int division;
        double tempo, rate;
        std::uint64_t samples;
    };
    const Case cases[] = {
        { 4, 120, 48000, 6000 }, { 0, 120, 48000, 96000 },  { 6, 120, 48000, 1500 },
        { 9, 120, 48000, 1500 }, { -3, 120, 48000, 96000 }, { 4, 120, 44100, 5513 },
        { 4, 0, 48000, 1 },      { 4, 120, 0, 1 },          { 6, 399, 100, 1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.division << " " << c.tempo << " " << c.rate);
        EXPECT_EQ (divisionSamples (c.division, c.tempo, c.rate), c.samples);
    }
}

TEST (Transport, TempoOutsideItsRangeIsIgnored)
{
    auto engine = makeEngine();
    // Each of these tempos leaves the clock at its default of 120.
    for (int tempo : { 400, 0, 1, -5 })
    {
        engine->state.tempo = tempo;
        engine->process ({ 48000, 64, 0 }, nullptr, 64);
        EXPECT_EQ (engine->clock.tempo, 120.0);
    }
    // 399 is accepted and reaches both the clock and the surface, so both 1 and 400 lie outside
    // the accepted range.
    engine->state.tempo = 399;
    engine->process ({ 48000, 64, 0 }, nullptr, 64);
    EXPECT_EQ (engine->clock.tempo, 399.0);
    EXPECT_EQ (engine->surface.tempo, 399.0);
}

struct ProcessFixture : testing::Test
{
    std::unique_ptr<Engine> engine = makeEngine();
    const AudioProcessContext ctx{ 48000.0, 0, 0 };

    void block (unsigned n) { engine->process (ctx, nullptr, n); }

    // Collects the absolute sample position (block start plus offset) and the step of each note-on
    // for one track. The start must be read before process runs, because process advances
    // samplePosition.
    std::vector<std::pair<std::uint64_t, int>> notesOf (int track, unsigned blocks, unsigned n)
    {
        std::vector<std::pair<std::uint64_t, int>> notes;
        for (unsigned b = 0; b < blocks; ++b)
        {
            const auto start = engine->clock.samplePosition;
            block (n);
            for (const auto& on : engine->output.noteOns)
                if (on.track == track)
                    notes.emplace_back (start + on.offset, on.step);
        }
        return notes;
    }

    // Mutes every other track, so notes from other tracks do not mix into the results.
    void onlyTrack (int track)
    {
        for (int t = 0; t < kTrackCount; ++t)
            engine->state.tracks[static_cast<std::size_t> (t)].muted = t == track ? 0 : 1;
    }
};

TEST_F (ProcessFixture, FirstBlockAfterPlayTriggersStepZeroAtOffsetZero)
{
    block (1000); // stopped: nothing, clock stands still
    EXPECT_EQ (engine->output.noteOns.count, 0);
    EXPECT_EQ (engine->clock.samplePosition, 0u);

    engine->applyControlEvent ({ event::Play, 0, 0 });
    block (256);
    // A stopped block fires nothing, but the first block after Play fires 16 note-ons, the first
    // at offset 0. The beat position is 256 × 120 / 60 / 48000, about 0.0107 beats.
    ASSERT_EQ (engine->output.noteOns.count, 16);
    EXPECT_EQ (engine->output.noteOns[0].offset, 0u);
    EXPECT_EQ (engine->output.noteOns[0].step, 0);
    EXPECT_EQ (engine->clock.samplePosition, 256u);
    EXPECT_DOUBLE_EQ (engine->surface.beatPosition, 256.0 * 120 / 60 / 48000);
}

TEST_F (ProcessFixture, ChangingDivisionMovesTheNextBoundaryOneNewStepAfterTheBlockStart)
{
    onlyTrack (0);
    auto& track = engine->state.tracks[0];
    track.generatorParams[0][genpos::EuclidPulses] = 16; // every step fires
    engine->play();
    auto notes = notesOf (0, 10, 1000); // 0..9999: steps at 0 and 6000
    ASSERT_EQ (notes.size(), 2u);
    // The new step length applies from the block start at 10000, so steps fall at 13000, 16000 and
    // 19000; 22000 lies past the end at 20000.
    track.params[param::Div] = 5; // 3000 samples per step, from block start 10000
    notes = notesOf (0, 10, 1000);
    ASSERT_EQ (notes.size(), 3u);
    EXPECT_EQ (notes[0].first, 13000u);
    EXPECT_EQ (notes[1].first, 16000u);
    EXPECT_EQ (notes[2].first, 19000u);
}

TEST_F (ProcessFixture, PendingVariationOnATwoPageStepTrackSwitchesAtEveryPageStart)
{
    onlyTrack (0);
    auto& track = engine->state.tracks[0];
    setMachine (*engine, 0, SequencerMachineKind::Step);
    track.active().pageCount = 2;
    setStep (track, 0, {});
    // Variation B: the same two pages with an extra step 20 and a pitch on step 0.
    ASSERT_TRUE (setActiveVariationIndex (track, 1));
    setStep (track, 20, {});
    track.livePage[0].hasPitch = 1;
    track.livePage[0].pitch = 90;
    ASSERT_TRUE (setActiveVariationIndex (track, 0));

    engine->play();
    // Five steps of 6000 samples move the counter to 5. Variation A has only step 0, so nothing
    // sounds until the switch.
    notesOf (0, 1, 6000 * 5); // counter now 5
    track.pendingVariation = 1;
    const auto notes = notesOf (0, 1, 6000 * 32);
    EXPECT_EQ (track.activeVariation, 1);
    // A pendingVariation of 255 means no switch is waiting. Step 20 exists only in B, so the
    // second note proves that B is playing.
    EXPECT_EQ (track.pendingVariation, 255);
    // Switched at counter 16, which restarts at 0: step 0 of B at sample 6000 × 16.
    ASSERT_FALSE (notes.empty());
    EXPECT_EQ (notes[0].first, 6000u * 16);
    EXPECT_EQ (notes[0].second, 0);
    EXPECT_EQ (notes[1].second, 20);
}

TEST_F (ProcessFixture, StoppedEngineClearsListsAndCountsDownFiring)
{
    engine->play();
    block (64);
    // After a block with a note, the track's firing record is set with a countdown of 3.
    EXPECT_EQ (engine->firing[3].firing, 1);
    EXPECT_EQ (engine->firing[3].countdown, 3);
    engine->output.noteOns.push ({});
    engine->surface.playing = 0; // transport stopped without the stop event's reset
    std::array<float, 64> left{}, right{};
    left.fill (1.0f);
    right.fill (1.0f);
    float* outs[] = { left.data(), right.data() };
    // With the transport stopped, process clears the queued note, counts down by one and clears
    // the flag, and writes zeros over the buffers that were filled with 1.
    engine->process (ctx, outs, 64);
    EXPECT_EQ (engine->output.noteOns.count, 0);
    EXPECT_EQ (engine->firing[3].firing, 0);
    EXPECT_EQ (engine->firing[3].countdown, 2);
    EXPECT_EQ (left[10], 0.0f);
    EXPECT_EQ (right[63], 0.0f);
}

TEST_F (ProcessFixture, FiringKeepsTheLatestNoteOfEachTrack)
{
    // Three notes for track 2 arrive in order; the record keeps the last one (step 9) with a fresh
    // countdown of 3.
    engine->output.noteOns.push ({ 2, 4, 60, 100, 300, 1, 0 });
    engine->output.noteOns.push ({ 2, 7, 60, 100, 100, 1, 0 });
    engine->output.noteOns.push ({ 2, 9, 60, 100, 300, 1, 0 });
    engine->output.noteOns.push ({ 20, 1, 60, 100, 300, 1, 0 });
    engine->captureFiringStateFromOutput();
    EXPECT_EQ (engine->firing[2].firing, 1);
    EXPECT_EQ (engine->firing[2].step, 9);
    EXPECT_EQ (engine->firing[2].countdown, 3);
}

TEST_F (ProcessFixture, StopResetsTransportAndPlayRestartsFromZero)
{
    engine->play();
    notesOf (0, 10, 1000);
    engine->applyControlEvent ({ event::Stop, 0, 0 });
    EXPECT_EQ (engine->clock.samplePosition, 0u);
    EXPECT_FALSE (engine->isPlaying());
    EXPECT_EQ (engine->output.noteOns.count, 0);
    engine->applyControlEvent ({ event::Play, 0, 0 });
    // After Stop, a 100-sample block fires exactly one note: step 0 at sample 0.
    const auto notes = notesOf (0, 1, 100);
    ASSERT_EQ (notes.size(), 1u);
    EXPECT_EQ (notes[0], std::make_pair (std::uint64_t{ 0 }, 0));
}

TEST_F (ProcessFixture, HeldNotesFeedTheArpOfTheKeyboardTarget)
{
    onlyTrack (5);
    setMachine (*engine, 5, SequencerMachineKind::Arp);
    engine->state.tracks[5].params[param::Pulses] = 0; // no latch
    engine->applyControlEvent ({ event::LockKeyboard, 5, 0 });
    // Velocity 200 is stored as 127, and note 128 falls outside 0..127 and is dropped. With one
    // held note, 12000 samples fire 2 arp steps.
    engine->applyControlEvent ({ event::NoteOn, 62, 200.0f });
    engine->applyControlEvent ({ event::NoteOn, 128, 90.0f }); // ignored
    EXPECT_EQ (engine->arpHeld[5].count, 1);
    EXPECT_EQ (engine->arpHeld[5].velocity, 127);
    engine->play();
    auto notes = notesOf (5, 1, 12000);
    EXPECT_EQ (notes.size(), 2u);
    // With Pulses 0 (no latch), releasing the note empties the held list, so the arp goes silent.
    engine->applyControlEvent ({ event::NoteOff, 62, 0 });
    EXPECT_EQ (engine->arpHeld[5].count, 0);
    EXPECT_TRUE (notesOf (5, 1, 12000).empty());
}

TEST_F (ProcessFixture, NinthHeldNoteDropsTheOldestAndLatchKeepsNotes)
{
    // Nine notes into eight slots: the oldest (60) is dropped, leaving 61..68 in order, and a
    // velocity of 0 is stored as 1.
    for (int n = 60; n < 69; ++n)
        engine->handleMusicalNoteOn (n, 0);
    const auto& held = engine->arpHeld[0];
    EXPECT_EQ (held.count, 8);
    EXPECT_EQ (held.notes[0], 61);
    EXPECT_EQ (held.notes[7], 68);
    EXPECT_EQ (held.velocity, 1);
    // With Pulses 1 the list latches, so releasing 61 keeps all eight notes.
    engine->state.tracks[0].params[param::Pulses] = 1;
    engine->handleMusicalNoteOff (61);
    EXPECT_EQ (held.count, 8);
}
} // namespace
} // namespace quor::test

namespace quor::test
{
namespace
{
// The steps before the switch keep the old variation's parameters, even in the block in which
// the switch happens.
TEST (VariationLaunch, LaunchWhilePlayingSwitchesAtTheNextLoopStart)
{
    auto engine = makeEngine();
    for (int t = 1; t < kTrackCount; ++t)
        engine->state.tracks[static_cast<std::size_t> (t)].muted = 1;
    setMachine (*engine, 0, SequencerMachineKind::Euclid);
    auto& track = engine->state.tracks[0];
    track.params[param::Steps] = 8;
    track.params[param::Pulses] = 8;
    engine->applyControlEvent ({ event::Play, 0, 0 });
    // With 8 steps and 8 pulses every step fires, so 3 steps of 6000 samples leave the counter at
    // 3.
    engine->process ({ 48000, 0, 0 }, nullptr, 6000 * 3); // counter 3
    engine->applyControlEvent ({ event::SelectVariation, 1, 0 });
    engine->applyControlEvent ({ event::KnobModeSet, 0, 1 });
    // This edit goes to the selected variation B: 100 - 60 = 40.
    engine->applyControlEvent ({ event::EditRoutedParam, param::Vel, -60 }); // B only
    engine->applyControlEvent ({ event::LaunchVariation, 0, 0 });
    EXPECT_EQ (track.pendingVariation, 1);

    std::vector<std::pair<std::uint32_t, int>> heard; // offset, velocity
    // 8 steps run at offsets from the block start: steps 3..7 of A give entries 0..4 at offsets
    // 0..24000, then step 0 of B sounds at 30000.
    engine->process ({ 48000, 0, 0 }, nullptr, 6000 * 8);
    for (const auto& n : engine->output.noteOns)
        heard.emplace_back (n.offset, n.velocity);
    ASSERT_EQ (heard.size(), 8u);
    // Steps 3..7 of A at VEL 100, then the loop restarts in B: step 0 accented, then VEL 40.
    EXPECT_EQ (heard[4], std::make_pair (6000u * 4, 100));
    EXPECT_EQ (heard[5], std::make_pair (6000u * 5, 127));
    EXPECT_EQ (heard[6], std::make_pair (6000u * 6, 40));
    EXPECT_EQ (track.activeVariation, 1);
    EXPECT_EQ (track.pendingVariation, 255);
}
} // namespace
} // namespace quor::test
