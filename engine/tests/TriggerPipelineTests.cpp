// Turning triggers into notes: probability, repeats, gate, swing, spread, velocity and pitch.

#include "quor/Pitch.h"
#include "quor/TriggerPipeline.h"

#include <gtest/gtest.h>

#include <vector>

namespace quor
{
namespace
{
// Sample rate for every pipeline run in this file.
constexpr double kRate = 48000.0;
constexpr double kTempo = 120.0; // 6000 samples per 1/16 step

// The fixture keeps the pending queue across runs, so notes that fall beyond one block come out in
// later blocks.
struct PipelineFixture : testing::Test
{
    EngineState state;
    EngineOutputBlock out;
    PendingNoteQueue pending;

    TrackParams& params (int track = 0)
    {
        return state.tracks[static_cast<std::size_t> (track)].params;
    }

    void trigger (std::uint8_t step, std::uint32_t offset, int track = 0)
    {
        StepTrigger t;
        t.track = static_cast<std::uint8_t> (track);
        t.step = step;
        t.offset = offset;
        out.triggers.push (t);
    }

    // The block covers absolute samples blockStart to blockStart + n - 1. The result is false when
    // the output cannot take every note, as the muted test below shows.
    bool run (std::uint64_t blockStart, unsigned n)
    {
        return processTriggerPipeline (state, out, pending, blockStart, n, kRate, kTempo);
    }
};

TEST_F (PipelineFixture, ProbabilityZeroNeverFiresAndHundredNeverRolls)
{
    params()[param::Prob] = 0;
    for (int s = 0; s < 16; ++s)
        trigger (static_cast<std::uint8_t> (s), 0);
    ASSERT_TRUE (run (0, 512));
    EXPECT_EQ (out.noteOns.count, 0);

    out.clear();
    params()[param::Prob] = 100;
    for (int s = 0; s < 16; ++s)
        trigger (static_cast<std::uint8_t> (s), static_cast<std::uint32_t> (s));
    ASSERT_TRUE (run (0, 512));
    EXPECT_EQ (out.noteOns.count, 16);
}

// The same step and offset at 400 different block starts fires about half the time at PROB 50, so
// the roll depends on position rather than repeating.
TEST_F (PipelineFixture, ProbabilityRollsDependOnPosition)
{
    params()[param::Prob] = 50;
    int fired = 0;
    for (std::uint64_t block = 0; block < 400; ++block)
    {
        out.clear();
        trigger (3, 7);
        run (block * 6000, 6000);
        fired += out.noteOns.count;
    }
    EXPECT_GT (fired, 150);
    EXPECT_LT (fired, 250);
}

// The trigger's own probability of 100 wins over the track's PROB 0.
TEST_F (PipelineFixture, StepProbabilityOverridesTheTrack)
{
    params()[param::Prob] = 0;
    StepTrigger t;
    t.hasProbability = 1;
    t.probability = 100;
    out.triggers.push (t);
    run (0, 64);
    EXPECT_EQ (out.noteOns.count, 1);
}

// REPEAT 4 splits the 6000-sample step into 1500-sample slots, each playing 750 samples. endSample
// is absolute: 96000 + 1500r + 750.
TEST_F (PipelineFixture, RepeatsSplitTheStepAndGateSetsTheLength)
{
    params()[param::Repeat] = 4;
    trigger (1, 0);
    ASSERT_TRUE (run (96000, 6000));
    ASSERT_EQ (out.noteOns.count, 4);
    for (int r = 0; r < 4; ++r)
    {
        EXPECT_EQ (out.noteOns[r].offset, 1500u * static_cast<unsigned> (r));
        EXPECT_EQ (out.noteOns[r].length, 750u);
        EXPECT_EQ (out.noteOffs[r].endSample, 96000u + 1500u * static_cast<unsigned> (r) + 750u);
    }
}

TEST_F (PipelineFixture, NotesAfterTheBlockWaitForTheirOwnBlock)
{
    params()[param::Repeat] = 4;
    state.swing = 50; // odd steps move by 6000 × 50 / 200 = 1500
    trigger (1, 400);
    ASSERT_TRUE (run (0, 2048));
    // Repeats at 1900, 3400, 4900 and 6400: only the first lies inside 0..2047.
    ASSERT_EQ (out.noteOns.count, 1);
    EXPECT_EQ (out.noteOns[0].offset, 1900u);
    // The three repeats past sample 2047 wait in the pending queue.
    EXPECT_EQ (pending.size(), 3);

    std::vector<std::uint64_t> heard, ends;
    // Three more 2048-sample blocks reach 8192, and each pending repeat comes out in the block
    // holding its absolute time.
    for (std::uint64_t start = 2048; start < 8192; start += 2048)
    {
        out.clear();
        ASSERT_TRUE (run (start, 2048));
        for (const auto& n : out.noteOns)
        {
            heard.push_back (start + n.offset);
            EXPECT_EQ (n.step, 1);
            EXPECT_EQ (n.length, 750u);
        }
        for (const auto& off : out.noteOffs)
            ends.push_back (off.endSample);
    }
    EXPECT_EQ (heard, (std::vector<std::uint64_t>{ 3400, 4900, 6400 }));
    // Each end is its onset plus 750: 3400 + 750 = 4150.
    EXPECT_EQ (ends, (std::vector<std::uint64_t>{ 4150, 5650, 7150 }));
    EXPECT_EQ (pending.size(), 0);
}

// With RNDTIME 100, a note pushed before the block start plays at offset 0. A note pushed later
// may wait in the queue, so each block yields exactly one note, emitted or pending.
TEST_F (PipelineFixture, SpreadBeforeTheBlockStartPlaysAtTheBlockStart)
{
    params()[param::RndTime] = 100; // up to ±3000 samples
    int clamped = 0;
    for (std::uint64_t block = 1; block < 200; ++block)
    {
        out.clear();
        trigger (2, 0);
        run (block * 6000, 6000);
        ASSERT_EQ (out.noteOns.count + pending.size(), 1);
        if (out.noteOns.count == 1)
        {
            EXPECT_LT (out.noteOns[0].offset, 3001u);
            clamped += out.noteOns[0].offset == 0 ? 1 : 0;
        }
        // Clearing the queue keeps a deferred note from counting in the next block.
        pending.clear();
    }
    EXPECT_GT (clamped, 50); // about half the rolls move the note earlier
}

// Step 0 is accented: velocity 127 at the default ACCENT, and base velocity 100 with ACCENT 0. A
// step's own velocity of 50 replaces the track's and carries no accent.
TEST_F (PipelineFixture, VelocityTakesAccentOnStepZeroAndOverrides)
{
    trigger (0, 0);
    StepTrigger soft;
    soft.step = 5;
    soft.hasVelocity = 1;
    soft.velocity = 50;
    out.triggers.push (soft);
    run (0, 64);
    ASSERT_EQ (out.noteOns.count, 2);
    EXPECT_EQ (out.noteOns[0].velocity, 127);
    EXPECT_EQ (out.noteOns[0].accent, 1);
    EXPECT_EQ (out.noteOns[1].velocity, 50);
    EXPECT_EQ (out.noteOns[1].accent, 0);

    out.clear();
    params()[param::Accent] = 0;
    trigger (0, 0);
    run (0, 64);
    EXPECT_EQ (out.noteOns[0].velocity, 100);
    EXPECT_EQ (out.noteOns[0].accent, 1);
}

TEST_F (PipelineFixture, VelocitySpreadStaysWithinItsRangeAndVariesPerRepeat)
{
    params()[param::RndVel] = 20; // 100 × 20 / 100 = ±20
    params()[param::Repeat] = 8;
    trigger (3, 0);
    run (12345, 6000);
    ASSERT_EQ (out.noteOns.count, 8);
    std::vector<int> velocities;
    for (const auto& n : out.noteOns)
    {
        EXPECT_GE (n.velocity, 80);
        EXPECT_LE (n.velocity, 120);
        velocities.push_back (n.velocity);
    }
    // Not all eight velocities are equal, so each repeat draws its own spread.
    EXPECT_NE (std::count (velocities.begin(), velocities.end(), velocities[0]), 8);
}

// A muted track emits nothing. 17 triggers × 8 repeats = 136 notes overflow the block, so the run
// returns false and output stops at kMaxNotesPerBlock.
TEST_F (PipelineFixture, MutedTracksAndFullListsStopNotes)
{
    state.tracks[1].muted = 1;
    trigger (0, 0, 1);
    run (0, 64);
    EXPECT_EQ (out.noteOns.count, 0);

    out.clear();
    params()[param::Repeat] = 8;
    for (int i = 0; i < 17; ++i)
        trigger (1, 0);
    EXPECT_FALSE (run (0, 6000));
    EXPECT_EQ (out.noteOns.count, kMaxNotesPerBlock);
}

// With SPREAD 0 the pitch is root plus transpose whatever the step: 48 by default, and 48 + 3 - 5
// = 46. A transpose of -100 clamps to 0.
TEST (Pitch, SpreadZeroPlaysTheRootAndTranspose)
{
    TrackParams p;
    EXPECT_EQ (generatePitch (0, 5, 0, p), 48);
    p[param::Root] = 3;
    p[param::Sound4] = -5;
    EXPECT_EQ (generatePitch (4, 13, 77, p), 46);
    p[param::Sound4] = -100;
    EXPECT_EQ (generatePitch (4, 13, 77, p), 0);
}

// At SPREAD 100 each step lands within two degrees of its motif degree, clamped to 0..6. Equal
// inputs always give the same pitch.
TEST (Pitch, SpreadWidensTheMotifWithBoundedJitter)
{
    TrackParams p;
    p[param::Spread] = 100; // OCT 1, major: seven degrees, jitter -2..2
    const auto& major = kScaleCatalogue[1];
    auto degreeOf = [&] (int note)
    {
        for (int d = 0; d < 7; ++d)
            if (48 + major.intervals[static_cast<std::size_t> (d)] == note)
                return d;
        return -1;
    };
    for (std::uint8_t step = 0; step < 16; ++step)
    {
        SCOPED_TRACE (int (step));
        // Steps 8 to 15 reuse the eight motif degrees, raised by 4.
        const int motif = kMotifDegrees[step % 8] + (step / 8) * 4;
        const int degree = degreeOf (generatePitch (2, step, 9, p));
        ASSERT_GE (degree, 0);
        EXPECT_GE (degree, std::clamp (motif - 2, 0, 6));
        EXPECT_LE (degree, std::clamp (motif + 2, 0, 6));
        EXPECT_EQ (generatePitch (2, step, 9, p), generatePitch (2, step, 9, p));
    }
}

// Degrees index the scale's intervals from note 48 and wrap up an octave every five degrees:
// degree 4 gives 48 + 10 = 58, and degree 5 gives 60. A negative degree gives 48, a huge one 127,
// and scale 99 falls back to the last scale.
TEST (Pitch, ScaleDegreesWrapIntoOctaves)
{
    TrackParams p;
    p[param::Scale] = 8; // minor pentatonic 0 3 5 7 10
    EXPECT_EQ (scaleDegreeToNote (0, p), 48);
    EXPECT_EQ (scaleDegreeToNote (4, p), 58);
    EXPECT_EQ (scaleDegreeToNote (5, p), 60);
    EXPECT_EQ (scaleDegreeToNote (-3, p), 48);
    EXPECT_EQ (scaleDegreeToNote (1000, p), 127);
    p[param::Scale] = 99; // clamps to the last scale
    EXPECT_EQ (scaleDegreeToNote (1, p), 49);
}
} // namespace
} // namespace quor
