// The pool changes only outside the audio thread's read scope. These tests run a reader thread
// that behaves like the audio thread against a writer that keeps replacing samples; the
// sanitizer builds (address, thread) turn any overlap into a failure.

#include "quor/SamplePool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace quor
{
namespace
{
// Each sample's values encode its frame count, so a reader can tell torn or freed data.
float markerFor (std::uint32_t frames)
{
    return static_cast<float> (frames) / 1'000'000.0f;
}

SampleData markedSample (std::uint32_t frames)
{
    const float m = markerFor (frames);
    return { 48000, frames, 2, std::vector<float> (frames, m), std::vector<float> (frames, -m) };
}

TEST (SamplePoolThreads, WriterWaitsForTheReadScopeToEnd)
{
    SamplePool pool;
    std::atomic<bool> loaded{ false };
    std::thread writer;
    {
        const SamplePool::ReadScope scope (pool);
        ASSERT_TRUE (scope);

        writer = std::thread (
            [&]
            {
                EXPECT_EQ (pool.load (1, markedSample (64)), kSampleOk);
                loaded = true;
            });

        std::this_thread::sleep_for (std::chrono::milliseconds (50));
        EXPECT_FALSE (loaded.load());
        EXPECT_FALSE (pool.isLoaded (1));
    }

    writer.join();
    EXPECT_TRUE (loaded.load());
    EXPECT_TRUE (pool.isLoaded (1));
}

TEST (SamplePoolThreads, ScopeIsHeldAgainAfterItEnds)
{
    SamplePool pool;
    {
        const SamplePool::ReadScope first (pool);
        EXPECT_TRUE (first);
    }
    const SamplePool::ReadScope second (pool);
    EXPECT_TRUE (second);
}

// Reads like a sample voice would: checks the generation, then reads the first and last frame.
struct Reader
{
    const SamplePool& pool;
    std::atomic<bool>& stop;
    int heldScopes = 0;
    int inconsistencies = 0;
    std::array<std::uint32_t, 16> seenGeneration{};
    int generationChanges = 0;

    void run()
    {
        while (!stop.load (std::memory_order_relaxed))
            readOnce();
    }

    void readOnce()
    {
        const SamplePool::ReadScope scope (pool);

        if (!scope)
            return;

        ++heldScopes;

        for (std::uint8_t id = 1; id <= 16; ++id)
            readSlot (id);
    }

    void readSlot (std::uint8_t id)
    {
        if (pool.generation (id) != seenGeneration[id - 1u])
        {
            seenGeneration[id - 1u] = pool.generation (id);
            ++generationChanges;
        }

        const SampleData* s = pool.sample (id);

        if (s == nullptr)
            return;

        const float m = markerFor (s->frames);
        const bool consistent = s->left.size() == s->frames && s->right.size() == s->frames &&
                                s->left.front() == m && s->left.back() == m &&
                                s->right.back() == -m;
        inconsistencies += consistent ? 0 : 1;
    }
};

TEST (SamplePoolThreads, ReaderNeverSeesAHalfChangedSlot)
{
    SamplePool pool;
    std::atomic<bool> stop{ false };
    Reader reader{ pool, stop };
    std::thread audio ([&] { reader.run(); });

    for (std::uint32_t round = 0; round < 600; ++round)
    {
        const auto id = static_cast<std::uint8_t> (1 + round % 16);
        const std::uint32_t frames = 1 + (round * 7919u) % 4000u;

        if (round % 3 == 0)
            ASSERT_EQ (pool.assign (id, std::make_shared<const SampleData> (markedSample (frames))),
                       kSampleOk);
        else
            ASSERT_EQ (pool.load (id, markedSample (frames)), kSampleOk);

        if (round % 97 == 96)
            pool.clear();
    }

    stop = true;
    audio.join();

    EXPECT_GT (reader.heldScopes, 0);
    EXPECT_GT (reader.generationChanges, 0);
    EXPECT_EQ (reader.inconsistencies, 0);
}
} // namespace
} // namespace quor
