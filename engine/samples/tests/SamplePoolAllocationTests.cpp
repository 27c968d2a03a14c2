// The frame budget is checked before decoding takes memory for the frames: a WAV file over the
// budget is refused without one allocation. The global operator new is replaced here (and only
// in this test executable) to count allocations.

#include "WavTestFiles.h"
#include "quor/SamplePool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace
{
std::atomic<bool> counting{ false };
std::atomic<std::size_t> allocationCount{ 0 };
std::atomic<std::size_t> largestAllocation{ 0 };

void note (std::size_t size)
{
    if (!counting.load (std::memory_order_relaxed))
        return;

    ++allocationCount;
    auto largest = largestAllocation.load();
    while (size > largest && !largestAllocation.compare_exchange_weak (largest, size))
    {
    }
}
} // namespace

void* operator new (std::size_t size)
{
    note (size);

    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;

    throw std::bad_alloc();
}

void operator delete (void* p) noexcept
{
    std::free (p);
}

void operator delete (void* p, std::size_t) noexcept
{
    std::free (p);
}

namespace quor
{
namespace
{
struct Counted
{
    std::size_t count;
    std::size_t largest;
};

template <typename Fn>
Counted countAllocations (Fn&& fn)
{
    allocationCount = 0;
    largestAllocation = 0;
    counting = true;
    fn();
    counting = false;
    return { allocationCount.load(), largestAllocation.load() };
}

TEST (SamplePoolAllocation, OverBudgetWavIsRefusedBeforeDecodingAllocates)
{
    SamplePool pool;
    ASSERT_EQ (pool.load (1, { 48000, 1'000'000, 1, std::vector<float> (1'000'000),
                               std::vector<float> (1'000'000) }),
               kSampleOk);
    const auto wav = test::monoWav16 (2'000'000);

    const auto counted =
        countAllocations ([&] { EXPECT_EQ (pool.loadWav (2, wav), kSampleOverBudget); });

    EXPECT_EQ (counted.count, 0u);
}

TEST (SamplePoolAllocation, FittingWavIsDecodedWithTheFramesItNeeds)
{
    SamplePool pool;
    const auto wav = test::monoWav16 (1'000'000);

    const auto counted = countAllocations ([&] { EXPECT_EQ (pool.loadWav (2, wav), kSampleOk); });

    EXPECT_GE (counted.count, 2u);
    EXPECT_EQ (counted.largest, 1'000'000u * sizeof (float));
}
} // namespace
} // namespace quor
