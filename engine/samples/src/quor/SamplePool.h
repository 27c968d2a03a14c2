#pragma once

// The engine's sixteen sample slots (ids 1..16; 0 means none) under one frame budget.
//
// A slot holds either its own decoded data or a shared reference to constant data that others
// also hold. `usedFrames` is always the sum of the frames of the loaded slots and never exceeds
// `maxFrames`; a refused change leaves the pool exactly as it was.
//
// Threads. The pool is built and changed on the message thread (the thread that owns the engine
// outside its audio callback) and read by the audio thread while it renders sample voices.
// - Where the pool changes: only inside `load`, `loadWav`, `assign` and `clear`, in a short
//   write section that swaps the slot's data in and out. The audio thread reads slots only inside
//   a `ReadScope`, and a read scope and a write section never overlap: a write section waits for
//   the current read scope to end (at most one block's sample rendering), while the audio thread
//   never waits; a read scope asked for during a write section is refused.
// - Decoding and checking happen before the write section, and replaced data is freed after it,
//   both on the message thread; the audio thread never allocates, frees or touches a reference
//   count here (`sample` hands out a plain pointer).
// - Every change of a slot raises its `generation`. A voice that keeps a sample pointer across
//   blocks also keeps the generation it saw, and at the start of each block, inside the read
//   scope, resets itself when the slot's generation differs: its pointer may now point at
//   different frames, or at nothing.
// The functions marked "message thread" are for one thread at a time: the pool's own data
// (`usedFrames`, the budget checks) is not guarded against two writers.

#include "quor/SamplePoolTypes.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <span>

namespace quor
{
class SamplePool
{
public:
    static constexpr int kSlotCount = 16;

    SamplePool() = default;
    SamplePool (const SamplePool&) = delete;
    SamplePool& operator= (const SamplePool&) = delete;

    static constexpr bool idValid (std::uint8_t id) { return id >= 1 && id <= kSlotCount; }
    static constexpr std::uint32_t maxFrames() { return 2'880'000; } // one minute at 48 kHz

    // Message thread. Decodes WAV bytes into slot `id`. The format is read and the budget checked
    // before any memory is taken for the frames; decoding failures are returned as they are.
    SampleResult loadWav (std::uint8_t id, std::span<const std::uint8_t> bytes);

    // Message thread. Moves `data` into slot `id`, releasing any shared sample the slot held.
    SampleResult load (std::uint8_t id, SampleData data);

    // Message thread. Makes slot `id` refer to a shared sample; the pool keeps it alive until the
    // slot changes again or is cleared.
    SampleResult assign (std::uint8_t id, std::shared_ptr<const SampleData> sample);

    // Message thread. Empties every slot and releases every shared sample.
    void clear();

    // Message thread, or the audio thread inside a ReadScope. The slot's sample (its shared one
    // when assigned); nullptr when `id` is outside 1..16 or the slot is not loaded.
    const SampleData* sample (std::uint8_t id) const;
    bool isLoaded (std::uint8_t id) const;

    // Message thread, or the audio thread inside a ReadScope. Raised by every change of the slot;
    // 0 for an invalid id.
    std::uint32_t generation (std::uint8_t id) const;

    // Message thread.
    std::uint32_t usedFrames() const { return usedFrames_; }

    // Audio thread: the right to read the slots until the scope ends. Test it before reading;
    // when refused, render no sample voice in this block and keep every voice as it is.
    class ReadScope
    {
    public:
        explicit ReadScope (const SamplePool& pool) noexcept;
        ~ReadScope();
        ReadScope (const ReadScope&) = delete;
        ReadScope& operator= (const ReadScope&) = delete;

        explicit operator bool() const noexcept { return held_; }

    private:
        const SamplePool& pool_;
        bool held_ = false;
    };

private:
    struct Slot
    {
        SampleData own;
        std::shared_ptr<const SampleData> shared;
        bool loaded = false;
        std::uint32_t generation = 0;
    };

    class WriteSection;

    std::uint32_t countedFrames_ (const Slot& slot) const;
    SampleResult checkBudget_ (const Slot& slot, std::uint32_t frames,
                               std::uint32_t& newTotal) const;

    std::array<Slot, kSlotCount> slots_;
    std::uint32_t usedFrames_ = 0;

    // 0 free, kReading while the audio thread reads, kWriting during a write section.
    mutable std::atomic<std::uint8_t> access_{ 0 };
};
} // namespace quor
