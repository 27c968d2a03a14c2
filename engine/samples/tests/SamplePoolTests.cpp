// The sample pool's rules: slot ids, sample checks, the frame budget across replacements,
// shared samples, clearing, and the generation that tells voices a slot has changed.

#include "WavTestFiles.h"
#include "quor/SamplePool.h"

#include <gtest/gtest.h>

#include <limits>

namespace quor
{
namespace
{
using namespace quor::test;

// Builds a sample whose left and right lists both hold `frames` copies of `value`, with channels
// set to 1. Passing 0 frames gives empty lists, which the pool refuses as malformed.
SampleData makeSample (std::uint32_t frames, float value = 0.25f, std::uint32_t rate = 48000)
{
    return { rate, frames, 1, std::vector<float> (frames, value),
             std::vector<float> (frames, value) };
}

// Wraps makeSample in a shared const sample. Its default value of 0.5 differs from makeSample's
// 0.25.
std::shared_ptr<const SampleData> makeShared (std::uint32_t frames, float value = 0.5f)
{
    return std::make_shared<const SampleData> (makeSample (frames, value));
}

// What a refused change must leave untouched.
struct PoolPicture
{
    // The pool's total frame count. Comparing it shows that a refusal did not change the budget.
    std::uint32_t used;
    // The pointer held by each slot, at index id - 1. An equal pointer means the very same object
    // is still in place, not just equal data.
    std::array<const SampleData*, 16> samples;
    std::array<std::uint32_t, 16> generations;
    std::array<std::uint32_t, 16> frames;

    // Reads slots 1 to 16 through the public accessors only. An empty slot records a null pointer
    // and 0 frames.
    static PoolPicture of (const SamplePool& pool)
    {
        PoolPicture p{};
        p.used = pool.usedFrames();
        for (std::uint8_t id = 1; id <= 16; ++id)
        {
            p.samples[id - 1u] = pool.sample (id);
            p.generations[id - 1u] = pool.generation (id);
            p.frames[id - 1u] = p.samples[id - 1u] ? p.samples[id - 1u]->frames : 0;
        }
        return p;
    }

    // The defaulted equality compares every field memberwise, so one EXPECT_EQ catches a changed
    // pointer, generation, frame count or total.
    bool operator== (const PoolPicture&) const = default;
};

// Each test gets its own freshly constructed pool, so budgets and generations never carry over
// between tests.
class SamplePoolTest : public ::testing::Test
{
protected:
    SamplePool pool;
};

TEST_F (SamplePoolTest, InvalidIdsAreRefusedEverywhere)
{
    const auto wav = monoWav16 (4);

    // Ids 0, 17 and 255 lie on both sides of the valid range 1 to 16, including the largest
    // uint8_t.
    for (const std::uint8_t id : { 0, 17, 255 })
    {
        // The cast to int makes the trace print the id as a number rather than as a character.
        SCOPED_TRACE (int (id));
        EXPECT_FALSE (SamplePool::idValid (id));
        EXPECT_EQ (pool.load (id, makeSample (4)), kSampleBadSlot);
        EXPECT_EQ (pool.assign (id, makeShared (4)), kSampleBadSlot);
        EXPECT_EQ (pool.loadWav (id, wav), kSampleBadSlot);
        EXPECT_EQ (pool.sample (id), nullptr);
        EXPECT_FALSE (pool.isLoaded (id));
        EXPECT_EQ (pool.generation (id), 0u);
    }

    EXPECT_TRUE (SamplePool::idValid (1));
    EXPECT_TRUE (SamplePool::idValid (16));
    EXPECT_EQ (pool.usedFrames(), 0u);
}

TEST_F (SamplePoolTest, EmptySlotsGiveNoSample)
{
    for (std::uint8_t id = 1; id <= 16; ++id)
    {
        EXPECT_FALSE (pool.isLoaded (id));
        EXPECT_EQ (pool.sample (id), nullptr);
    }
}

// Slot 3 is filled first so each case also checks that a refused replacement keeps the old sample.
// Slot 4 stays empty to check refusal into an empty slot.
TEST_F (SamplePoolTest, LoadAndAssignRefuseMalformedSamples)
{
    ASSERT_EQ (pool.load (3, makeSample (10)), kSampleOk);
    const auto before = PoolPicture::of (pool);

    auto shortLeft = makeSample (10);
    shortLeft.left.pop_back();
    auto longRight = makeSample (10);
    longRight.right.push_back (0.0f);
    auto noRate = makeSample (10, 0.25f, 0);
    auto withNaN = makeSample (10);
    withNaN.right[9] = std::numeric_limits<float>::quiet_NaN();
    auto withInf = makeSample (10);
    withInf.left[0] = -std::numeric_limits<float>::infinity();
    auto tooLoud = makeSample (10);
    tooLoud.left[5] = 1.0001f;
    // Lists of 10 values with frames set to 0, so the lengths disagree with the declared count.
    auto listsButNoFrames = makeSample (10);
    listsButNoFrames.frames = 0;

    // Each malformed sample goes through load into both the occupied and the empty slot, and
    // through assign.
    const std::pair<const char*, SampleData> cases[] = {
        { "no frames", makeSample (0) },  { "lists longer than frames", listsButNoFrames },
        { "sample rate 0", noRate },      { "left list short", shortLeft },
        { "right list long", longRight }, { "NaN", withNaN },
        { "infinity", withInf },          { "above full scale", tooLoud },
    };

    for (const auto& [name, data] : cases)
    {
        SCOPED_TRACE (name);
        EXPECT_EQ (pool.load (3, data), kSampleMalformed);
        EXPECT_EQ (pool.load (4, data), kSampleMalformed);
        EXPECT_EQ (pool.assign (4, std::make_shared<const SampleData> (data)), kSampleMalformed);
        // An unchanged picture proves the refusal moved no generation and freed or counted no
        // frames.
        EXPECT_EQ (PoolPicture::of (pool), before);
    }

    // A null shared pointer is refused as malformed, not as a bad slot.
    EXPECT_EQ (pool.assign (4, nullptr), kSampleMalformed);
    EXPECT_EQ (PoolPicture::of (pool), before);
}

// Exactly -1 and +1 are accepted, so the full-scale check is inclusive at both ends.
TEST_F (SamplePoolTest, FullScaleValuesAreAccepted)
{
    auto data = makeSample (2);
    data.left = { -1.0f, 1.0f };
    EXPECT_EQ (pool.load (1, data), kSampleOk);
}

TEST_F (SamplePoolTest, BudgetCountsReplacedSamplesOnce)
{
    // With the 2,880,000-frame limit, adding 1,000,000 to these 2,000,000 frames would reach
    // 3,000,000, so slot 2 is refused.
    ASSERT_EQ (pool.load (1, makeSample (2'000'000)), kSampleOk);
    EXPECT_EQ (pool.usedFrames(), 2'000'000u);

    const auto before = PoolPicture::of (pool);
    EXPECT_EQ (pool.load (2, makeSample (1'000'000)), kSampleOverBudget);
    EXPECT_EQ (pool.assign (2, makeShared (1'000'000)), kSampleOverBudget);
    EXPECT_EQ (PoolPicture::of (pool), before);

    // Replacing slot 1 frees its old frames first.
    ASSERT_EQ (pool.load (1, makeSample (1'500'000)), kSampleOk);
    EXPECT_EQ (pool.usedFrames(), 1'500'000u);
    // This fits only because slot 1 now counts 1,500,000 frames: 1,500,000 + 1,000,000 =
    // 2,500,000. Had the old 2,000,000 stayed counted, the earlier reload would already have
    // failed.
    ASSERT_EQ (pool.load (2, makeSample (1'000'000)), kSampleOk);
    EXPECT_EQ (pool.usedFrames(), 2'500'000u);
}

TEST_F (SamplePoolTest, BudgetIsInclusive)
{
    EXPECT_EQ (SamplePool::maxFrames(), 2'880'000u);
    ASSERT_EQ (pool.load (1, makeSample (2'879'999)), kSampleOk);
    // 2,879,999 + 2 = 2,880,001 exceeds the limit, while + 1 reaches exactly 2,880,000 and is
    // accepted.
    EXPECT_EQ (pool.load (2, makeSample (2)), kSampleOverBudget);
    ASSERT_EQ (pool.load (2, makeSample (1)), kSampleOk);
    EXPECT_EQ (pool.usedFrames(), SamplePool::maxFrames());
    EXPECT_EQ (pool.assign (3, makeShared (1)), kSampleOverBudget);
    // Reloading slot 1 frees its 2,879,999 frames but keeps slot 2's 1 frame. So 2,880,000 new
    // frames give 2,880,001 and are refused, while 2,879,999 give exactly the limit.
    EXPECT_EQ (pool.load (1, makeSample (2'880'000)), kSampleOverBudget);
    EXPECT_EQ (pool.load (1, makeSample (2'879'999)), kSampleOk);
}

TEST_F (SamplePoolTest, AssignedSampleIsSharedAndCounted)
{
    const auto shared = makeShared (1'000);
    ASSERT_EQ (pool.load (5, makeSample (2'000)), kSampleOk);
    ASSERT_EQ (pool.assign (5, shared), kSampleOk);

    EXPECT_TRUE (pool.isLoaded (5));
    EXPECT_EQ (pool.sample (5), shared.get());
    // The slot's former 2,000 own frames are no longer counted; only the 1,000 shared frames are.
    EXPECT_EQ (pool.usedFrames(), 1'000u);
    // Two owners: this test's copy and the pool's slot.
    EXPECT_EQ (shared.use_count(), 2);

    // Budget check of a replacement counts the shared frames, not the old own ones.
    ASSERT_EQ (pool.load (6, makeSample (2'879'000)), kSampleOk);
    // Slot 6 plus slot 5 is 2,879,000 + 1,000 = 2,880,000. Swapping the 1,000 shared frames for
    // 1,001 gives 2,880,001, so the refusal shows the shared frames are what the check subtracts.
    EXPECT_EQ (pool.load (5, makeSample (1'001)), kSampleOverBudget);
    EXPECT_EQ (pool.sample (5), shared.get());
}

TEST_F (SamplePoolTest, LoadReleasesTheSharedSample)
{
    auto shared = makeShared (100);
    // The sample is moved into the pool, so the slot holds the only strong reference and expiry
    // shows exactly when the pool lets go.
    const std::weak_ptr<const SampleData> watch = shared;
    ASSERT_EQ (pool.assign (2, std::move (shared)), kSampleOk);
    EXPECT_FALSE (watch.expired());

    // A value of -0.5 differs from makeShared's 0.5, so left[0] shows that the new data replaced
    // the shared sample.
    ASSERT_EQ (pool.load (2, makeSample (300, -0.5f)), kSampleOk);
    EXPECT_TRUE (watch.expired());
    ASSERT_NE (pool.sample (2), nullptr);
    EXPECT_EQ (pool.sample (2)->frames, 300u);
    EXPECT_EQ (pool.sample (2)->left[0], -0.5f);
    EXPECT_EQ (pool.usedFrames(), 300u);
}

TEST_F (SamplePoolTest, OneSharedSampleInManySlotsCountsInEach)
{
    const auto shared = makeShared (1'000'000);
    EXPECT_EQ (pool.assign (1, shared), kSampleOk);
    EXPECT_EQ (pool.assign (2, shared), kSampleOk);
    // Each slot counts the shared object in full: 1,000,000 + 1,000,000 fits, but a third copy
    // would bring the total to 3,000,000.
    EXPECT_EQ (pool.assign (3, shared), kSampleOverBudget);
    EXPECT_EQ (pool.usedFrames(), 2'000'000u);
}

TEST_F (SamplePoolTest, ClearEmptiesEverySlotAndReleasesReferences)
{
    auto shared = makeShared (10);
    const std::weak_ptr<const SampleData> watch = shared;
    ASSERT_EQ (pool.assign (16, std::move (shared)), kSampleOk);
    ASSERT_EQ (pool.load (1, makeSample (20)), kSampleOk);

    pool.clear();

    EXPECT_TRUE (watch.expired());
    EXPECT_EQ (pool.usedFrames(), 0u);
    for (std::uint8_t id = 1; id <= 16; ++id)
    {
        EXPECT_FALSE (pool.isLoaded (id));
        EXPECT_EQ (pool.sample (id), nullptr);
    }

    // After clear the whole budget is free again, so a sample of exactly maxFrames loads.
    EXPECT_EQ (pool.load (1, makeSample (SamplePool::maxFrames())), kSampleOk);
}

TEST_F (SamplePoolTest, GenerationMovesOnEveryChangeOfThatSlotOnly)
{
    const auto g1 = pool.generation (1);
    const auto g2 = pool.generation (2);

    ASSERT_EQ (pool.load (1, makeSample (10)), kSampleOk);
    const auto afterLoad = pool.generation (1);
    EXPECT_NE (afterLoad, g1);
    EXPECT_EQ (pool.generation (2), g2);

    EXPECT_EQ (pool.load (1, makeSample (0)), kSampleMalformed);
    // maxFrames + 1 frames are over budget on their own, whatever the other slots hold.
    EXPECT_EQ (pool.load (1, makeSample (SamplePool::maxFrames() + 1)), kSampleOverBudget);
    EXPECT_EQ (pool.generation (1), afterLoad);

    ASSERT_EQ (pool.assign (1, makeShared (10)), kSampleOk);
    const auto afterAssign = pool.generation (1);
    EXPECT_NE (afterAssign, afterLoad);

    pool.clear();
    EXPECT_NE (pool.generation (1), afterAssign);
    // Clear moves the generation even of slot 2, which was never loaded.
    EXPECT_NE (pool.generation (2), g2);
}

// ---- loadWav ------------------------------------------------------------------------------------

TEST_F (SamplePoolTest, LoadWavDecodesIntoTheSlot)
{
    // The interleaved values are L0, R0, L1, R1. Divided by 8,388,608 they give left {0.5, 0} and
    // right {-0.5, 8388607/8388608}.
    ASSERT_EQ (pool.loadWav (7, pcmWav (2, 44100, 24, { 4194304, -4194304, 0, 8388607 })),
               kSampleOk);

    const SampleData* s = pool.sample (7);
    ASSERT_NE (s, nullptr);
    EXPECT_EQ (s->sampleRate, 44100u);
    EXPECT_EQ (s->channels, 2u);
    EXPECT_EQ (s->frames, 2u);
    EXPECT_EQ (s->left, (std::vector<float>{ 0.5f, 0.0f }));
    EXPECT_EQ (s->right, (std::vector<float>{ -0.5f, 8388607.0f / 8388608 }));
    // The budget counts frames, which is 2 here, not the 4 stored values.
    EXPECT_EQ (pool.usedFrames(), 2u);
}

TEST_F (SamplePoolTest, LoadWavReturnsDecodingFailuresAsTheyAre)
{
    ASSERT_EQ (pool.loadWav (1, monoWav16 (100)), kSampleOk);
    const auto before = PoolPicture::of (pool);
    FmtFields floatFormat;
    floatFormat.audioFormat = 3;
    floatFormat.bitsPerSample = 32;
    const auto floatWav = riffFile ({ fmtChunk (floatFormat), dataChunk (Bytes (8, 0)) });
    auto emptyData = monoWav16 (1);
    // The one-frame file is cut to 42 bytes.
    emptyData.resize (42);

    EXPECT_EQ (pool.loadWav (1, floatWav), kSampleUnsupported);
    EXPECT_EQ (pool.loadWav (1, emptyData), kSampleMalformed);
    // The float file is refused as unsupported even for the invalid slot 0, so the format is
    // checked before the slot id.
    EXPECT_EQ (pool.loadWav (0, floatWav), kSampleUnsupported); // decoding comes first
    // Slot 1's 100 frames plus maxFrames exceed the limit by 100.
    EXPECT_EQ (pool.loadWav (2, monoWav16 (SamplePool::maxFrames())), kSampleOverBudget);
    EXPECT_EQ (PoolPicture::of (pool), before);

    // Replacing slot 1 frees its 100 frames, so maxFrames fits exactly.
    EXPECT_EQ (pool.loadWav (1, monoWav16 (SamplePool::maxFrames())), kSampleOk);
}
} // namespace
} // namespace quor
