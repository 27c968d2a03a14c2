#include "quor/host/MidiCollector.h"

#include <gtest/gtest.h>

#include <vector>

using quor::host::MidiCollector;

namespace
{

struct Late
{
    const char* name;
    int blockSize;
    double blocksLate; // how long after the last block this one comes, in blocks
};

std::ostream& operator<< (std::ostream& out, const Late& late)
{
    return out << late.name;
}

class LateBlocks : public testing::TestWithParam<Late>
{
};

// A short note played and let go just after a block, the next of which comes late: the late
// block still gets the note-on, then the note-off, inside itself. JUCE's own collector dropped
// what came before the last 32 blocks' time, both here; a note-off lost alone hangs its note.
TEST_P (LateBlocks, KeepEveryMessageInOrder)
{
    const auto [name, blockSize, blocksLate] = GetParam();
    constexpr double rate = 48000.0;
    const auto blockMs = 1000.0 * blockSize / rate;

    MidiCollector collector;
    collector.reset (rate);
    juce::MidiBuffer block;
    const auto start = juce::Time::getMillisecondCounterHiRes();
    collector.removeNextBlockOfMessages (block, blockSize, start);

    const auto stamped = [start] (juce::MidiMessage m, double afterMs)
    {
        m.setTimeStamp ((start + afterMs) * 0.001);
        return m;
    };
    collector.addMessageToQueue (
        stamped (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 1.0));
    collector.addMessageToQueue (stamped (juce::MidiMessage::noteOff (1, 60), 2.0));

    block.clear();
    collector.removeNextBlockOfMessages (block, blockSize, start + blocksLate * blockMs);

    std::vector<juce::MidiMessage> got;
    for (const auto meta : block)
    {
        EXPECT_GE (meta.samplePosition, 0);
        EXPECT_LT (meta.samplePosition, blockSize);
        got.push_back (meta.getMessage());
    }
    ASSERT_EQ (got.size(), 2u);
    EXPECT_TRUE (got[0].isNoteOn());
    EXPECT_TRUE (got[1].isNoteOff());

    // Nothing is left for the next block.
    block.clear();
    collector.removeNextBlockOfMessages (block, blockSize, start + (blocksLate + 1) * blockMs);
    EXPECT_TRUE (block.isEmpty());
}

INSTANTIATE_TEST_SUITE_P (Collector, LateBlocks,
                          testing::Values (Late{ "OnTime64", 64, 1.0 },
                                           Late{ "TenBlocksLate64", 64, 10.0 },
                                           Late{ "ThirtyThreeBlocksLate64", 64, 33.0 },
                                           Late{ "HalfASecondLate64", 64, 375.0 },
                                           Late{ "ThirtyThreeBlocksLate1024", 1024, 33.0 }),
                          [] (const auto& info) { return std::string (info.param.name); });

} // namespace
