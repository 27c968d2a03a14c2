// The sequencer bridge: its event ring and tempo hand-over, the timing of the notes it turns
// into MIDI, its note-off queue, and a whole render through the master processor with the test
// instrument on every track.

#include "BridgeRack.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <tuple>
#include <vector>

using bridgetest::BridgeRack;
using bridgetest::Received;
using kavra::studio::SeqToRackSource;

namespace
{

constexpr double kRate = 48000.0;

// Drives a bridge by hand and collects its MIDI with each event's absolute sample.
class Driver
{
public:
    Driver()
        : bridge (std::make_unique<SeqToRackSource>())
    {
        midi.ensureSize ((std::size_t) SeqToRackSource::kMidiBytesPerBlock);
    }

    void turnStepOn (int track, int step)
    {
        bridge->post ({ quor::event::Button, track, 0.0f });
        bridge->post ({ quor::event::ToggleStep, step, 0.0f });
    }

    void post (std::int32_t type, std::int32_t index = 0, float value = 0.0f)
    {
        bridge->post ({ type, index, value });
    }

    // Runs one block; returns its note messages in buffer order.
    std::vector<Received> block (int numSamples)
    {
        midi.clear();
        bridge->produceBlock (midi, numSamples, kRate);
        std::vector<Received> out;
        for (const auto event : midi)
        {
            EXPECT_LT (event.samplePosition, numSamples) << "an event outside its block";
            const auto m = event.getMessage();
            out.push_back ({ m.getChannel() - 1, position + (std::uint64_t) event.samplePosition,
                             m.getChannel(), m.isNoteOn(), m.getNoteNumber(),
                             m.isNoteOn() ? (int) m.getVelocity() : 0 });
        }
        position += (std::uint64_t) numSamples;
        ++blocks;
        return out;
    }

    // Runs blocks until `samples` have passed, collecting everything.
    std::vector<Received> run (std::uint64_t samples, int blockSize)
    {
        std::vector<Received> all;
        while (position < samples)
        {
            auto some = block (blockSize);
            all.insert (all.end(), some.begin(), some.end());
        }
        return all;
    }

    std::unique_ptr<SeqToRackSource> bridge;
    juce::MidiBuffer midi;
    std::uint64_t position = 0;
    int blocks = 0;
};

int countIf (const std::vector<Received>& events, bool on)
{
    return (int) std::count_if (events.begin(), events.end(),
                                [on] (const Received& r) { return r.on == on; });
}

} // namespace

//==============================================================================
TEST (SeqToRackSource, FirstSnapshotBeforeAnyBlockShowsSixteenStepTracks)
{
    SeqToRackSource bridge;
    const auto& snapshot = bridge.readSnapshot();
    EXPECT_EQ (snapshot.playing, 0);
    for (int t = 0; t < quor::kTrackCount; ++t)
    {
        SCOPED_TRACE (t);
        const auto& track = snapshot.tracks[(std::size_t) t];
        EXPECT_EQ (track.isStep, 1);
        EXPECT_EQ (track.machineIndex, quor::machineIndexOf (quor::SequencerMachineKind::Step));
        EXPECT_EQ (track.activeVariation, 0);
        EXPECT_EQ (track.usedMask & 1, 1) << "variation A holds the Step track";
        EXPECT_EQ (track.dirtyMask, 0);
    }
}

TEST (SeqToRackSource, ABurstOfPostsKeeps255AndAppliesSixtyFourPerBlockInOrder)
{
    Driver d;
    // Event i selects track i / 16: the selected track tells which event came last.
    for (int i = 0; i < 300; ++i)
        d.post (quor::event::Button, i / 16);
    EXPECT_EQ (d.bridge->waitingEvents(), 255);

    struct Step
    {
        int waitingAfter;
        int selectedTrack; // of the last event applied
    };
    const Step steps[] = { { 191, 63 / 16 },
                           { 127, 127 / 16 },
                           { 63, 191 / 16 },
                           { 0, 254 / 16 },
                           { 0, 254 / 16 } };
    for (const auto& step : steps)
    {
        SCOPED_TRACE (d.blocks);
        d.block (512);
        EXPECT_EQ (d.bridge->waitingEvents(), step.waitingAfter);
        EXPECT_EQ (d.bridge->readSnapshot().selectedTrack, step.selectedTrack);
    }

    // The ring has room again once drained.
    d.post (quor::event::Button, 3);
    d.block (512);
    EXPECT_EQ (d.bridge->readSnapshot().selectedTrack, 3);
}

TEST (SeqToRackSource, EventsWaitInOrderUntilTheFirstBlock)
{
    Driver d;
    d.post (quor::event::Button, 5);
    d.post (quor::event::Button, 9);
    EXPECT_EQ (d.bridge->readSnapshot().selectedTrack, 0) << "nothing applied before a block";
    d.block (64);
    EXPECT_EQ (d.bridge->readSnapshot().selectedTrack, 9);
}

//==============================================================================
struct TempoCase
{
    const char* name;
    std::vector<int> requests; // before one block
    double tempo;              // the engine's tempo after it

    friend void PrintTo (const TempoCase& c, std::ostream* os) { *os << c.name; }
};

class SeqToRackTempo : public ::testing::TestWithParam<TempoCase>
{
};

TEST_P (SeqToRackTempo, TheLastRequestBeforeABlockIsClampedAndApplied)
{
    Driver d;
    d.bridge->requestTempo (140);
    d.block (512);
    ASSERT_DOUBLE_EQ (d.bridge->readSnapshot().tempo, 140.0);

    for (const auto bpm : GetParam().requests)
        d.bridge->requestTempo (bpm);
    d.block (512);
    EXPECT_DOUBLE_EQ (d.bridge->readSnapshot().tempo, GetParam().tempo);
    d.block (512);
    EXPECT_DOUBLE_EQ (d.bridge->readSnapshot().tempo, GetParam().tempo) << "applied once";
}

INSTANTIATE_TEST_SUITE_P (
    Requests, SeqToRackTempo,
    ::testing::Values (TempoCase{ "TwentyThenFiveHundred", { 20, 500 }, 300.0 },
                       TempoCase{ "FiveHundredThenTwenty", { 500, 20 }, 30.0 },
                       TempoCase{ "Twenty", { 20 }, 30.0 }, TempoCase{ "One", { 1 }, 30.0 },
                       TempoCase{ "InRange", { 93 }, 93.0 }, TempoCase{ "Zero", { 0 }, 140.0 },
                       TempoCase{ "Negative", { -40 }, 140.0 },
                       TempoCase{ "ValidThenZero", { 90, 0 }, 140.0 },
                       TempoCase{ "None", {}, 140.0 }),
    [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
// Step 0 split into three repeats of 2000 samples at 120 bpm, each 1000 samples long (GATE 50):
// the repeat at sample 2000 ends at 3000. The play block's length places it in the later blocks.
struct TimingCase
{
    const char* name;
    int playBlock;
    int blockSize;
    int onBlock, onOffset;
    int offBlock, offOffset;

    friend void PrintTo (const TimingCase& c, std::ostream* os) { *os << c.name; }
};

class SeqToRackTiming : public ::testing::TestWithParam<TimingCase>
{
};

TEST_P (SeqToRackTiming, ANoteOffComesOutInTheBlockThatHoldsItsEnd)
{
    const auto& c = GetParam();
    Driver d;
    d.turnStepOn (0, 0);
    d.post (quor::event::StepRepeats, 0, 3.0f);
    d.post (quor::event::Play);

    struct Seen
    {
        int block = -1, offset = -1;
    } on, off;
    for (int b = 0; b < 12; ++b)
    {
        const auto blockStart = d.position;
        for (const auto& e : d.block (b == 0 ? c.playBlock : c.blockSize))
        {
            const auto offset = (int) (e.sample - blockStart);
            if (e.on && e.sample == 2000)
                on = { b, offset };
            if (!e.on && e.sample == 3000)
                off = { b, offset };
        }
    }
    EXPECT_EQ (on.block, c.onBlock);
    EXPECT_EQ (on.offset, c.onOffset);
    EXPECT_EQ (off.block, c.offBlock);
    EXPECT_EQ (off.offset, c.offOffset);
}

INSTANTIATE_TEST_SUITE_P (
    Blocks, SeqToRackTiming,
    ::testing::Values (
        // Note-on at offset 100 with a gate of 1000 in 512-sample blocks: its end, 1100 samples
        // after that block's start, lies two blocks later, at offset 1100 - 1024.
        TimingCase{ "Offset100In512Blocks", 364, 512, 4, 100, 6, 76 },
        TimingCase{ "EndInTheNextBlock", 1900, 1024, 1, 100, 2, 76 },
        TimingCase{ "EndInTheSameBlock", 1900, 2048, 1, 100, 1, 1100 },
        TimingCase{ "OneLargeBlock", 4096, 4096, 0, 2000, 0, 3000 }),
    [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
struct ChannelCase
{
    int track;
    int step;
    int velocity;

    friend void PrintTo (const ChannelCase& c, std::ostream* os)
    {
        *os << "track " << c.track << " step " << c.step;
    }
};

class SeqToRackChannels : public ::testing::TestWithParam<ChannelCase>
{
};

TEST_P (SeqToRackChannels, TrackTPlaysOnChannelTPlusOneAtItsVelocity)
{
    const auto& c = GetParam();
    Driver d;
    d.turnStepOn (c.track, c.step);
    d.post (quor::event::Play);
    const auto events = d.run (60000, 512);

    ASSERT_EQ (events.size(), 2u);
    const auto stepStart = (std::uint64_t) (6000 * c.step);
    EXPECT_EQ (events[0], (Received{ c.track, stepStart, c.track + 1, true, 48, c.velocity }));
    EXPECT_EQ (events[1], (Received{ c.track, stepStart + 3000, c.track + 1, false, 48, 0 }));
}

// Step 0 carries the accent (100 + 120, clamped to 127): 127 must arrive as 127.
INSTANTIATE_TEST_SUITE_P (Tracks, SeqToRackChannels,
                          ::testing::Values (ChannelCase{ 0, 0, 127 }, ChannelCase{ 15, 0, 127 },
                                             ChannelCase{ 15, 3, 100 }, ChannelCase{ 7, 5, 100 }));

//==============================================================================
TEST (SeqToRackSource, AQueuedNoteOffStillComesOutAfterStop)
{
    Driver d;
    d.turnStepOn (2, 0);
    d.post (quor::event::Play);
    const auto first = d.block (512);
    ASSERT_EQ (first.size(), 1u);
    ASSERT_TRUE (first[0].on);
    EXPECT_EQ (d.bridge->queuedNoteOffs(), 1);

    d.post (quor::event::Stop);
    const auto rest = d.run (6000, 512);
    ASSERT_EQ (rest.size(), 1u);
    EXPECT_EQ (rest[0], (Received{ 2, 3000, 3, false, 48, 0 }));
    EXPECT_EQ (d.bridge->queuedNoteOffs(), 0);
    EXPECT_EQ (d.bridge->readSnapshot().playing, 0);
}

TEST (SeqToRackSource, APlayAfterStopStartsAtZeroWhileOldNoteOffsKeepTheirTime)
{
    Driver d;
    d.turnStepOn (0, 0);
    d.post (quor::event::Play);
    d.block (512);
    d.post (quor::event::Stop);
    d.block (512); // stopped: nothing new
    d.post (quor::event::Play);
    const auto events = d.run (6000, 512);
    // The second play begins at the bridge's sample 1024; the first note still ends at 3000.
    const std::vector<Received> expected{ { 0, 1024, 1, true, 48, 127 },
                                          { 0, 3000, 1, false, 48, 0 },
                                          { 0, 4024, 1, false, 48, 0 } };
    EXPECT_EQ (events, expected);
}

//==============================================================================
// GATE 100 with REPEAT 2 at 6000 samples a step: the first repeat ends at 3000, exactly where
// the second begins on the same pitch. Whatever the block size, the note-off must come first.
class SeqToRackRepeats : public ::testing::TestWithParam<int>
{
};

TEST_P (SeqToRackRepeats, AnEndingNoteGoesBeforeTheSamePitchStartingThere)
{
    Driver d;
    d.turnStepOn (4, 0);
    d.post (quor::event::StepGate, 0, 100.0f);
    d.post (quor::event::StepRepeats, 0, 2.0f);
    d.post (quor::event::Play);
    const auto events = d.run (6000, GetParam());

    const std::vector<Received> expected{ { 4, 0, 5, true, 48, 127 },
                                          { 4, 3000, 5, false, 48, 0 },
                                          { 4, 3000, 5, true, 48, 127 } };
    ASSERT_GE (events.size(), 3u);
    EXPECT_EQ (std::vector<Received> (events.begin(), events.begin() + 3), expected);
}

INSTANTIATE_TEST_SUITE_P (BlockSizes, SeqToRackRepeats, ::testing::Values (512, 1000, 3000, 4096));

//==============================================================================
// Each block of 16 samples stops and restarts the transport, so step 0 of all sixteen tracks
// plays again and leaves sixteen note-offs 12000 samples ahead (GATE 50 at 30 bpm): 64 blocks
// fill the queue to 1024.
TEST (SeqToRackSource, ANoteOffThatFindsTheQueueFullIsSentAtTheBlocksLastSample)
{
    constexpr int kBlock = 16;
    Driver d;
    for (int t = 0; t < quor::kTrackCount; ++t)
        d.turnStepOn (t, 0);
    d.bridge->requestTempo (30);
    d.block (kBlock);
    ASSERT_EQ (d.bridge->waitingEvents(), 0);

    std::vector<Received> all;
    for (int b = 0; b < 64; ++b)
    {
        d.post (quor::event::Stop);
        d.post (quor::event::Play);
        auto events = d.block (kBlock);
        ASSERT_EQ (countIf (events, false), 0) << "block " << b;
        all.insert (all.end(), events.begin(), events.end());
    }
    ASSERT_EQ (d.bridge->queuedNoteOffs(), SeqToRackSource::kNoteOffQueueCapacity);

    d.post (quor::event::Stop);
    d.post (quor::event::Play);
    const auto blockStart = d.position;
    const auto full = d.block (kBlock);
    EXPECT_EQ (countIf (full, true), 16);
    ASSERT_EQ (countIf (full, false), 16);
    for (const auto& e : full)
    {
        if (!e.on)
        {
            EXPECT_EQ (e.sample, blockStart + kBlock - 1);
        }
    }
    EXPECT_EQ (d.bridge->queuedNoteOffs(), SeqToRackSource::kNoteOffQueueCapacity);
    all.insert (all.end(), full.begin(), full.end());

    // The queued ones come out when due, in order: every note ends exactly once.
    d.post (quor::event::Stop);
    const auto rest = d.run (d.position + 13000, kBlock);
    all.insert (all.end(), rest.begin(), rest.end());
    EXPECT_EQ (d.bridge->queuedNoteOffs(), 0);
    EXPECT_EQ (countIf (all, true), 65 * 16);
    EXPECT_EQ (countIf (all, false), 65 * 16);
    EXPECT_EQ (rest.front().sample, 16 + 12000u) << "the first queued note-off, on time";
}

//==============================================================================
// The same song in any block size gives the same notes at the same samples: note-offs measured
// on the engine's clock and carried on the bridge's must land where the 512-sample render puts
// them, also when a block is a single sample or longer than a step.
namespace
{

std::vector<Received> renderSong (const std::function<int (int)>& blockSize)
{
    Driver d;
    d.bridge->requestTempo (137); // a step of 5255.47 samples: boundaries are rounded
    for (int t = 0; t < quor::kTrackCount; t += 3)
    {
        d.turnStepOn (t, t % 4);
        d.turnStepOn (t, 7);
        d.post (quor::event::StepRepeats, 7, (float) (1 + t % 4));
        d.post (quor::event::StepGate, 7, t % 2 == 0 ? 100.0f : 30.0f);
    }
    d.post (quor::event::Play);
    std::vector<Received> all;
    for (int b = 0; d.position < 3 * 16 * 5256; ++b)
    {
        auto some = d.block (blockSize (b));
        all.insert (all.end(), some.begin(), some.end());
    }
    return all;
}

std::vector<Received> sortedBySample (std::vector<Received> events)
{
    std::stable_sort (
        events.begin(), events.end(),
        [] (const Received& a, const Received& b)
        { return std::tie (a.sample, a.on, a.track) < std::tie (b.sample, b.on, b.track); });
    return events;
}

} // namespace

struct BlockSizeCase
{
    const char* name;
    std::function<int (int)> size;

    friend void PrintTo (const BlockSizeCase& c, std::ostream* os) { *os << c.name; }
};

class SeqToRackBlockSizes : public ::testing::TestWithParam<BlockSizeCase>
{
};

TEST_P (SeqToRackBlockSizes, TheNotesDoNotDependOnTheBlockSize)
{
    const auto reference = renderSong ([] (int) { return 512; });
    ASSERT_GT (countIf (reference, true), 30);
    const auto events = renderSong (GetParam().size);
    EXPECT_EQ (sortedBySample (events), sortedBySample (reference));

    // And at every sample an ending note comes before a starting one on the same channel.
    for (size_t i = 1; i < events.size(); ++i)
    {
        const auto& a = events[i - 1];
        const auto& b = events[i];
        if (a.sample == b.sample && a.channel == b.channel)
            EXPECT_FALSE (a.on && !b.on) << a << " before " << b;
    }
}

INSTANTIATE_TEST_SUITE_P (
    Sizes, SeqToRackBlockSizes,
    ::testing::Values (BlockSizeCase{ "Five", [] (int) { return 5; } },
                       BlockSizeCase{ "ThirtySeven", [] (int) { return 37; } },
                       BlockSizeCase{ "SixtyFour", [] (int) { return 64; } },
                       BlockSizeCase{ "LongerThanAStep", [] (int) { return 8192; } },
                       BlockSizeCase{ "Random", [] (int b)
                                      { return 1 + (int) ((b * 2654435761u) % 2048u); } }),
    [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
// From a fresh start at 48 kHz in 512-sample blocks, with the engine's defaults (120 bpm, 1/16
// steps of 6000 samples, GATE 50, note 48, VEL 100, step 0 accented to 127), every track's voice
// receives exactly these notes; each one's sample is block index x 512 + offset, except that
// an offset that is a non-zero multiple of 16 reaches the voice one sample earlier (some
// plug-ins lose events there: see the master processor).
TEST (SeqToRackRender, TwoLoopsThroughTheMasterProcessorGiveTheDefaultNotes)
{
    std::vector<Received> received;
    received.reserve (4096);
    std::uint64_t blockStart = 0;
    auto rack = BridgeRack::recording (512, received, blockStart);

    struct Pattern
    {
        int track;
        std::vector<int> steps;
    };
    const std::vector<Pattern> patterns{ { 0, { 0, 4, 8, 12 } },
                                         { 5, { 2, 10 } },
                                         { 9, { 1, 3, 5, 7, 9, 11, 13, 15 } },
                                         { 15, { 0, 15 } } };
    for (const auto& p : patterns)
        for (const auto s : p.steps)
            rack->turnStepOn (p.track, s);
    rack->bridge->post ({ quor::event::Play, 0, 0.0f });

    constexpr std::uint64_t kLoop = 16 * 6000;
    for (std::uint64_t b = 0; b * 512 < 2 * kLoop; ++b)
    {
        blockStart = b * 512;
        rack->renderBlock();
    }

    const auto atVoice = [] (std::uint64_t sample)
    {
        const auto offset = sample % 512;
        return offset > 0 && offset % 16 == 0 ? sample - 1 : sample;
    };
    std::vector<Received> expected;
    for (const auto& p : patterns)
        for (std::uint64_t loop = 0; loop < 2; ++loop)
            for (const auto s : p.steps)
            {
                const auto at = loop * kLoop + (std::uint64_t) s * 6000;
                expected.push_back (
                    { p.track, atVoice (at), p.track + 1, true, 48, s == 0 ? 127 : 100 });
                expected.push_back ({ p.track, atVoice (at + 3000), p.track + 1, false, 48, 0 });
            }
    const auto byTrackThenTime = [] (const Received& a, const Received& b)
    { return std::tie (a.track, a.sample, a.on) < std::tie (b.track, b.sample, b.on); };
    std::stable_sort (received.begin(), received.end(), byTrackThenTime);
    std::sort (expected.begin(), expected.end(), byTrackThenTime);
    EXPECT_EQ (received, expected);
}
