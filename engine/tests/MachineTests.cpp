// The Euclid, Step and Arp machines at single step boundaries.

#include "EngineTestSupport.h"
#include "quor/SequencerMachines.h"

#include <gtest/gtest.h>

#include <vector>

namespace quor
{
namespace
{
// Only indices below p.steps are read, so hit flags beyond the pattern length are ignored.
std::vector<int> hitsOf (const EuclideanPattern& p)
{
    std::vector<int> hits;
    for (int i = 0; i < p.steps; ++i)
        if (p.hits[static_cast<std::size_t> (i)])
            hits.push_back (i);
    return hits;
}

// Positive rotation moves hits later and negative rotation moves them earlier, wrapping: 16/4/-1
// gives 3, 7, 11, 15. More pulses than steps fills every step, and 0 steps becomes a single hit
// step.
TEST (EuclideanMachine, PatternsForStepsPulsesAndRotation)
{
    struct Case
    {
        int steps, pulses, rotation;
        std::vector<int> hits;
    };
    const Case cases[] = {
        { 16, 4, 0, { 0, 4, 8, 12 } },
        { 16, 4, 1, { 1, 5, 9, 13 } },
        { 16, 4, -1, { 3, 7, 11, 15 } },
        { 8, 70, 0, { 0, 1, 2, 3, 4, 5, 6, 7 } },
        { 8, 3, 0, { 0, 3, 6 } },
        { 16, 0, 0, {} },
        { 0, 1, 0, { 0 } },    // steps clamp to 1
        { 100, 64, 0, {} },    // steps clamp to 64, all hit (filled below)
        { 5, 2, 7, { 0, 2 } }, // rotation 7 mod 5 = 2
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.steps << "/" << c.pulses << "/" << c.rotation);
        const auto pattern = EuclideanMachine::generate (c.steps, c.pulses, c.rotation);
        // The 100-step case is checked by length and hit count rather than by a list of 64 hits.
        if (c.steps == 100)
        {
            EXPECT_EQ (pattern.steps, 64);
            EXPECT_EQ (hitsOf (pattern).size(), 64u);
            continue;
        }
        EXPECT_EQ (hitsOf (pattern), c.hits);
    }
}

// at() puts every boundary at block offset 10 and sample 1000, so only the step index varies. The
// output block is shared across calls in a test, so triggers accumulate.
struct MachineFixture : testing::Test
{
    TrackState track;
    EngineOutputBlock out;

    StepBoundaryInfo at (int step) { return { 10, 1000, static_cast<std::uint8_t> (step) }; }
};

// With the default pulses and rotation 1, 32 boundaries give 8 triggers on steps 1, 5, 9 and 13
// twice. The trigger's step is the index mod 16, so boundary 17 reports step 1. The remaining
// fields hold fixed values because the machine overrides nothing.
TEST_F (MachineFixture, EuclidTriggersCarryTheStepAndNoOverrides)
{
    EuclideanSequencerMachine machine;
    track.params[param::Rot] = 1;
    for (int s = 0; s < 32; ++s)
        ASSERT_TRUE (machine.processStep (2, track, at (s), out));
    ASSERT_EQ (out.triggers.count, 8);
    EXPECT_EQ (out.triggers[0].step, 1);
    EXPECT_EQ (out.triggers[4].step, 1); // second loop, step mod 16
    EXPECT_EQ (out.triggers[0].track, 2);
    EXPECT_EQ (out.triggers[0].offset, 10u);
    EXPECT_EQ (out.triggers[0].reserved1, 100);
    EXPECT_EQ (out.triggers[0].hasPitch, 0);
    EXPECT_EQ (out.triggers[0].pitch, 60);
    EXPECT_EQ (out.triggers[0].seed, 0u);
}

// Step indices run across pages: the active page 1 is read from livePage, so slot 6 fires at step
// 16 + 6 = 22 with its own pitch and repeats, while pages[1][5] is ignored. Page 2, slot 15 fires
// at 47.
TEST_F (MachineFixture, StepMachineReadsTheLivePageOnlyForTheActivePage)
{
    StepSequencerMachine machine;
    auto& v = track.active();
    v.pageCount = 3;
    v.activePage = 1;
    v.pages[0][2].on = 1;
    v.pages[1][5].on = 1; // stored copy of the active page: not read
    track.livePage[6] = { 1, 1, 72, 0, 100, 0, 50, 0, 100, 1, 4 };
    v.pages[2][15].on = 1;
    for (int s = 0; s < 48; ++s)
        ASSERT_TRUE (machine.processStep (0, track, at (s), out));
    ASSERT_EQ (out.triggers.count, 3);
    EXPECT_EQ (out.triggers[0].step, 2);
    EXPECT_EQ (out.triggers[1].step, 22);
    EXPECT_EQ (out.triggers[1].hasPitch, 1);
    EXPECT_EQ (out.triggers[1].pitch, 72);
    EXPECT_EQ (out.triggers[1].repeats, 4);
    EXPECT_EQ (out.triggers[2].step, 47);
}

std::vector<int> arpNotes (TrackState& track, ArpHeldNoteBuffer held, int steps)
{
    // A fresh machine and sample positions s × 997 make each call start from the same state, so
    // two calls with equal input must match.
    ArpSequencerMachine machine;
    EngineOutputBlock out;
    std::vector<int> notes;
    for (int s = 0; s < steps; ++s)
    {
        out.clear();
        machine.processStep (
            0, track, held,
            { 0, static_cast<std::uint64_t> (s) * 997, static_cast<std::uint8_t> (s) }, out);
        if (out.triggers.count == 1)
            notes.push_back (out.triggers[0].pitch);
    }
    return notes;
}

// Notes are kept in the order given, so "as played" modes see 64, 60, 67, and the velocity is
// fixed at 88.
ArpHeldNoteBuffer held (std::initializer_list<int> notes)
{
    ArpHeldNoteBuffer b;
    for (int n : notes)
        b.notes[b.count++] = static_cast<std::uint8_t> (n);
    b.velocity = 88;
    return b;
}

TEST_F (MachineFixture, ArpModesPlayTheHeldNotes)
{
    struct Case
    {
        const char* name;
        int mode, octaves;
        std::vector<int> expected;
    };
    // Up sorts the held notes and adds 12 per extra octave. Up-down turns at each end without
    // playing 60 or 67 twice. Any mode above 4 acts as 4, and a negative mode acts as up.
    const Case cases[] = {
        { "up, 2 octaves", 0, 2, { 60, 64, 67, 72, 76, 79, 60, 64 } },
        { "up-down", 2, 1, { 60, 64, 67, 64, 60, 64, 67, 64 } },
        { "down", 1, 1, { 67, 64, 60, 67, 64, 60, 67, 64 } },
        { "as played", 4, 1, { 64, 60, 67, 64, 60, 67, 64, 60 } },
        { "mode above 4 plays as played", 9, 1, { 64, 60, 67, 64, 60, 67, 64, 60 } },
        { "negative mode plays up", -3, 1, { 60, 64, 67, 60, 64, 67, 60, 64 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        track.params[param::Rot] = c.mode;
        track.params[param::Oct] = c.octaves;
        EXPECT_EQ (arpNotes (track, held ({ 64, 60, 67 }), 8), c.expected);
    }
}

TEST_F (MachineFixture, ArpRandomModeStaysOnHeldNotesAndRepeats)
{
    track.params[param::Rot] = 3;
    const auto a = arpNotes (track, held ({ 64, 60, 67 }), 64);
    EXPECT_EQ (a, arpNotes (track, held ({ 64, 60, 67 }), 64));
    for (int n : a)
        EXPECT_TRUE (n == 60 || n == 64 || n == 67);
    // Not all 64 notes may be 60, so the random mode must pick more than one note.
    EXPECT_NE (std::count (a.begin(), a.end(), 60), 64);
}

TEST_F (MachineFixture, ArpClampsAt127AndCarriesTheVelocity)
{
    track.params[param::Oct] = 4;
    const auto notes = arpNotes (track, held ({ 120 }), 4);
    // With 4 octaves, 120 + 12 and every higher octave clamp to 127.
    EXPECT_EQ (notes, (std::vector<int>{ 120, 127, 127, 127 }));

    ArpSequencerMachine machine;
    ASSERT_TRUE (machine.processStep (0, track, held ({ 60 }), at (0), out));
    EXPECT_EQ (out.triggers[0].hasVelocity, 1);
    EXPECT_EQ (out.triggers[0].velocity, 88);
    EXPECT_EQ (out.triggers[0].hasGate, 0);
    // An empty buffer still counts as success and adds no trigger, so the shared block keeps its
    // one trigger.
    EXPECT_TRUE (machine.processStep (0, track, ArpHeldNoteBuffer{}, at (1), out));
    EXPECT_EQ (out.triggers.count, 1);
}

TEST_F (MachineFixture, EveryMachineRefusesAFullTriggerList)
{
    // The list is filled to capacity, and pulses and step 0 are switched on so that the Euclid and
    // Step machines would have a trigger to add. Each machine must return false and leave the
    // count unchanged.
    for (int i = 0; i < kMaxTriggersPerBlock; ++i)
        out.triggers.push ({});
    track.params[param::Pulses] = 16;
    track.livePage[0].on = 1;
    EuclideanSequencerMachine euclid;
    StepSequencerMachine step;
    ArpSequencerMachine arp;
    GeneratorProcessor generator;
    GeneratorRuntimeState rt;
    EXPECT_FALSE (euclid.processStep (0, track, at (0), out));
    EXPECT_FALSE (step.processStep (0, track, at (0), out));
    EXPECT_FALSE (arp.processStep (0, track, held ({ 60 }), at (0), out));
    EXPECT_FALSE (generator.processStep (0, track, rt, at (0), out));
    EXPECT_EQ (out.triggers.count, kMaxTriggersPerBlock);
}
} // namespace
} // namespace quor
