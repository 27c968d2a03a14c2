// The three generator algorithms run step by step through their runtime state.

#include "quor/Generators.h"
#include "quor/Pitch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace quor
{
namespace
{
// The runtime state lives in the fixture, so register cells, loop counts and walk positions carry
// from one run call to the next within a test unless rt.clear() is called.
struct GeneratorFixture : testing::Test
{
    TrackState track;
    GeneratorRuntimeState rt;
    GeneratorProcessor processor;

    GeneratorParamRow& row (GeneratorId id)
    {
        // Rows are indexed by generator id minus one, which puts Euclid, Turing and Walk at rows
        // 0, 1 and 2.
        return track.generatorParams[static_cast<std::size_t> (static_cast<int> (id) - 1)];
    }

    // Runs `steps` boundaries with the counter wrapping at the generator's loop length; -1 for a
    // rest, else the pitch.
    std::vector<int> run (int steps)
    {
        std::vector<int> result;
        int counter = 0;
        for (int i = 0; i < steps; ++i)
        {
            // Each boundary gets a fresh output block, so a trigger count of 1 means this step
            // played and 0 means a rest.
            EngineOutputBlock out;
            // Boundaries are 6000 samples apart at offset 0, and track index 1 is passed to the
            // processor.
            const StepBoundaryInfo info{ 0, static_cast<std::uint64_t> (i) * 6000,
                                         static_cast<std::uint8_t> (counter) };
            EXPECT_TRUE (processor.processStep (1, track, rt, info, out));
            result.push_back (out.triggers.count == 1 ? out.triggers[0].pitch : -1);
            // The loop length is read again at every boundary, so a row change made between run
            // calls takes effect at once. With a Turing length of 8 the counter goes 0 to 7 and
            // then back to 0.
            counter = (counter + 1) % generatorLoopLength (track);
        }
        return result;
    }
};

// Walk always loops over 16 steps. Turing takes its length from the row, but 40 gives 16. Euclid
// takes its step count from the row, and 0 gives 1.
TEST_F (GeneratorFixture, LoopLengthsFollowTheGenerator)
{
    track.generator = GeneratorId::Walk;
    EXPECT_EQ (generatorLoopLength (track), 16);
    track.generator = GeneratorId::Turing;
    row (GeneratorId::Turing)[genpos::TuringLength] = 5;
    EXPECT_EQ (generatorLoopLength (track), 5);
    row (GeneratorId::Turing)[genpos::TuringLength] = 40;
    EXPECT_EQ (generatorLoopLength (track), 16);
    track.generator = GeneratorId::Euclid;
    row (GeneratorId::Euclid)[genpos::EuclidSteps] = 12;
    EXPECT_EQ (generatorLoopLength (track), 12);
    row (GeneratorId::Euclid)[genpos::EuclidSteps] = 0;
    EXPECT_EQ (generatorLoopLength (track), 1);
}

// All eight boundaries write into one block, so the triggers add up. With 8 steps, 3 pulses and
// rotation 1 the hits are 1, 4 and 7, which is the Euclidean machine's { 0, 3, 6 } shifted by one.
// Each trigger carries the row's seed and no pitch.
TEST_F (GeneratorFixture, EuclidUsesItsOwnParametersAndSeed)
{
    row (GeneratorId::Euclid) = { 8, 3, 1, 0, 0, 0, 0, 4321 };
    track.params[param::Pulses] = 0; // the track's own PULSES play no part
    EngineOutputBlock out;
    for (int s = 0; s < 8; ++s)
        processor.processStep (0, track, rt, { 0, 0, static_cast<std::uint8_t> (s) }, out);
    ASSERT_EQ (out.triggers.count, 3);
    EXPECT_EQ (out.triggers[0].step, 1);
    EXPECT_EQ (out.triggers[1].step, 4);
    EXPECT_EQ (out.triggers[2].step, 7);
    EXPECT_EQ (out.triggers[0].seed, 4321u);
    EXPECT_EQ (out.triggers[0].hasPitch, 0);
}

// Mutation is 0, so every loop of 8 plays the same notes. After 32 boundaries loopCount is 3,
// because the counter returns to 0 at boundaries 8, 16 and 24, and the wrap after boundary 31 is
// never processed.
TEST_F (GeneratorFixture, TuringRepeatsEveryLengthAndCountsLoops)
{
    track.generator = GeneratorId::Turing;
    row (GeneratorId::Turing) = { 8, 60, 0, 0, 0, 7, 0, 99 };
    const auto notes = run (32);
    EXPECT_TRUE (std::equal (notes.begin(), notes.begin() + 8, notes.begin() + 8));
    EXPECT_TRUE (std::equal (notes.begin(), notes.begin() + 8, notes.begin() + 24));
    EXPECT_EQ (rt.loopCount, 3);
    EXPECT_TRUE (std::any_of (notes.begin(), notes.end(), [] (int n) { return n >= 0; }));
}

TEST_F (GeneratorFixture, TuringDensityBoundsAndRegisterPitches)
{
    track.generator = GeneratorId::Turing;
    row (GeneratorId::Turing) = { 16, 0, 0, 0, 0, 7, 0, 5 };
    // Density 0 makes every step a rest.
    for (int n : run (16))
        EXPECT_EQ (n, -1);

    // Clearing the runtime makes the second pass start from a freshly built register.
    rt.clear();
    row (GeneratorId::Turing)[genpos::TuringDensity] = 100;
    const auto cells = buildTuringRegister (5);
    const auto notes = run (16);
    // At density 100 every step plays its register cell scaled by row value 7 over 255, then
    // mapped through the scale: cell 128 gives degree 128 × 7 / 255 = 3.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ (notes[static_cast<std::size_t> (i)],
                   scaleDegreeToNote (cells[static_cast<std::size_t> (i)] * 7 / 255, track.params));
}

// A locked register with full mutation stays as built after 64 boundaries. Unlocking lets mutation
// change it within 16 boundaries. A new seed with mutation 0 rebuilds it from that seed on the
// very next boundary and records the seed.
TEST_F (GeneratorFixture, TuringMutatesUnlessLockedAndRebuildsOnANewSeed)
{
    track.generator = GeneratorId::Turing;
    row (GeneratorId::Turing) = { 8, 100, 100, 1, 0, 24, 0, 7 }; // locked, full mutation
    run (64);
    EXPECT_EQ (rt.cells, buildTuringRegister (7));

    row (GeneratorId::Turing)[genpos::TuringLock] = 0;
    run (16);
    EXPECT_NE (rt.cells, buildTuringRegister (7));

    row (GeneratorId::Turing)[genpos::TuringSeed] = 8;
    row (GeneratorId::Turing)[genpos::TuringMutate] = 0;
    run (1);
    EXPECT_EQ (rt.cells, buildTuringRegister (8));
    EXPECT_EQ (rt.registerSeed, 8u);
}

// On the chromatic scale, a start of 0 and a range of 7 must keep notes between 48 and 55 for 200
// steps in each of the four modes.
TEST_F (GeneratorFixture, WalkStaysInsideItsBoundsInEveryMode)
{
    track.generator = GeneratorId::Walk;
    track.params[param::Scale] = 0; // chromatic: degree d plays 48 + d
    for (int mode = 0; mode < 4; ++mode)
    {
        SCOPED_TRACE (mode);
        rt.clear();
        row (GeneratorId::Walk) = { 0, 7, 12, 0, mode, 0, 0, 3 };
        for (int n : run (200))
        {
            EXPECT_GE (n, 48);
            EXPECT_LE (n, 55);
        }
    }
}

TEST_F (GeneratorFixture, WalkWithZeroRangePlaysItsStart)
{
    track.generator = GeneratorId::Walk;
    track.params[param::Scale] = 0;
    // Range 0 pins the walk to its start: degree 5 plays 48 + 5 = 53 on every step.
    row (GeneratorId::Walk) = { 5, 0, 3, 0, 0, 25, 0, 11 };
    for (int n : run (32))
        EXPECT_EQ (n, 53);
}

TEST_F (GeneratorFixture, WalkWrapReentersAtTheBottom)
{
    track.generator = GeneratorId::Walk;
    track.params[param::Scale] = 0;
    row (GeneratorId::Walk) = { 0, 7, 1, 50, 3, 0, 0, 1 }; // bias 50: always up by one
    const auto notes = run (10);
    // The walk moves before its first note, so it plays 49 rather than 48. After 55 it wraps to 48
    // instead of turning back.
    EXPECT_EQ (notes, (std::vector<int>{ 49, 50, 51, 52, 53, 54, 55, 48, 49, 50 }));
}

// In mode 1 the walk restarts at the start of each 16-step loop, so boundaries 16 to 31 and 32 to
// 47 repeat the first loop exactly.
TEST_F (GeneratorFixture, WalkLoopModeRestartsEachLoop)
{
    track.generator = GeneratorId::Walk;
    row (GeneratorId::Walk) = { 4, 6, 3, 0, 1, 10, 0, 21 };
    const auto notes = run (48);
    EXPECT_TRUE (std::equal (notes.begin(), notes.begin() + 16, notes.begin() + 16));
    EXPECT_TRUE (std::equal (notes.begin(), notes.begin() + 16, notes.begin() + 32));
}

TEST (GeneratorTables, RowsMatchTheirPresentations)
{
    // Every algorithm needs a presentation of 8 entries in position order with the same labels.
    // Position 6 stands for the track's PROB, and position 7 is the seed.
    for (const auto& algorithm : kGeneratorAlgorithms)
    {
        const auto* presentation = findGeneratorPresentation (algorithm.id);
        ASSERT_NE (presentation, nullptr);
        EXPECT_EQ (presentation->entryCount, 8);
        for (int i = 0; i < 8; ++i)
        {
            const auto& entry = presentation->entries[static_cast<std::size_t> (i)];
            EXPECT_EQ (entry.position, i);
            EXPECT_EQ (entry.label, algorithm.params[static_cast<std::size_t> (i)].label);
        }
        EXPECT_EQ (algorithm.params[6].usesTrackParam, 1);
        EXPECT_EQ (algorithm.params[6].trackParam, param::Prob);
        EXPECT_EQ (algorithm.params[7].type(), GeneratorParamType::Seed);
    }
    // Entry 2 is the Walk row, whose position 4 is the mode with its four options (0 to 3). Entry
    // 1 is the Turing row, with the lock at position 3 and "DENS" at position 1. An id of 4 has no
    // algorithm.
    EXPECT_EQ (kGeneratorAlgorithms[2].params[4].type(), GeneratorParamType::OptionList);
    EXPECT_EQ (kGeneratorAlgorithms[2].params[4].optionCount, 4);
    EXPECT_EQ (kGeneratorAlgorithms[1].params[3].type(), GeneratorParamType::OnOff);
    EXPECT_EQ (kGeneratorPresentations[1].entries[1].shortLabel, "DENS");
    EXPECT_EQ (findGeneratorAlgorithm (GeneratorId (4)), nullptr);
}
} // namespace
} // namespace quor
