#include "quor/host/MidiCollector.h"

#include <gtest/gtest.h>

#include <limits>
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

// The messages of `collector`'s next blocks, taken `blockMs` apart from `nowMs` on, until one
// comes empty.
std::vector<juce::MidiMessage> drain (MidiCollector& collector, int blockSize, double nowMs,
                                      double blockMs)
{
    std::vector<juce::MidiMessage> got;
    juce::MidiBuffer block;
    for (int b = 0; b < 1000; ++b, nowMs += blockMs)
    {
        block.clear();
        collector.removeNextBlockOfMessages (block, blockSize, nowMs);
        if (block.isEmpty())
            break;
        for (const auto meta : block)
            got.push_back (meta.getMessage());
    }
    return got;
}

juce::MidiMessage stampedAt (juce::MidiMessage message, double ms)
{
    message.setTimeStamp (0.001 * ms);
    return message;
}

std::vector<juce::String> descriptionsOf (const std::vector<juce::MidiMessage>& messages)
{
    std::vector<juce::String> out;
    for (const auto& m : messages)
        out.push_back (m.getDescription());
    return out;
}

// While the audio device is stopped, the collector keeps one second of MIDI. A note played
// just before the last block and released just after it is let go as a whole once a message
// comes over a second after the release: the note-on went with its note-off. (The note-on
// stamped before the last block used to stay, its note-off gone, and the note hung.)
TEST (MidiCollectorOneSecondRule, DropsANoteOnWithItsNoteOff)
{
    constexpr double rate = 48000.0;
    struct Case
    {
        const char* name;
        double noteOnMs; // from the last block
    };
    for (const auto& c : { Case{ "note-on just before the last block", -0.5 },
                           Case{ "note-on after the last block", 0.5 } })
    {
        SCOPED_TRACE (c.name);
        MidiCollector collector;
        collector.reset (rate);
        juce::MidiBuffer block;
        const double last = 1.0e7;
        collector.removeNextBlockOfMessages (block, 256, last);

        const auto noteOn = juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100);
        const auto noteOff = juce::MidiMessage::noteOff (1, 60);
        const auto later = juce::MidiMessage::noteOn (1, 64, (juce::uint8) 90);
        collector.addMessageToQueue (stampedAt (noteOn, last + c.noteOnMs), last + 1.0);
        collector.addMessageToQueue (stampedAt (noteOff, last + 300.0), last + 300.0);
        collector.addMessageToQueue (stampedAt (later, last + 1400.0), last + 1400.0);

        const auto got = drain (collector, 256, last + 1500.0, 256 / rate * 1000.0);
        EXPECT_EQ (descriptionsOf (got), descriptionsOf ({ later }));
    }
}

// JUCE 7.0.5's ALSA input stamps with the 32-bit millisecond counter, which wraps after 49.7
// days since boot; a stamp of zero or from another clock is as far off. Such a message is taken
// as coming when it is added: in its place among the rest, the ones queued before it kept.
TEST (MidiCollectorStamps, AStampFarFromTheCounterIsTakenAsTheMomentTheMessageCame)
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 512;
    constexpr double blockMs = 1000.0 * blockSize / rate;
    const double fiftyDays = 50.0 * 24 * 3600 * 1000;
    struct Case
    {
        const char* name;
        double stampSeconds;
    };
    for (const auto& c :
         { Case{ "ALSA's wrapped 32-bit stamp",
                 (double) (juce::uint32) (fiftyDays + 3.01) * 0.001 },
           Case{ "zero", 0.0 }, Case{ "ten seconds old", (fiftyDays + 3.01 - 10000.0) * 0.001 },
           Case{ "a day ahead", (fiftyDays + 3.01 + 86400000.0) * 0.001 },
           Case{ "not a number", std::numeric_limits<double>::quiet_NaN() } })
    {
        SCOPED_TRACE (c.name);
        MidiCollector collector;
        collector.reset (rate);
        juce::MidiBuffer block;
        collector.removeNextBlockOfMessages (block, blockSize, fiftyDays);

        // From the keyboard, on the counter, 1 ms after the last block; from the device 3 ms
        // after it, stamped `stampSeconds`; from the keyboard again, 5 ms after it.
        const auto first = juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100);
        auto device = juce::MidiMessage::noteOff (1, 60);
        device.setTimeStamp (c.stampSeconds);
        const auto third = juce::MidiMessage::noteOn (1, 62, (juce::uint8) 100);
        collector.addMessageToQueue (stampedAt (first, fiftyDays + 1.01), fiftyDays + 1.01);
        collector.addMessageToQueue (device, fiftyDays + 3.01);
        collector.addMessageToQueue (stampedAt (third, fiftyDays + 5.01), fiftyDays + 5.01);

        collector.removeNextBlockOfMessages (block, blockSize, fiftyDays + blockMs);
        std::vector<int> positions;
        std::vector<juce::MidiMessage> got;
        for (const auto meta : block)
        {
            positions.push_back (meta.samplePosition);
            got.push_back (meta.getMessage());
        }
        EXPECT_EQ (descriptionsOf (got), descriptionsOf ({ first, device, third }));
        EXPECT_EQ (positions, (std::vector<int>{ 48, 144, 240 })) << "1, 3 and 5 ms at 48 kHz";
    }
}

// More than the reserved queue holds (two seconds of the densest stream expected) comes out
// whole while the audio device is held up: a producer grows the queue, nothing is let go.
TEST (MidiCollectorQueue, GrowsPastItsReserveAndLosesNothing)
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 1024;
    MidiCollector collector;
    collector.reset (rate);
    juce::MidiBuffer block;
    const double last = 1.0e7;
    collector.removeNextBlockOfMessages (block, blockSize, last);

    constexpr int count = 100000; // 1.3 MB queued, over half a second
    for (int i = 0; i < count; ++i)
    {
        const auto at = last + 0.005 * i;
        collector.addMessageToQueue (stampedAt (juce::MidiMessage::controllerEvent (
                                                    1 + i % 16, (i / 2048) % 120, (i / 16) % 128),
                                                at),
                                     at);
    }
    const auto got = drain (collector, blockSize, last + 600.0, 1000.0 * blockSize / rate);
    ASSERT_EQ ((int) got.size(), count);
    for (int i = 0; i < count; ++i)
    {
        const auto& m = got[(size_t) i];
        ASSERT_TRUE (m.getChannel() == 1 + i % 16 && m.getControllerNumber() == (i / 2048) % 120 &&
                     m.getControllerValue() == (i / 16) % 128)
            << "message " << i;
    }
}

// A system-exclusive message longer than a block's whole room could never be handed over; it is
// let go, and the messages around it are not held up behind it.
TEST (MidiCollectorQueue, AMessageLongerThanABlockHoldsIsLetGoAlone)
{
    constexpr double rate = 48000.0;
    MidiCollector collector (1024);
    collector.reset (rate);
    juce::MidiBuffer block;
    const double last = 1.0e7;
    collector.removeNextBlockOfMessages (block, 256, last);

    std::vector<juce::uint8> payload (2000, 0x11);
    const auto noteOn = juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100);
    const auto noteOff = juce::MidiMessage::noteOff (1, 60);
    collector.addMessageToQueue (stampedAt (noteOn, last + 1.0), last + 1.0);
    collector.addMessageToQueue (
        stampedAt (juce::MidiMessage::createSysExMessage (payload.data(), (int) payload.size()),
                   last + 2.0),
        last + 2.0);
    collector.addMessageToQueue (stampedAt (noteOff, last + 3.0), last + 3.0);

    const auto got = drain (collector, 256, last + 256 / rate * 1000.0, 256 / rate * 1000.0);
    EXPECT_EQ (descriptionsOf (got), descriptionsOf ({ noteOn, noteOff }));
}

} // namespace
