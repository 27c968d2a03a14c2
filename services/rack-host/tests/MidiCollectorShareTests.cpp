// The sequencer-role collector as the master processor holds it: each track (MIDI channel) has
// its own share of a block's messages, what a voice can take, within one bound on the block's
// bytes.

#include "TrackStreams.h"
#include "quor/host/MasterProcessor.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

using quor::host::MasterProcessor;

namespace
{

constexpr double kRate = 48000.0;
constexpr double kStartMs = 1.0e7; // the counter's reading at the first block
constexpr int kTracks = trackstreams::kTracks;

using Bytes = std::vector<juce::uint8>;
using PerTrack = std::array<std::vector<Bytes>, kTracks>;

Bytes bytesOf (const juce::MidiMessage& m)
{
    return { m.getRawData(), m.getRawData() + m.getRawDataSize() };
}

// A master processor prepared for `frames`, whose sequencer collector is read block by block.
class SequencerSide
{
public:
    explicit SequencerSide (int framesToUse)
        : frames (framesToUse)
    {
        master.prepareToPlay (kRate, frames);
        block.ensureSize ((size_t) MasterProcessor::kMidiBytesPerSource);
        takeBlock();
    }

    double blockMs() const { return 1000.0 * frames / kRate; }

    void add (const juce::MidiMessage& message, double atMs)
    {
        auto stamped = message;
        stamped.setTimeStamp (0.001 * atMs);
        master.sequencerCollector().addMessageToQueue (stamped, atMs);
    }

    // The next block, `blockMs` after the last: checks it against the block's bounds and adds
    // its messages to `got`, each to its channel's track. Returns how many it held.
    int takeBlock (PerTrack* got = nullptr)
    {
        block.clear();
        master.sequencerCollector().removeNextBlockOfMessages (block, frames, nowMs);
        nowMs += blockMs();
        EXPECT_LE (block.data.size(), MasterProcessor::kMidiBytesPerSource);
        std::array<int, kTracks> perTrack{};
        for (const auto meta : block)
        {
            const auto message = meta.getMessage();
            const auto t = message.getChannel() - 1;
            EXPECT_LE (++perTrack[(size_t) t], MasterProcessor::kMidiMessagesPerSource)
                << "track " << t << " got more than its share";
            if (got != nullptr)
                (*got)[(size_t) t].push_back (bytesOf (message));
        }
        return block.getNumEvents();
    }

    double now() const { return nowMs; }

private:
    const int frames;
    MasterProcessor master;
    juce::MidiBuffer block;
    double nowMs = kStartMs;
};

class SixteenTrackStreams : public testing::TestWithParam<int>
{
};

// Sixteen tracks of automation with notes among it, 32,000 messages a second in all: seven
// times what one share of 384 messages a block carries at 4,096 frames. Each block takes all
// that came before it, within its bounds, and each track's messages come out in order, every
// note ending. (Counted through one share for the whole collector, a backlog grew until the
// one-second rule dropped from it.)
TEST_P (SixteenTrackStreams, EachTrackComesOutInOrderAndNoBacklogGrows)
{
    const auto frames = GetParam();
    constexpr double perSecond = 32000.0;
    constexpr int total = 96000; // three seconds
    SequencerSide side (frames);

    PerTrack got, sent;
    int added = 0, taken = 0;
    while (added < total)
    {
        for (; added < total && trackstreams::msOf (added, perSecond, kStartMs) < side.now();
             ++added)
        {
            const auto message = trackstreams::message (added);
            side.add (message, trackstreams::msOf (added, perSecond, kStartMs));
            sent[(size_t) trackstreams::trackOf (added)].push_back (bytesOf (message));
        }
        taken += side.takeBlock (&got);
        ASSERT_EQ (taken, added) << "a backlog after the block at " << side.now() - kStartMs
                                 << " ms";
    }
    for (int t = 0; t < kTracks; ++t)
    {
        SCOPED_TRACE (testing::Message() << "track " << t);
        EXPECT_TRUE (got[(size_t) t] == sent[(size_t) t]);
    }
}

INSTANTIATE_TEST_SUITE_P (SequencerCollector, SixteenTrackStreams, testing::Values (1024, 4096),
                          [] (const auto& info) { return std::to_string (info.param) + "Frames"; });

// A burst queued at once on the first `busyTracks` tracks, `busyEach` controllers each, then a
// note on every other track. A busy track takes its share each block and the rest waits, in
// order; it holds up no other track's messages, and the block's bytes stay within their bound
// when every track is busy.
TEST (SequencerCollectorShares, ABusyTrackWaitsForItsNextBlocksAlone)
{
    struct Case
    {
        const char* name;
        int busyTracks;
        int busyEach;
    };
    for (const auto& c : { Case{ "one busy track", 1, 2000 }, Case{ "three busy tracks", 3, 1000 },
                           Case{ "sixteen busy tracks: the bytes bind", 16, 1000 } })
    {
        SCOPED_TRACE (c.name);
        constexpr int frames = 1024;
        SequencerSide side (frames);
        PerTrack sent, got;
        const auto send = [&] (const juce::MidiMessage& message, int i)
        {
            side.add (message, side.now() - side.blockMs() + 0.0001 * i);
            sent[(size_t) message.getChannel() - 1].push_back (bytesOf (message));
        };
        int i = 0;
        for (int k = 0; k < c.busyEach; ++k)
            for (int t = 0; t < c.busyTracks; ++t, ++i)
                send (juce::MidiMessage::controllerEvent (t + 1, 74, k % 128), i);
        for (int t = c.busyTracks; t < kTracks; ++t, ++i)
            send (juce::MidiMessage::noteOn (t + 1, 60, (juce::uint8) 100), i);
        for (int t = c.busyTracks; t < kTracks; ++t, ++i)
            send (juce::MidiMessage::noteOff (t + 1, 60), i);

        side.takeBlock (&got);
        for (int t = c.busyTracks; t < kTracks; ++t)
            EXPECT_EQ (got[(size_t) t].size(), 2u) << "track " << t << " waited behind the busy";

        for (int b = 0; b < 100 && side.takeBlock (&got) > 0; ++b)
        {
        }
        for (int t = 0; t < kTracks; ++t)
        {
            SCOPED_TRACE (testing::Message() << "track " << t);
            EXPECT_TRUE (got[(size_t) t] == sent[(size_t) t]);
        }
    }
}

class BacklogOnOneTrack : public testing::TestWithParam<int>
{
};

// A DAW dumps a backlog of controllers on track 1 while the other fifteen tracks carry 1,000
// messages a second each, at 64 frames. Counted in blocks: the busy track gets its full share
// in every block until its backlog is gone, each quiet track's message comes out in the block
// its stamp falls before (a block later at most), and every track's messages all come out, in
// order.
TEST_P (BacklogOnOneTrack, TheQuietTracksKeepTheirTimeAndEveryTrackComesOutInOrder)
{
    const auto backlog = GetParam();
    constexpr int frames = 64;
    constexpr int share = MasterProcessor::kMidiMessagesPerSource;
    constexpr double quietEveryMs = 1.0 / 15.0; // 15,000 a second round the fifteen tracks
    SequencerSide side (frames);
    PerTrack sent, got;
    // For each quiet message, in each track's order: the block it was added before.
    std::array<std::vector<int>, kTracks> addedBefore;

    for (int i = 0; i < backlog; ++i)
    {
        const auto message = juce::MidiMessage::controllerEvent (1, 1 + (i / 128) % 100, i % 128);
        side.add (message, side.now() - 0.5);
        sent[0].push_back (bytesOf (message));
    }
    const auto blocksToDrain = (backlog + share - 1) / share;
    const auto firstMs = side.now() - side.blockMs();
    int quiet = 0;
    for (int b = 0; b < blocksToDrain + 4; ++b)
    {
        for (; firstMs + quietEveryMs * (quiet + 1) < side.now(); ++quiet)
        {
            const auto t = 1 + quiet % 15;
            const auto message =
                quiet % 50 == 0 ? juce::MidiMessage::noteOn (t + 1, 60, (juce::uint8) 100)
                : quiet % 50 == 25
                    ? juce::MidiMessage::noteOff (t + 1, 60)
                    : juce::MidiMessage::controllerEvent (t + 1, 7, (quiet / 15) % 128);
            side.add (message, firstMs + quietEveryMs * (quiet + 1));
            sent[(size_t) t].push_back (bytesOf (message));
            addedBefore[(size_t) t].push_back (b);
        }
        PerTrack taken;
        side.takeBlock (&taken);
        ASSERT_EQ ((int) taken[0].size(), std::min (share, backlog - (int) got[0].size()))
            << "the busy track's share in block " << b;
        for (int t = 0; t < kTracks; ++t)
        {
            for (auto& message : taken[(size_t) t])
            {
                const auto n = got[(size_t) t].size();
                if (t > 0 && n < addedBefore[(size_t) t].size())
                {
                    ASSERT_LE (b - addedBefore[(size_t) t][n], 1)
                        << "track " << t << "'s message " << n << " waited";
                }
                got[(size_t) t].push_back (std::move (message));
            }
        }
    }
    for (int t = 0; t < kTracks; ++t)
    {
        SCOPED_TRACE (testing::Message() << "track " << t);
        EXPECT_EQ (got[(size_t) t].size(), sent[(size_t) t].size());
        EXPECT_TRUE (got[(size_t) t] == sent[(size_t) t]);
    }
}

INSTANTIATE_TEST_SUITE_P (SequencerCollector, BacklogOnOneTrack,
                          testing::Values (2000, 20000, 160000),
                          [] (const auto& info)
                          { return std::to_string (info.param) + "Waiting"; });

} // namespace
