// Proves that the sequencer bridge, feeding the master processor, neither allocates nor locks on
// the audio thread: not over ten thousand busy blocks, and not in the fullest block it can make.
// The allocation and lock hooks are the hosting tests' own (RealtimeHooks.h); the test
// instrument on every track sits behind a Shielded forwarder, so only our code is judged.

#include "BridgeRack.h"
#include "RealtimeHooks.h"

#include <gtest/gtest.h>

using bridgetest::BridgeRack;

namespace
{

class BridgeRealtime : public ::testing::Test
{
protected:
    static constexpr int kBlock = 64;
    // Prepared for the longest block below; the plug-ins take any shorter one.
    static constexpr int kPrepared = 4096;

    BridgeRealtime()
        : rack (kPrepared, [] (int, std::shared_ptr<juce::AudioPluginInstance> instance)
                { return std::make_shared<realtime::Shielded> (std::move (instance)); })
    {
    }

    void SetUp() override { ASSERT_TRUE (realtime::hooksReady()); }

    void startCounting()
    {
        realtime::record.allocations = 0;
        realtime::record.frees = 0;
        realtime::record.lockCount = 0;
    }

    void renderWatched (int numSamples)
    {
        juce::AudioBuffer<float> buffer (2, numSamples);
        buffer.clear();
        juce::MidiBuffer ignored;
        realtime::watching = true;
        rack.master.processBlock (buffer, ignored);
        realtime::watching = false;
    }

    // Every lock seen must be one of the master's MIDI collectors.
    void expectNothingOfOursAllocatedOrLocked (int blocks)
    {
        EXPECT_EQ (realtime::record.allocations.load(), 0)
            << "heap allocations on the audio thread";
        EXPECT_EQ (realtime::record.frees.load(), 0) << "frees on the audio thread";
        const auto locks =
            std::min (realtime::record.lockCount.load(), (int) realtime::record.locks.size());
        int collectorLocks = 0;
        for (int i = 0; i < locks; ++i)
        {
            if (realtime::isCollectorLock (realtime::record.locks[(size_t) i], rack.master))
                ++collectorLocks;
            else
                ADD_FAILURE() << "a lock outside the MIDI collectors";
        }
        EXPECT_LE (collectorLocks, 2 * blocks) << "a collector locks at most once a block";
    }

    // Every step of every track on, each split into eight repeats: at 300 bpm a note starts
    // every 300 samples on each of the sixteen tracks.
    void makeEveryTrackBusy()
    {
        auto& bridge = *rack.bridge;
        for (int t = 0; t < BridgeRack::kTracks; ++t)
        {
            bridge.post ({ quor::event::Button, t, 0.0f });
            for (int s = 0; s < quor::kStepsPerPage; ++s)
            {
                bridge.post ({ quor::event::ToggleStep, s, 0.0f });
                bridge.post ({ quor::event::StepRepeats, s, 8.0f });
            }
            renderWatched (kBlock); // 33 events a track, applied before the next track's
        }
        bridge.requestTempo (300);
        bridge.post ({ quor::event::Play, 0, 0.0f });
    }

    BridgeRack rack;
};

} // namespace

TEST_F (BridgeRealtime, TenThousandBlocksOfSixteenBusyTracksAllocateAndLockNothingOfOurs)
{
    constexpr int kBlocks = 10000;
    makeEveryTrackBusy();
    startCounting();

    for (int block = 0; block < kBlocks; ++block)
    {
        // Message-thread traffic between blocks: tempo moves, stops and restarts, step edits.
        if (block % 100 == 50)
            rack.bridge->requestTempo (120 + block % 180);
        if (block % 1000 == 500)
        {
            rack.bridge->post ({ quor::event::Stop, 0, 0.0f });
            rack.bridge->post ({ quor::event::Play, 0, 0.0f });
        }
        if (block % 250 == 0)
            rack.bridge->post ({ quor::event::StepGate, block % 16, 100.0f });
        renderWatched (kBlock);
    }

    expectNothingOfOursAllocatedOrLocked (kBlocks);
    EXPECT_TRUE (rack.bridge->readSnapshot().playing);
    RecordProperty ("PluginAllocations", (int) realtime::record.pluginAllocations.load());
}

// Sixty-four one-sample blocks each restart the transport, so step 0 of all sixteen tracks plays
// again and queues sixteen note-offs 12000 samples ahead (GATE 50 at 30 bpm): 1024 in all, due
// within 64 samples of each other. One block of 4096 samples then sends every one of them, on
// top of a sequencer device's busiest block.
TEST_F (BridgeRealtime, TheFullestBlockAllocatesNothing)
{
    auto& bridge = *rack.bridge;
    for (int t = 0; t < BridgeRack::kTracks; ++t)
    {
        bridge.post ({ quor::event::Button, t, 0.0f });
        bridge.post ({ quor::event::ToggleStep, 0, 0.0f });
    }
    bridge.requestTempo (30);
    renderWatched (kBlock);
    startCounting();

    for (int i = 0; i < 64; ++i)
    {
        bridge.post ({ quor::event::Stop, 0, 0.0f });
        bridge.post ({ quor::event::Play, 0, 0.0f });
        renderWatched (1);
    }
    ASSERT_EQ (bridge.queuedNoteOffs(), kavra::studio::SeqToRackSource::kNoteOffQueueCapacity);

    // The queue holds its note-offs for samples 12064 to 12127; the third block below spans
    // 8320 to 12415.
    renderWatched (kPrepared);
    renderWatched (kPrepared);
    ASSERT_EQ (bridge.queuedNoteOffs(), kavra::studio::SeqToRackSource::kNoteOffQueueCapacity);
    // A sequencer-role device fills most of its own share of the same buffer in that block,
    // spread over all sixteen tracks: one track alone may take only its plug-in's share.
    for (int i = 0; i < 3600; ++i) // 32400 bytes of its 32768
    {
        auto message = juce::MidiMessage::controllerEvent (1 + i % 16, 1, i % 128);
        message.setTimeStamp (testplugins::nowSeconds());
        rack.master.sequencerCollector().addMessageToQueue (message);
    }
    renderWatched (kPrepared);
    EXPECT_EQ (bridge.queuedNoteOffs(), 0);
    expectNothingOfOursAllocatedOrLocked (64 + 3);
}
