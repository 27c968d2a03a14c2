// A dense burst through one MIDI collector, as the master processor holds it: each block takes
// no more than the room its buffer keeps for the source and, for each voice, the source's share
// of the voice's events, everything comes out in order within the following blocks, and nothing
// allocates on the audio thread. Counted by the hooks of this executable (RealtimeHooks.cpp).
// The burst's channels take turns, so a block's bytes run out before any channel's share: the
// order holds across the channels too.

#include "RealtimeHooks.h"
#include "quor/host/MasterProcessor.h"
#include "quor/host/MidiCollector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

using quor::host::MasterProcessor;
using quor::host::MidiCollector;
using realtime::record;
using realtime::watching;

namespace
{

constexpr double kRate = 48000.0;
constexpr int kBlock = 64;
constexpr double kBlockMs = 1000.0 * kBlock / kRate;
constexpr int kReserve = MasterProcessor::kMidiBytesPerSource;
constexpr int kMessages = MasterProcessor::kMidiMessagesPerSource;

using ShareBy = MidiCollector::ShareBy;

struct Burst
{
    int messages;
    double lateMs; // how long the block after the burst comes after the one before it
    ShareBy shareBy;
};

std::ostream& operator<< (std::ostream& out, const Burst& b)
{
    return out << b.messages << " messages, block after " << b.lateMs << " ms, shares by "
               << (b.shareBy == ShareBy::source ? "source" : "channel");
}

// The most messages of one share in `block`: all of them for a collector that shares by
// source, the busiest channel's for one that shares by channel.
int mostOfOneShare (const juce::MidiBuffer& block, ShareBy shareBy)
{
    if (shareBy == ShareBy::source)
        return block.getNumEvents();
    std::array<int, 17> perChannel{};
    for (const auto meta : block)
        ++perChannel[(size_t) meta.getMessage().getChannel()];
    return *std::max_element (perChannel.begin(), perChannel.end());
}

// Message i of a burst, distinct for every i below 245,760: controllers on all sixteen
// channels, as an MPE controller or a DAW's automation sends them. The last is a note-off.
juce::MidiMessage burstMessage (int i, int count)
{
    if (i == count - 1)
        return juce::MidiMessage::noteOff (1, 60);
    return juce::MidiMessage::controllerEvent (1 + i % 16, (i / 16 / 128) % 120, (i / 16) % 128);
}

std::vector<juce::uint8> bytesOf (const juce::MidiMessage& m)
{
    return { m.getRawData(), m.getRawData() + m.getRawDataSize() };
}

class CollectorBursts : public testing::TestWithParam<Burst>
{
};

// The burst is stamped evenly between the last block and the next, which comes `lateMs` after
// it; the blocks after that come on time until the collector is empty.
TEST_P (CollectorBursts, EveryBlockFitsItsBufferAndEveryMessageComesOutInOrder)
{
    ASSERT_TRUE (realtime::hooksReady());
    const auto [count, lateMs, shareBy] = GetParam();
    MidiCollector collector (kReserve, kMessages, shareBy);
    collector.reset (kRate);
    juce::MidiBuffer block;
    block.ensureSize ((size_t) kReserve); // as the master processor keeps it
    const auto* const storage = block.data.begin();

    const double start = 1.0e7; // the counter's reading at the last block, in milliseconds
    collector.removeNextBlockOfMessages (block, kBlock, start);
    std::vector<juce::MidiMessage> sent;
    for (int i = 0; i < count; ++i)
    {
        const auto at = start + lateMs * (i + 1) / count;
        auto message = burstMessage (i, count);
        message.setTimeStamp (0.001 * at);
        collector.addMessageToQueue (message, at);
        sent.push_back (message);
    }

    std::vector<juce::MidiMessage> got;
    auto now = start + lateMs;
    const auto allocationsBefore = record.allocations.load();
    const auto freesBefore = record.frees.load();
    for (int b = 0; got.size() < sent.size() && b < 100; ++b, now += kBlockMs)
    {
        block.clear();
        watching = true;
        collector.removeNextBlockOfMessages (block, kBlock, now);
        watching = false;
        SCOPED_TRACE (testing::Message() << "block " << b);
        EXPECT_LE (block.data.size(), kReserve);
        EXPECT_LE (mostOfOneShare (block, shareBy), kMessages);
        EXPECT_EQ (block.data.begin(), storage) << "the block's buffer grew";
        for (const auto meta : block)
        {
            EXPECT_GE (meta.samplePosition, 0);
            EXPECT_LT (meta.samplePosition, kBlock);
            got.push_back (meta.getMessage());
        }
    }
    EXPECT_EQ (record.allocations.load() - allocationsBefore, 0) << "allocations taking blocks";
    EXPECT_EQ (record.frees.load() - freesBefore, 0) << "frees taking blocks";

    ASSERT_EQ (got.size(), sent.size());
    for (size_t i = 0; i < sent.size(); ++i)
    {
        ASSERT_EQ (bytesOf (got[i]), bytesOf (sent[i])) << "message " << i;
    }
    EXPECT_TRUE (got.back().isNoteOff());

    block.clear();
    collector.removeNextBlockOfMessages (block, kBlock, now);
    EXPECT_TRUE (block.isEmpty());
}

INSTANTIATE_TEST_SUITE_P (Collector, CollectorBursts,
                          testing::ValuesIn (
                              []
                              {
                                  std::vector<Burst> bursts;
                                  for (const auto shareBy : { ShareBy::source, ShareBy::channel })
                                      for (const auto count : { 100, 6000, 20000 })
                                          for (const auto late : { kBlockMs, 500.0 })
                                              bursts.push_back ({ count, late, shareBy });
                                  return bursts;
                              }()),
                          [] (const auto& info)
                          {
                              return std::to_string (info.param.messages) +
                                     (info.param.lateMs > kBlockMs ? "HalfASecondLate" : "OnTime") +
                                     (info.param.shareBy == ShareBy::source ? "" : "PerChannel");
                          });

} // namespace
