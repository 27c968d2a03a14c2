// A dense burst through one MIDI collector, as the master processor holds it: each block takes
// no more than the room its buffer keeps for the source and the source's share of a voice's
// events, everything comes out in order within the following blocks, and nothing allocates on
// the audio thread. Counted by the hooks of this
// executable (RealtimeHooks.cpp).

#include "RealtimeHooks.h"
#include "quor/host/MasterProcessor.h"
#include "quor/host/MidiCollector.h"

#include <gtest/gtest.h>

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

struct Burst
{
    int messages;
    double lateMs; // how long the block after the burst comes after the one before it
};

std::ostream& operator<< (std::ostream& out, const Burst& b)
{
    return out << b.messages << " messages, block after " << b.lateMs << " ms";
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
    const auto [count, lateMs] = GetParam();
    MidiCollector collector (kReserve, kMessages);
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
        EXPECT_LE (block.getNumEvents(), kMessages);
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
                          testing::Values (Burst{ 100, kBlockMs }, Burst{ 100, 500.0 },
                                           Burst{ 6000, kBlockMs }, Burst{ 6000, 500.0 },
                                           Burst{ 20000, kBlockMs }, Burst{ 20000, 500.0 }),
                          [] (const auto& info)
                          {
                              return std::to_string (info.param.messages) +
                                     (info.param.lateMs > kBlockMs ? "HalfASecondLate" : "OnTime");
                          });

} // namespace
