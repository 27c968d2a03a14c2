// The voice pools on their own and through the render bank: voice choice and stealing, start
// levels, the decay caps, the sample ranges, the routing of notes, and the sample pool's
// read scope and generations.

#include "EngineTestSupport.h"
#include "VoiceTestSupport.h"

#include "quor/SoundMachineRenderBank.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

namespace quor::test
{
namespace
{
// Every render and voice start in this file uses 48 kHz.
constexpr double kRate = 48000.0;

// Builds a note-on; the defaults are pitch 60, offset 0, velocity 100 and no accent.
NoteEvent note (std::uint8_t track, std::uint8_t pitch = 60, std::uint32_t offset = 0,
                std::uint8_t velocity = 100, std::uint8_t accent = 0)
{
    NoteEvent e;
    e.track = track;
    e.note = pitch;
    e.velocity = velocity;
    e.offset = offset;
    e.accent = accent;
    return e;
}

// Sums the four pools' counts, so a zero means every pool is empty.
int totalActiveVoicesOf (const SoundMachineRenderBank& bank)
{
    return bank.osc1ActiveVoiceCount() + bank.fmActiveVoiceCount() + bank.noiseActiveVoiceCount() +
           bank.sampleActiveVoiceCount();
}

// Two zero-filled channels of n samples; outputs() refreshes the pointer pair on each call,
// because a Buffers returned by value would otherwise still point into the vectors of the object
// it was copied from.
struct Buffers
{
    explicit Buffers (unsigned n)
        : left (n, 0.0f)
        , right (n, 0.0f)
    {
    }
    float* const* outputs()
    {
        pointers[0] = left.data();
        pointers[1] = right.data();
        return pointers;
    }
    // Counts the frames where either channel is nonzero.
    int soundingSamples() const
    {
        int count = 0;
        for (std::size_t i = 0; i < left.size(); ++i)
            count += left[i] != 0.0f || right[i] != 0.0f;
        return count;
    }
    std::vector<float> left, right;
    float* pointers[2] = {};
};

// A bank with a state whose tracks 0..3 use the four sound machines.
struct BankFixture : ::testing::Test
{
    // Tracks 0 to 3 get sound machines 1 to 4 in order; every other track keeps its default.
    BankFixture()
    {
        for (int t = 0; t < 4; ++t)
            state.tracks[static_cast<std::size_t> (t)].soundMachine =
                static_cast<SoundMachineId> (t + 1);
    }

    // Renders one block with the given notes.
    Buffers render (std::initializer_list<NoteEvent> notes, unsigned n = 512)
    {
        // All notes go into one block as note-ons; the bank keeps its voices between calls, so
        // consecutive renders continue the same sound.
        EngineOutputBlock block;
        for (const auto& e : notes)
            block.noteOns.push (e);
        Buffers out (n);
        bank.render (state, block, out.outputs(), n, kRate);
        return out;
    }

    // Loads `values` as a mono sample into slot `slot` and points track 3 at it.
    void loadSample (std::vector<float> values, std::uint8_t slot = 4, std::uint32_t rate = 48000)
    {
        // The values are copied into left and moved into right, so both channels of the mono
        // sample are identical.
        SampleData data;
        data.sampleRate = rate;
        data.frames = static_cast<std::uint32_t> (values.size());
        data.channels = 1;
        data.left = values;
        data.right = std::move (values);
        ASSERT_EQ (bank.samplePool().load (slot, std::move (data)), kSampleOk);
        // Track 3 takes its sample from this slot.
        state.sampleSlot[3] = slot;
        state.tracks[3].params[param::Sound2] = 100; // LENGTH: the whole sample
    }

    EngineState state;
    SoundMachineRenderBank bank;
};

// The first samples of one voice of each pool, worked out by hand from the voice formulas at
// TONE 50, MASTER 80, velocity 127 without accent, note 69 (440 Hz), 48 kHz.
TEST_F (BankFixture, FirstSamplesMatchHandWorkedValues)
{
    // Each expected value below repeats the voice formula one step at a time from a zero filter
    // state.
    const double pi = 3.14159265358979;
    const double master = 0.8, mono = 0.70710677;
    // One-pole lowpass coefficient for a cutoff of 120 + 11000 × 0.25 = 2870 Hz.
    const double lowpass = 1 - std::exp (-2 * pi * (120 + 11000 * 0.25) / kRate); // TONE 50
    // Per-sample envelope factor for a 250 ms time constant.
    const double decay = std::exp (-1 / (kRate * 0.25));                          // DECAY 250
    for (auto& track : state.tracks)
        track.params[param::Decay] = 250;

    // OSC-1, SQR, centre pan: +1 while the phase is below pi.
    state.tracks[0].params[param::Sound1] = 3;
    auto osc = render ({ note (0, 69, 0, 127) }, 2);
    // First output: the square's +1 at level 0.28 enters the lowpass from zero, so y0 = 0.28 ×
    // lowpass.
    const double y0 = 0.28 * lowpass;
    // Second output: the envelope has decayed once, and the lowpass moves from y0 towards the new
    // input.
    const double y1 = y0 + (0.28 * decay - y0) * lowpass;
    // Centre pan weights left by cos(π/4) and right by sin(π/4), then MASTER 0.8 scales both.
    EXPECT_NEAR (osc.left[0], y0 * std::cos (pi / 4) * master, 1e-6);
    EXPECT_NEAR (osc.right[1], y1 * std::sin (pi / 4) * master, 1e-6);
    // Resetting between sections keeps each pool's check free of voices left over from the one
    // before.
    bank.reset();

    // FM-2OP, RATIO 1 (ratio 2), INDEX 50 (index 2), FEED 12 (feedback 0.5).
    state.tracks[1].params[param::Sound1] = 1;
    state.tracks[1].params[param::Sound2] = 50;
    state.tracks[1].params[param::Sound4] = 12;
    const auto fm = render ({ note (1, 69, 0, 127) }, 2);
    // Phase increment of 440 Hz per sample.
    const double carrier = 2 * pi * 440 / kRate;
    const double m1 = std::sin (2 * carrier + std::sin (0.0) * 0.5);
    // Sample 0 has carrier phase 0, so the output is zero whatever the modulator does.
    EXPECT_NEAR (fm.left[0], 0.0, 1e-7);
    // Sample 1: the modulator runs at twice the carrier phase plus feedback of its previous
    // output, and the carrier is phase-shifted by modulator × index 2, times level 0.24, the
    // decay, MASTER and the mono factor of 1/√2 on each channel.
    EXPECT_NEAR (fm.left[1], std::sin (carrier + m1 * 2) * 0.24 * decay * master * mono, 1e-6);
    bank.reset();

    // NOISE, white, SNAP 80, DRIVE 0, VEL 100: the first white value from the note's seed.
    auto xorshift = [] (std::uint32_t x)
    {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        return x == 0 ? 0x6D2B79F5u : x;
    };
    state.tracks[2].params[param::Sound1] = 0;
    state.tracks[2].params[param::Sound2] = 80;
    state.tracks[2].params[param::Sound4] = 0;
    const auto noiseNote = note (2, 69, 0, 127);
    const std::uint32_t seed = (3u * 0x85EBCA6Bu) ^ (1u * 0xC2B2AE35u) ^
                               (69u * 0x27D4EB2Fu + 0xA5239E1Fu) ^
                               (127u * 0x165667B1u + 0xB4768E6Fu) ^ 0u ^ 0x9E3779B9u;
    // Two xorshift steps; the low 24 bits divided by 8388607.5 span 0 to 2, and subtracting 1
    // gives -1 to +1.
    const double white = (xorshift (xorshift (seed)) & 0xFFFFFF) / 8388607.5 - 1;
    // The level comes from VEL 100, not the note's velocity 127: 0.18 + 0.38 × 100 / 127 ≈ 0.479.
    const double level = 0.18 + 0.38 * 100 / 127.0;
    // Lowpass coefficient for 500 + 17000 × 0.25 = 4750 Hz.
    const double k1 = 1 - std::exp (-2 * pi * (500 + 17000 * 0.25) / kRate);
    // The filtered white noise plus an unfiltered snap term of white × 0.8 × level × 2.5.
    const double y = white * k1 * level + white * 0.8 * level * 2.5;
    const auto noise = render ({ noiseNote }, 1);
    // The sum is soft-clipped as y / (|y| + 1) and scaled by 0.75 before MASTER and the mono
    // factor.
    EXPECT_NEAR (noise.left[0], 0.75 * y / (std::abs (y) + 1) * master * mono, 1e-6);
    bank.reset();

    // SAMPLE, a constant 0.5 at the output rate.
    loadSample (std::vector<float> (100, 0.5f));
    const auto sample = render ({ note (3, 69, 0, 127) }, 2);
    // The sample voice's lowpass uses 120 + 12000 × 0.25 = 3120 Hz, and its level is 0.48.
    const double sampleLowpass = 1 - std::exp (-2 * pi * (120 + 12000 * 0.25) / kRate);
    const double s0 = 0.5 * 0.48 * sampleLowpass;
    EXPECT_NEAR (sample.left[0], s0 * master, 1e-6);
    EXPECT_NEAR (sample.right[1], (s0 + (0.5 * 0.48 * decay - s0) * sampleLowpass) * master, 1e-6);
}

TEST_F (BankFixture, ThirtyThirdOscNoteStealsVoiceZeroThenVoiceOne)
{
    // DECAY 5000 keeps all 32 voices sounding, so the next notes have to steal.
    state.tracks[0].params[param::Decay] = 5000;
    Osc1VoicePool pool;
    for (int i = 0; i < 32; ++i)
        pool.startVoice (state, note (0, static_cast<std::uint8_t> (40 + i)), kRate);
    EXPECT_EQ (pool.activeVoiceCount(), 32);
    // Voice 0 holds note 40, and note 100 is 60 semitones higher, so its increment is voice 0's
    // times 2^(60/12) = 32.
    const float incrementOf100 = pool.voice (0).increment * std::exp2 (60.0f / 12.0f);

    // The 33rd note takes voice 0, and the one after it takes voice 1.
    pool.startVoice (state, note (0, 100), kRate);
    EXPECT_NEAR (pool.voice (0).increment, incrementOf100, incrementOf100 * 1e-5f);
    pool.startVoice (state, note (0, 101), kRate);
    const float incrementOf101 = incrementOf100 * std::exp2 (1.0f / 12.0f);
    EXPECT_NEAR (pool.voice (1).increment, incrementOf101, incrementOf101 * 1e-5f);
    // The steal position has moved on to voice 2.
    EXPECT_EQ (pool.voiceIndex(), 2);
    EXPECT_EQ (pool.activeVoiceCount(), 32);

    // A freed voice is chosen before any steal.
    pool.resetTrack (0);
    EXPECT_EQ (pool.activeVoiceCount(), 0);
    EXPECT_EQ (pool.voiceIndex(), 0);
}

TEST_F (BankFixture, StartLevelsFollowVelocityAndAccent)
{
    struct Case
    {
        int track;
        std::uint8_t velocity, accent;
        float level;
    };
    // An accent raises each start level by half: 0.24 to 0.36, 0.28 to 0.42 and 0.48 to 0.72.
    const Case cases[] = {
        { 1, 127, 1, 0.36f }, { 1, 127, 0, 0.24f }, // FM-2OP
        { 0, 127, 1, 0.42f }, { 0, 127, 0, 0.28f }, // OSC-1
        { 3, 127, 1, 0.72f }, { 3, 127, 0, 0.48f }, // SAMPLE
    };
    loadSample (std::vector<float> (1000, 0.5f));
    // Read access is held for the whole loop so the sample voice can start from the pool.
    const SamplePool::ReadScope scope (bank.samplePool());
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "track " << c.track << " accent " << int (c.accent));
        const auto e = note (static_cast<std::uint8_t> (c.track), 60, 0, c.velocity, c.accent);
        // Fresh pools for each case, so each case's note always lands in voice 0.
        FmVoicePool fm;
        Osc1VoicePool osc;
        SampleVoicePool sample;
        fm.startVoice (state, e, kRate);
        osc.startVoice (state, e, kRate);
        sample.startVoice (state, e, kRate, bank.samplePool());
        const float level = c.track == 1   ? fm.voice (0).amplitude
                            : c.track == 0 ? osc.voice (0).level
                                           : sample.voice (0).amplitude;
        EXPECT_FLOAT_EQ (level, c.level);
    }
}

// Samples until the pool's only voice ends; -1 when it still sounds after one second.
int lifetime (SoundMachineRenderBank& bank, const EngineState& state, NoteEvent e,
              int (SoundMachineRenderBank::*count)() const)
{
    EngineOutputBlock block;
    block.noteOns.push (e);
    Buffers out (64);
    int samples = 0;
    // The guard stops after 48000 one-sample renders, which is one second at kRate.
    for (int guard = 0; guard < 48000; ++guard)
    {
        // One sample per render gives an exact count; the block is cleared after the first render
        // so the note starts only once.
        bank.render (state, block, out.outputs(), 1, kRate);
        block.clear();
        ++samples;
        // The member pointer picks which pool's count ends the wait.
        if ((bank.*count)() == 0)
            return samples;
    }
    return -1;
}

TEST_F (BankFixture, HatAndTickDecaysAreCappedWhateverTheDecaySays)
{
    struct Case
    {
        std::uint8_t role;
        double capSeconds; // 0: no cap
    };
    // Roles 11 (CLOSED HAT) and 14 (INDUSTRIAL TICK) are capped at 58 ms and 36 ms; role 12 (OPEN
    // HAT) is not capped.
    for (const Case c : { Case{ 11, 0.058 }, Case{ 14, 0.036 }, Case{ 12, 0.0 } })
    {
        SCOPED_TRACE (int (c.role));
        state.tracks[2].role = c.role;
        state.tracks[2].params[param::Decay] = 5000;
        // Velocity 127 with an accent gives the highest start level and therefore the longest
        // ring.
        const int samples = lifetime (bank, state, note (2, 60, 0, 127, 1),
                                      &SoundMachineRenderBank::noiseActiveVoiceCount);
        if (c.capSeconds > 0)
        {
            EXPECT_GT (samples, 0);
            // Time to fall from 0.75 to 0.0001 at the capped time constant: for 58 ms that is
            // 0.058 × ln 7500 × 48000 ≈ 24,841 samples.
            EXPECT_LE (samples, c.capSeconds * std::log (0.75 / 0.0001) * kRate + 1);
        }
        else
        {
            EXPECT_EQ (samples, -1); // DECAY 5000 rings for seconds
        }
    }
}

// START and LENGTH are percentages: START picks a point in the sample, and LENGTH takes a share of
// what lies after it, so START 50 with LENGTH 50 gives 50% of the last 500 frames, which is 250.
TEST_F (BankFixture, SampleRangesFollowStartLengthAndPitch)
{
    struct Case
    {
        const char* name;
        int start, length, pitch;
        std::uint32_t sampleRate;
        int soundingSamples;
    };
    // A constant 1000-frame sample: each output sample reads one position, so the count of
    // sounding samples is the stretch's length divided by the playback rate.
    const Case cases[] = {
        { "whole", 0, 100, 0, 48000, 1000 },
        { "second half", 50, 100, 0, 48000, 500 },
        { "a quarter from the middle", 50, 50, 0, 48000, 250 },
        { "an octave up", 50, 50, 12, 48000, 125 },
        { "an octave down", 50, 50, -12, 48000, 500 },
        { "recorded at half the rate", 50, 50, 0, 24000, 500 },
        { "START 100 plays only the last frame", 100, 100, 0, 48000, 1 },
        { "LENGTH 1 plays at least one frame", 99, 1, 0, 48000, 1 },
        { "LENGTH 0 counts as 1", 0, 0, 0, 48000, 10 },
    };
    // Octave up halves the count (250 to 125), and half the recording rate doubles it (250 to
    // 500); LENGTH 0 plays 1% of 1000 frames, which is 10.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Resetting first keeps a voice from the previous case from sounding.
        bank.reset();
        loadSample (std::vector<float> (1000, 0.5f), 4, c.sampleRate);
        auto& p = state.tracks[3].params;
        p[param::Sound1] = c.start;
        p[param::Sound2] = c.length;
        p[param::Sound4] = c.pitch;
        // DECAY 5000 keeps the envelope audible, so the end of the range, not the decay, ends the
        // voice.
        p[param::Decay] = 5000;
        // 2048 samples outlast the longest case of 1000, so the voice has ended by the end of the
        // render.
        const auto out = render ({ note (3) }, 2048);
        EXPECT_EQ (out.soundingSamples(), c.soundingSamples);
        EXPECT_EQ (bank.sampleActiveVoiceCount(), 0);
    }
}

TEST_F (BankFixture, StartOneHundredReadsTheLastFrame)
{
    std::vector<float> values (1000, 0.0f);
    values.back() = 0.5f;
    // START defaults here to the beginning, so the nonzero last frame is reached only through
    // START 100.
    loadSample (values);
    state.tracks[3].params[param::Sound1] = 100;
    EXPECT_EQ (render ({ note (3) }).soundingSamples(), 1);

    values.back() = 0.0f; // the same range over silence stays silent
    // Loading again replaces the slot's data before the next render.
    loadSample (values);
    EXPECT_EQ (render ({ note (3) }).soundingSamples(), 0);
}

TEST_F (BankFixture, NotesReachOnlyThePoolOfTheirTracksSoundMachine)
{
    loadSample (std::vector<float> (48000, 0.25f));
    // Track 5 names no pool, and note 16 has no such track; neither starts a voice.
    state.tracks[5].soundMachine = static_cast<SoundMachineId> (7); // no such machine
    render ({ note (0), note (0, 62), note (1), note (2), note (3), note (5), note (16) });
    // Two notes on track 0 give two OSC-1 voices.
    EXPECT_EQ (bank.osc1ActiveVoiceCount(), 2);
    EXPECT_EQ (bank.fmActiveVoiceCount(), 1);
    EXPECT_EQ (bank.noiseActiveVoiceCount(), 1);
    EXPECT_EQ (bank.sampleActiveVoiceCount(), 1);

    // Only track 0's voices stop; the other pools keep theirs.
    bank.resetTrack (0);
    EXPECT_EQ (bank.osc1ActiveVoiceCount(), 0);
    EXPECT_EQ (bank.fmActiveVoiceCount(), 1);
    bank.reset();
    EXPECT_EQ (totalActiveVoicesOf (bank), 0);
}

TEST_F (BankFixture, ResetBankPlaysTheSameNoiseAgain)
{
    // Three noise notes at offsets 0, 100 and 300 in one block.
    const auto notes = { note (2, 60), note (2, 61, 100), note (2, 60, 300) };
    const auto first = render (notes);
    const auto continued = render (notes);
    EXPECT_NE (continued.left, first.left); // each start draws a new seed
    bank.reset();
    // After a reset the seeds come out in the same order, so the first render is reproduced
    // exactly.
    EXPECT_EQ (render (notes).left, first.left);
}

TEST_F (BankFixture, AVoiceStartsAtItsNoteOffsetAndNotesPastTheBlockNeverStart)
{
    // The second note's offset of 600 lies past the 512-sample block, so it never starts.
    const auto out = render ({ note (0, 60, 100), note (0, 64, 600) });
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ (out.left[static_cast<std::size_t> (i)], 0.0f) << i;
    EXPECT_NE (out.left[100] + out.left[101] + out.left[102], 0.0f);
    EXPECT_EQ (bank.osc1ActiveVoiceCount(), 1);
}

TEST_F (BankFixture, MonoPoolsWriteTheSameOnBothChannelsAndHardPanSilencesOneSide)
{
    // SOUND2 -100 pans OSC-1 hard left.
    state.tracks[0].params[param::Sound2] = -100;
    const auto osc = render ({ note (0) });
    EXPECT_GT (osc.soundingSamples(), 0);
    EXPECT_TRUE (std::all_of (osc.right.begin(), osc.right.end(), [] (float x) { return x == 0; }));

    bank.reset();
    // FM and NOISE write the same sample to both channels.
    const auto mono = render ({ note (1), note (2) });
    EXPECT_GT (mono.soundingSamples(), 0);
    EXPECT_EQ (mono.left, mono.right);
}

TEST_F (BankFixture, MasterScalesEveryPool)
{
    loadSample (std::vector<float> (48000, 0.25f));
    const auto all = { note (0), note (1), note (2), note (3) };
    // MASTER scales linearly: 50 gives exactly half of 100 within 1e-6, and 0 gives silence.
    state.master = 100;
    const auto full = render (all);
    bank.reset();
    state.master = 50;
    const auto half = render (all);
    bank.reset();
    state.master = 0;
    const auto none = render (all);
    EXPECT_EQ (none.soundingSamples(), 0);
    for (std::size_t i = 0; i < full.left.size(); ++i)
        ASSERT_NEAR (half.left[i], full.left[i] / 2, 1e-6f) << i;
}

TEST_F (BankFixture, NothingStartsWithoutARateOrSamples)
{
    EngineOutputBlock block;
    block.noteOns.push (note (0));
    Buffers out (64);
    // A zero, negative or NaN rate, zero frames, or missing outputs must each stop the note from
    // starting; the block is never cleared, so the note is offered again on every call.
    for (const double rate : { 0.0, -48000.0, std::nan ("") })
        bank.render (state, block, out.outputs(), 64, rate);
    bank.render (state, block, out.outputs(), 0, kRate);
    bank.render (state, block, nullptr, 64, kRate);
    EXPECT_EQ (bank.osc1ActiveVoiceCount(), 0);
    EXPECT_EQ (out.soundingSamples(), 0);
}

TEST_F (BankFixture, AVoiceOfAReplacedSampleIsResetAtTheNextBlock)
{
    // Slot 4 plays on track 3, and slot 5, through sampleSlot[4], plays on track 4.
    loadSample (std::vector<float> (48000, 0.25f), 4);
    SampleData other;
    other.sampleRate = 48000;
    other.frames = 48000;
    other.channels = 1;
    other.left.assign (48000, 0.5f);
    other.right = other.left;
    ASSERT_EQ (bank.samplePool().load (5, other), kSampleOk);
    state.sampleSlot[4] = 5;
    state.tracks[4].soundMachine = SoundMachineId::Sample;
    state.tracks[4].params[param::Sound2] = 100;

    render ({ note (3), note (4) });
    ASSERT_EQ (bank.sampleActiveVoiceCount(), 2);

    // Loading new data into slot 4 while its voice plays makes the bank drop that voice at the
    // next block.
    ASSERT_EQ (bank.samplePool().load (4, other), kSampleOk); // slot 4 replaced
    const auto out = render ({});
    EXPECT_EQ (bank.sampleActiveVoiceCount(), 1); // the voice on slot 5 plays on
    // The surviving voice sits at index 1 and reads slot 5.
    EXPECT_EQ (bank.sampleVoicePool().voice (1).slot, 5);
    EXPECT_GT (out.soundingSamples(), 0);

    // Clearing the pool removes every slot, so every sample voice goes at the next block.
    bank.samplePool().clear();
    EXPECT_EQ (render ({}).soundingSamples(), 0);
    EXPECT_EQ (bank.sampleActiveVoiceCount(), 0);
}

TEST_F (BankFixture, ARefusedReadScopeSkipsTheSampleBlockAndKeepsItsVoices)
{
    loadSample (std::vector<float> (48000, 0.25f));
    render ({ note (3) });
    ASSERT_EQ (bank.sampleActiveVoiceCount(), 1);
    // The voice's read position before the blocked render, compared after it.
    const auto before = bank.sampleVoicePool().voice (0).position;
    {
        // Holding the read access here stands for a write section in progress.
        const SamplePool::ReadScope held (bank.samplePool());
        ASSERT_TRUE (held);
        // With the pool's access held outside, the bank skips sample work: no output, the new note
        // 72 does not start, and the existing voice neither ends nor advances.
        const auto out = render ({ note (3, 72) });
        EXPECT_EQ (out.soundingSamples(), 0);
        EXPECT_EQ (bank.sampleActiveVoiceCount(), 1);
        EXPECT_EQ (bank.sampleVoicePool().voice (0).position, before);
    }
    // Once the scope is released, the kept voice plays on from where it stopped.
    EXPECT_GT (render ({}).soundingSamples(), 0);
    EXPECT_GT (bank.sampleVoicePool().voice (0).position, before);
}

TEST (EngineSamples, AssignLoadedSampleToTrackPointsTheTrackAtItsOwnSlot)
{
    Engine engine;
    // Track 16 is out of range, and a null sample is refused without touching the track's slot.
    EXPECT_EQ (engine.assignLoadedSampleToTrack (16, makeTestSample (10)), kSampleBadSlot);
    EXPECT_EQ (engine.assignLoadedSampleToTrack (2, nullptr), kSampleMalformed);
    EXPECT_EQ (engine.state.sampleSlot[2], 0);
    EXPECT_EQ (engine.assignLoadedSampleToTrack (2, makeTestSample (10)), kSampleOk);
    // Track 2 is given slot 3.
    EXPECT_EQ (engine.state.sampleSlot[2], 3);
    EXPECT_TRUE (engine.renderBank.samplePool().isLoaded (3));
    // A sample of maxFrames frames is refused for the budget, and the track's slot stays 0.
    EXPECT_EQ (
        engine.assignLoadedSampleToTrack (5, makeTestSample (SamplePool::maxFrames(), 48000)),
        kSampleOverBudget);
    EXPECT_EQ (engine.state.sampleSlot[5], 0);
}

TEST (EngineSamples, ChangingATracksSoundMachineResetsOnlyItsVoices)
{
    auto engine = makeEngine();
    // Only tracks 0 and 1 play, so every OSC-1 voice belongs to one of them.
    for (int t = 2; t < kTrackCount; ++t)
        engine->state.tracks[static_cast<std::size_t> (t)].muted = 1;
    engine->state.tracks[0].params[param::Decay] = 5000;
    engine->state.tracks[1].params[param::Decay] = 5000;
    engine->applyControlEvent ({ event::Play, 0, 0.0f });
    // 4800 samples, a tenth of a second, in blocks of 480 are enough for each of the two tracks to
    // start an OSC-1 voice.
    renderAudio (*engine, 4800, kRate, [] { return 480u; });
    ASSERT_EQ (engine->renderBank.osc1ActiveVoiceCount(), 2);
    // Moving track 0 to machine 2 drops only track 0's OSC-1 voice.
    EXPECT_TRUE (engine->setTrackSoundMachine (0, 2));
    EXPECT_EQ (engine->renderBank.osc1ActiveVoiceCount(), 1);
    EXPECT_TRUE (engine->setTrackSoundMachine (1, 1)); // unchanged: keeps its voice
    EXPECT_EQ (engine->renderBank.osc1ActiveVoiceCount(), 1);
}
} // namespace
} // namespace quor::test
