/*
 * Keeps sixteen sample slots under one frame budget and lets the audio thread read them without
 * ever waiting. Every change follows the same order: check the data, compute the new total with
 * checkBudget_, swap the new data in inside a WriteSection, then let the old data be destroyed
 * after the section ends. The atomic byte access_ is shared by WriteSection, which retries until
 * it is free, and ReadScope, which tries once and gives up.
 */
#include "quor/SamplePool.h"

#include "quor/WavDecoder.h"

#include <thread>
#include <utility>

namespace quor
{
namespace
{
// The three states of access_: a read scope moves it from kFree to kReading and back, and a write
// section moves it from kFree to kWriting and back.
constexpr std::uint8_t kFree = 0;
constexpr std::uint8_t kReading = 1;
constexpr std::uint8_t kWriting = 2;

bool isUnitValue (float value)
{
    // Written so that NaN fails too.
    return value >= -1.0f && value <= 1.0f;
}

bool allUnitValues (const std::vector<float>& values)
{
    for (const float value : values)
        if (!isUnitValue (value))
            return false;

    return true;
}
} // namespace

SampleResult checkSampleData (const SampleData& data)
{
    if (data.frames == 0 || data.sampleRate == 0)
        return kSampleMalformed;

    if (data.left.size() != data.frames || data.right.size() != data.frames)
        return kSampleMalformed;

    if (!allUnitValues (data.left) || !allUnitValues (data.right))
        return kSampleMalformed;

    return kSampleOk;
}

// Holds the pool's write access for its lifetime; waits (on the message thread) for a running
// read scope to end.
class SamplePool::WriteSection
{
public:
    explicit WriteSection (std::atomic<std::uint8_t>& access)
        : access_ (access)
    {
        // A weak exchange may fail even while the byte is free, hence the loop. Expected is reset
        // on each pass because a failed exchange overwrites it with the current state.
        for (;;)
        {
            auto expected = kFree;

            if (access_.compare_exchange_weak (expected, kWriting, std::memory_order_acquire))
                return;

            std::this_thread::yield();
        }
    }

    ~WriteSection() { access_.store (kFree, std::memory_order_release); }

    WriteSection (const WriteSection&) = delete;
    WriteSection& operator= (const WriteSection&) = delete;

private:
    std::atomic<std::uint8_t>& access_;
};

SamplePool::ReadScope::ReadScope (const SamplePool& pool) noexcept
    : pool_ (pool)
{
    auto expected = kFree;
    // A single strong attempt, because the audio thread never retries and the strong form cannot
    // fail while the byte is free. When refused, held_ stays false, so the destructor leaves the
    // writer's state alone.
    held_ = pool_.access_.compare_exchange_strong (expected, kReading, std::memory_order_acquire);
}

SamplePool::ReadScope::~ReadScope()
{
    if (held_)
        pool_.access_.store (kFree, std::memory_order_release);
}

std::uint32_t SamplePool::countedFrames_ (const Slot& slot) const
{
    if (!slot.loaded)
        return 0;

    // The shared sample wins when set, matching what sample() returns, so usedFrames_ stays the
    // sum of the frames that readers can reach.
    return slot.shared != nullptr ? slot.shared->frames : slot.own.frames;
}

// Computes the total as if the slot held `frames`. For example, with 2,000,000 used, 500,000 in
// this slot and 1,000,000 new, the total is 2,500,000, which is within 2,880,000; newTotal is
// written only on success.
SampleResult SamplePool::checkBudget_ (const Slot& slot, std::uint32_t frames,
                                       std::uint32_t& newTotal) const
{
    // 64-bit, so that no frame count can wrap the sum below the budget.
    const std::uint64_t total =
        static_cast<std::uint64_t> (usedFrames_) - countedFrames_ (slot) + frames;

    if (total > maxFrames())
        return kSampleOverBudget;

    newTotal = static_cast<std::uint32_t> (total);
    return kSampleOk;
}

SampleResult SamplePool::loadWav (std::uint8_t id, std::span<const std::uint8_t> bytes)
{
    WavFormat format;

    // The format is read before the id is checked. The budget is then checked against the format's
    // frame count before decodeWavData allocates memory for the frames.
    if (const auto result = readWavFormat (bytes, format); result != kSampleOk)
        return result;

    if (!idValid (id))
        return kSampleBadSlot;

    std::uint32_t newTotal = 0;

    if (const auto result = checkBudget_ (slots_[id - 1u], format.frames, newTotal);
        result != kSampleOk)
        return result;

    SampleData data;

    if (const auto result = decodeWavData (bytes, format, data); result != kSampleOk)
        return result;

    return load (id, std::move (data));
}

SampleResult SamplePool::load (std::uint8_t id, SampleData data)
{
    if (!idValid (id))
        return kSampleBadSlot;

    if (const auto result = checkSampleData (data); result != kSampleOk)
        return result;

    Slot& slot = slots_[id - 1u];
    std::uint32_t newTotal = 0;

    if (const auto result = checkBudget_ (slot, data.frames, newTotal); result != kSampleOk)
        return result;

    // The old data leaves through these locals and is freed after the write section.
    std::shared_ptr<const SampleData> released;
    {
        const WriteSection section (access_);
        // Swapping sends the old own data out through `data` and the old shared reference out
        // through `released`. Both are destroyed on return, after the section. The slot's shared
        // pointer is left null, so sample() returns the slot's own data.
        std::swap (slot.own, data);
        std::swap (slot.shared, released);
        slot.loaded = true;
        ++slot.generation;
        usedFrames_ = newTotal;
    }

    return kSampleOk;
}

SampleResult SamplePool::assign (std::uint8_t id, std::shared_ptr<const SampleData> sample)
{
    if (!idValid (id))
        return kSampleBadSlot;

    if (sample == nullptr || checkSampleData (*sample) != kSampleOk)
        return kSampleMalformed;

    Slot& slot = slots_[id - 1u];
    std::uint32_t newTotal = 0;

    if (const auto result = checkBudget_ (slot, sample->frames, newTotal); result != kSampleOk)
        return result;

    // The slot's own data is no longer reachable once a shared sample is assigned; let it go
    // rather than keep frames that the budget no longer counts.
    SampleData releasedOwn;
    {
        const WriteSection section (access_);
        std::swap (slot.shared, sample);
        std::swap (slot.own, releasedOwn);
        slot.loaded = true;
        ++slot.generation;
        usedFrames_ = newTotal;
    }

    return kSampleOk;
}

void SamplePool::clear()
{
    // Each slot's data is swapped into `released`, which is freed when clear returns, outside the
    // write section. Each generation rises so that voices drop their pointers.
    std::array<Slot, kSlotCount> released;
    {
        const WriteSection section (access_);

        for (int i = 0; i < kSlotCount; ++i)
        {
            std::swap (slots_[i].own, released[i].own);
            std::swap (slots_[i].shared, released[i].shared);
            slots_[i].loaded = false;
            ++slots_[i].generation;
        }

        usedFrames_ = 0;
    }
}

const SampleData* SamplePool::sample (std::uint8_t id) const
{
    if (!isLoaded (id))
        return nullptr;

    const Slot& slot = slots_[id - 1u];
    return slot.shared != nullptr ? slot.shared.get() : &slot.own;
}

bool SamplePool::isLoaded (std::uint8_t id) const
{
    return idValid (id) && slots_[id - 1u].loaded;
}

std::uint32_t SamplePool::generation (std::uint8_t id) const
{
    return idValid (id) ? slots_[id - 1u].generation : 0;
}
} // namespace quor
