// Two threads over the snapshot hand-over: a writer publishing millions of times and a reader
// polling. Run it under ThreadSanitizer (-DKAVRA_SANITIZE=thread) to check the hand-over itself;
// in any build it checks that no read is torn and no read goes backwards.

#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <thread>

namespace quor::test
{
namespace
{
// Every field carries the sequence number, so a torn copy shows as a mismatch.
struct Stamp
{
    std::array<std::uint64_t, 24> copies{};
};

TEST (TripleBufferStress, MillionsOfPublicationsNeverTearOrGoBack)
{
    constexpr std::uint64_t kPublications = 3'000'000;
    TripleBuffer<Stamp> buffer;
    std::atomic<bool> done{ false };

    std::thread writer (
        [&]
        {
            for (std::uint64_t seq = 1; seq <= kPublications; ++seq)
            {
                auto& slot = buffer.writeSlot();
                slot.copies.fill (seq);
                buffer.publish();
            }
            done = true;
        });

    std::uint64_t last = 0, reads = 0, changes = 0, torn = 0, backwards = 0;
    while (!done.load() || buffer.hasNewData())
    {
        const auto& stamp = buffer.read();
        const auto seq = stamp.copies[0];
        for (auto v : stamp.copies)
            torn += v != seq ? 1 : 0;
        backwards += seq < last ? 1 : 0;
        changes += seq != last ? 1 : 0;
        last = seq;
        ++reads;
    }
    writer.join();
    EXPECT_EQ (torn, 0u);
    EXPECT_EQ (backwards, 0u);
    EXPECT_EQ (last, kPublications); // the final publication is always seen
    EXPECT_GT (changes, 1u);
    RecordProperty ("reads", static_cast<int> (reads));
}

TEST (TripleBufferStress, EngineSnapshotsArriveWholeAndInOrder)
{
    auto engine = makeEngine();
    configureBusyPattern (*engine);
    engine->play();
    TripleBufferSnapshot buffer;
    std::atomic<bool> done{ false };
    constexpr int kBlocks = 40'000;
    engine->publishSnapshot (buffer); // as the owner does before audio starts

    std::thread audio (
        [&]
        {
            const AudioProcessContext ctx{ 48000.0, 64, 0 };
            for (int block = 0; block < kBlocks; ++block)
            {
                engine->process (ctx, nullptr, 64);
                engine->publishSnapshot (buffer);
            }
            done = true;
        });

    double lastBeat = -1.0;
    int backwards = 0, inconsistent = 0;
    while (!done.load() || buffer.hasNewData())
    {
        const auto& s = buffer.read();
        backwards += s.beatPosition < lastBeat ? 1 : 0;
        lastBeat = s.beatPosition;
        for (int t = 0; t < kTrackCount; ++t)
            inconsistent += s.tracks[static_cast<std::size_t> (t)].hue !=
                            static_cast<std::uint32_t> ((t * 211) % 360);
        inconsistent += s.panel.stepCounter != s.tracks[0].stepCounter ? 1 : 0;
    }
    audio.join();
    EXPECT_EQ (backwards, 0);
    EXPECT_EQ (inconsistent, 0);
    EXPECT_NEAR (lastBeat, kBlocks * 64.0 * 123.0 / 60.0 / 48000.0, 1e-6);
}
} // namespace
} // namespace quor::test
