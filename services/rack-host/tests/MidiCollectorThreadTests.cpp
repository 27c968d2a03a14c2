#include "quor/host/MidiCollector.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

// Two MIDI input threads feed one collector while a third takes blocks as the audio thread
// does. Run under ThreadSanitizer (KAVRA_SANITIZE=thread) this is the check of the hand-over;
// in any build it shows that each input's messages all come out, in the order it sent them.
// The clock is given, not read, so that a slow machine never meets the one-second rule. A
// collector with a share per channel leaves one channel's messages waiting while it takes the
// other's, and the inputs squeeze out what lies taken between them.

using quor::host::MidiCollector;

class MidiCollectorThreads : public testing::TestWithParam<MidiCollector::ShareBy>
{
};

TEST_P (MidiCollectorThreads, TwoInputsFeedWhileTheAudioThreadTakesAndNothingIsLost)
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 64;
    constexpr double blockMs = 1000.0 * blockSize / rate;
    constexpr int perInput = 50000;
    constexpr double start = 1.0e7;
    MidiCollector collector (MidiCollector::kDefaultBytesPerBlock,
                             MidiCollector::kDefaultMessagesPerBlock, GetParam());
    collector.reset (rate);
    juce::MidiBuffer block;
    block.ensureSize ((size_t) MidiCollector::kDefaultBytesPerBlock);
    collector.removeNextBlockOfMessages (block, blockSize, start);

    std::atomic<int> inputsDone{ 0 };
    const auto feed = [&] (int channel)
    {
        for (int i = 0; i < perInput; ++i)
        {
            auto message = juce::MidiMessage::controllerEvent (channel, (i / 128) % 120, i % 128);
            message.setTimeStamp (0.001 * start);
            collector.addMessageToQueue (message, start);
        }
        inputsDone.fetch_add (1);
    };

    std::vector<int> next (3, 0); // per channel: the index of the message expected next
    int outOfOrder = 0;
    const auto take = [&]
    {
        auto now = start;
        for (;;)
        {
            const auto finished = inputsDone.load() == 2;
            block.clear();
            collector.removeNextBlockOfMessages (block, blockSize, now += blockMs);
            for (const auto meta : block)
            {
                const auto m = meta.getMessage();
                auto& expected = next[(size_t) m.getChannel()];
                if (m.getControllerNumber() != (expected / 128) % 120 ||
                    m.getControllerValue() != expected % 128)
                    ++outOfOrder;
                ++expected;
            }
            if (finished && block.isEmpty())
                return;
        }
    };

    std::thread audio (take);
    std::thread first (feed, 1), second (feed, 2);
    first.join();
    second.join();
    audio.join();

    EXPECT_EQ (outOfOrder, 0);
    EXPECT_EQ (next[1], perInput);
    EXPECT_EQ (next[2], perInput);
}

INSTANTIATE_TEST_SUITE_P (
    Collector, MidiCollectorThreads,
    testing::Values (MidiCollector::ShareBy::source, MidiCollector::ShareBy::channel),
    [] (const auto& info)
    { return info.param == MidiCollector::ShareBy::source ? "OneShare" : "ShareByChannel"; });
