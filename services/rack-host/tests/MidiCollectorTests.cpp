#include "quor/host/MidiCollector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <numeric>
#include <set>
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

juce::MidiMessage stampedAt (juce::MidiMessage message, double ms)
{
    message.setTimeStamp (0.001 * ms);
    return message;
}

// The messages of the blocks taken `blockMs` apart from `firstBlockMs` on, with the messages of
// `timeline` (each at its stamp, in milliseconds, in order) added as their time comes, until
// a block after the last message comes empty.
std::vector<juce::MidiMessage> blocksAlong (MidiCollector& collector,
                                            const std::vector<juce::MidiMessage>& timeline,
                                            int blockSize, double firstBlockMs, double blockMs)
{
    std::vector<juce::MidiMessage> got;
    juce::MidiBuffer block;
    size_t next = 0;
    for (auto [now, b] = std::pair{ firstBlockMs, 0 }; b < 100000; now += blockMs, ++b)
    {
        for (; next < timeline.size() && 1000.0 * timeline[next].getTimeStamp() <= now; ++next)
            collector.addMessageToQueue (timeline[next], 1000.0 * timeline[next].getTimeStamp());
        block.clear();
        collector.removeNextBlockOfMessages (block, blockSize, now);
        for (const auto meta : block)
            got.push_back (meta.getMessage());
        if (next == timeline.size() && block.isEmpty())
            break;
    }
    return got;
}

// The messages of `collector`'s next blocks, taken `blockMs` apart from `nowMs` on, until one
// comes empty.
std::vector<juce::MidiMessage> drain (MidiCollector& collector, int blockSize, double nowMs,
                                      double blockMs)
{
    return blocksAlong (collector, {}, blockSize, nowMs, blockMs);
}

std::vector<juce::String> descriptionsOf (const std::vector<juce::MidiMessage>& messages)
{
    std::vector<juce::String> out;
    for (const auto& m : messages)
        out.push_back (m.getDescription());
    return out;
}

struct Stall
{
    double stallSeconds; // how long no block comes after the one that took key A
    double gapSeconds;   // from A's release to key B
};

std::ostream& operator<< (std::ostream& out, const Stall& s)
{
    return out << "no block for " << s.stallSeconds << " s, B " << s.gapSeconds << " s later";
}

class StalledBlocks : public testing::TestWithParam<Stall>
{
};

// Key A is played and a block takes it; then no block comes for a while (a stalled device, a
// machine swapping) as A is let go and key B is played and let go. The blocks after the stall
// hand over A's note-off before B: every note-on that went out gets its note-off. (B's arrival
// over a second after A's release dropped that note-off, and A sounded until a panic.)
TEST_P (StalledBlocks, EveryNoteOnThatWentOutGetsItsNoteOff)
{
    const auto [stallSeconds, gapSeconds] = GetParam();
    constexpr double rate = 48000.0;
    constexpr int blockSize = 256;
    constexpr double blockMs = 1000.0 * blockSize / rate;
    MidiCollector collector;
    collector.reset (rate);
    const double start = 1.0e7;

    const auto aOn = stampedAt (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), start + 1.0);
    const auto aOff = stampedAt (juce::MidiMessage::noteOff (1, 60), start + 100.0);
    const auto bAt = start + 100.0 + 1000.0 * gapSeconds;
    const auto bOn = stampedAt (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 90), bAt);
    const auto bOff = stampedAt (juce::MidiMessage::noteOff (1, 64), bAt + 100.0);

    auto got = blocksAlong (collector, { aOn }, blockSize, start, blockMs);
    ASSERT_EQ (descriptionsOf (got), descriptionsOf ({ aOn })) << "the blocks before the stall";
    // The blocks above end at the third, which found the queue empty.
    const auto after = blocksAlong (collector, { aOff, bOn, bOff }, blockSize,
                                    start + 2 * blockMs + 1000.0 * stallSeconds, blockMs);
    got.insert (got.end(), after.begin(), after.end());
    EXPECT_EQ (descriptionsOf (got), descriptionsOf ({ aOn, aOff, bOn, bOff }));
}

INSTANTIATE_TEST_SUITE_P (OneSecondRule, StalledBlocks,
                          testing::ValuesIn (
                              []
                              {
                                  std::vector<Stall> stalls;
                                  for (const auto stall : { 0.5, 1.5, 2.5 })
                                      for (const auto gap : { 0.5, 1.0, 2.0 })
                                          stalls.push_back ({ stall, gap });
                                  return stalls;
                              }()),
                          [] (const auto& info)
                          {
                              return "Stall" +
                                     std::to_string ((int) (1000 * info.param.stallSeconds)) +
                                     "msGap" +
                                     std::to_string ((int) (1000 * info.param.gapSeconds)) + "ms";
                          });

// While the audio device is stopped, the collector keeps one second of MIDI, and every release
// older than that: a message stamped 300 ms after the last block, then one 1.4 s after it. A
// release stays queued whether its note-on went out or not (the voice's table of sounding notes
// keeps a note-off for a silent note from it); whatever else is older is let go.
TEST (MidiCollectorOneSecondRule, KeepsEveryReleaseAndLetsTheRestGo)
{
    constexpr double rate = 48000.0;
    struct Case
    {
        const char* name;
        juce::MidiMessage message;
        bool kept;
    };
    const Case cases[] = {
        { "note-off", juce::MidiMessage::noteOff (3, 60), true },
        { "note-on at velocity 0", juce::MidiMessage::noteOn (3, 60, (juce::uint8) 0), true },
        { "sustain pedal up", juce::MidiMessage::controllerEvent (3, 64, 0), true },
        { "sustain pedal at 63", juce::MidiMessage::controllerEvent (3, 64, 63), true },
        { "All Sound Off", juce::MidiMessage::allSoundOff (3), true },
        { "All Notes Off", juce::MidiMessage::allNotesOff (3), true },
        { "sustain pedal down", juce::MidiMessage::controllerEvent (3, 64, 64), false },
        { "note-on", juce::MidiMessage::noteOn (3, 60, (juce::uint8) 100), false },
        { "modulation", juce::MidiMessage::controllerEvent (3, 1, 0), false },
        { "pitch wheel", juce::MidiMessage::pitchWheel (3, 0), false },
        { "program change", juce::MidiMessage::programChange (3, 5), false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        MidiCollector collector;
        collector.reset (rate);
        const double last = 1.0e7;
        const auto old = stampedAt (c.message, last + 300.0);
        const auto later =
            stampedAt (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 90), last + 1400.0);
        const auto blockMs = 256 / rate * 1000.0;
        drain (collector, 256, last, blockMs);
        for (const auto& m : { old, later })
            collector.addMessageToQueue (m, 1000.0 * m.getTimeStamp());

        const auto got = drain (collector, 256, last + 1500.0, blockMs);
        EXPECT_EQ (descriptionsOf (got),
                   descriptionsOf (c.kept ? std::vector{ old, later } : std::vector{ later }));
    }
}

// Half a minute of notes, pedal and All Notes Off on two channels while the audio device is
// stopped: the collector keeps the last second and one of each release before it, no more.
// Nothing is left sounding once the device runs again.
TEST (MidiCollectorOneSecondRule, AStoppedDeviceGathersOneOfEachReleaseBeforeTheLastSecond)
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 256;
    MidiCollector collector;
    collector.reset (rate);
    const double last = 1.0e7;
    const auto blockMs = 1000.0 * blockSize / rate;
    drain (collector, blockSize, last, blockMs);

    // Each 10 ms, on channel 1 then 2: a note-on, its note-off, and each second the pedal down,
    // then up, then All Notes Off.
    constexpr int steps = 3000;
    int lastSecond = 0; // messages stamped in the last second
    for (int i = 0; i < steps; ++i)
    {
        const auto at = last + 10.0 * (i + 1);
        const auto channel = 1 + i % 2;
        std::vector<juce::MidiMessage> step{ juce::MidiMessage::noteOn (channel, i % 128,
                                                                        (juce::uint8) 100),
                                             juce::MidiMessage::noteOff (channel, i % 128) };
        if (i % 100 == 0)
            step.push_back (juce::MidiMessage::controllerEvent (channel, 64, 127));
        if (i % 100 == 50)
            step.push_back (juce::MidiMessage::controllerEvent (channel, 64, 0));
        if (i % 100 == 99)
            step.push_back (juce::MidiMessage::allNotesOff (channel));
        for (const auto& m : step)
            collector.addMessageToQueue (stampedAt (m, at), at);
        if (at >= last + 10.0 * steps - 1000.0)
            lastSecond += (int) step.size();
    }

    const auto got = drain (collector, blockSize, last + 10.0 * steps + 1.0, blockMs);
    // One note-off per note and channel, one pedal-up and one All Notes Off per channel.
    EXPECT_LE ((int) got.size(), lastSecond + 2 * (128 + 2));
    EXPECT_GE ((int) got.size(), lastSecond);
    std::set<std::pair<int, int>> sounding;
    std::set<int> pedalsDown;
    for (const auto& m : got)
    {
        if (m.isNoteOn())
            sounding.insert ({ m.getChannel(), m.getNoteNumber() });
        else if (m.isNoteOff())
            sounding.erase ({ m.getChannel(), m.getNoteNumber() });
        else if (m.isSustainPedalOn())
            pedalsDown.insert (m.getChannel());
        else if (m.isSustainPedalOff())
            pedalsDown.erase (m.getChannel());
    }
    EXPECT_TRUE (sounding.empty());
    EXPECT_TRUE (pedalsDown.empty());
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

// Message i of a test stream: distinct for every i below 245,760, on channel 1 + i % 16.
juce::MidiMessage numbered (int i)
{
    return juce::MidiMessage::controllerEvent (1 + i % 16, (i / 16 / 128) % 120, (i / 16) % 128);
}

int numberOf (const juce::MidiMessage& m)
{
    return (m.getControllerNumber() * 128 + m.getControllerValue()) * 16 + m.getChannel() - 1;
}

// Sources whose stamps disagree send messages out of stamp order: a little (a device stamping in
// whole milliseconds beside the keyboard's precise stamps), far (sources 100 and 200 ms apart),
// before everything queued, and at random. Blocks that take a few at a time then hand each
// share's messages over in the order of their stamps, those with one stamp in the order they
// came, however they arrived.
TEST (MidiCollectorOrder, MessagesArrivingOutOfStampOrderComeOutInStampOrder)
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 256;
    constexpr double blockMs = 1000.0 * blockSize / rate;
    constexpr int count = 3000;
    juce::Random random (20261216);
    std::vector<double> randomMs;
    for (int i = 0; i < count; ++i)
        randomMs.push_back (1.0 + 0.5 * random.nextInt (800));
    struct Case
    {
        const char* name;
        std::function<double (int)> msOf; // message i's stamp after the last block
    };
    const Case cases[] = {
        { "whole milliseconds beside precise stamps",
          [] (int i) { return i % 2 == 0 ? 1.0 + 0.1 * i : std::floor (1.0 + 0.1 * i); } },
        { "each third a little late",
          [] (int i) { return 1.0 + 0.1 * i - (i % 3 == 0 ? 0.25 : 0); } },
        { "two sources 200 ms apart", [] (int i) { return (i % 2 == 0 ? 201.0 : 1.0) + 0.1 * i; } },
        { "three sources 100 ms apart", [] (int i) { return 1.0 + 100.0 * (i % 3) + 0.1 * i; } },
        { "each newer message stamped before all", [] (int i) { return 400.0 - 0.1 * i; } },
        { "at random, many stamps shared", [&] (int i) { return randomMs[(size_t) i]; } },
    };
    for (const auto shareBy : { MidiCollector::ShareBy::source, MidiCollector::ShareBy::channel })
        for (const auto& c : cases)
        {
            SCOPED_TRACE (testing::Message()
                          << c.name
                          << (shareBy == MidiCollector::ShareBy::source ? "" : ", by channel"));
            MidiCollector collector (MidiCollector::kDefaultBytesPerBlock, 16, shareBy);
            collector.reset (rate);
            const double last = 1.0e7;
            drain (collector, blockSize, last, blockMs);
            for (int i = 0; i < count; ++i)
                collector.addMessageToQueue (stampedAt (numbered (i), last + c.msOf (i)),
                                             last + 400.0);

            std::vector<int> expected (count);
            std::iota (expected.begin(), expected.end(), 0);
            std::stable_sort (expected.begin(), expected.end(),
                              [&] (int a, int b) { return c.msOf (a) < c.msOf (b); });
            std::vector<int> got;
            for (const auto& m : drain (collector, blockSize, last + 400.0, blockMs))
                got.push_back (numberOf (m));
            ASSERT_EQ (got.size(), expected.size());
            const auto onChannel = [] (const std::vector<int>& numbers, int channel)
            {
                std::vector<int> out;
                for (const auto n : numbers)
                    if (n % 16 == channel)
                        out.push_back (n);
                return out;
            };
            if (shareBy == MidiCollector::ShareBy::source)
            {
                EXPECT_EQ (got, expected);
            }
            for (int channel = 0; channel < 16; ++channel)
                ASSERT_EQ (onChannel (got, channel), onChannel (expected, channel))
                    << "channel " << channel + 1;
        }
}

} // namespace
