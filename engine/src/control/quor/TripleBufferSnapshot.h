#pragma once

// Lock-free hand-over of engine snapshots from one writer (the audio thread) to one reader (the
// interface thread).
//
// Three slots: the writer owns one, the reader owns one, and the third ("middle") is exchanged.
// The middle index and the new-data flag share one atomic byte, so publishing a slot and raising
// the flag is one step: a reader can never take the flag of a newer snapshot together with an
// older slot, and so never sees an older snapshot after a newer one. Neither side waits; each
// copies only the slot it owns. A slow reader simply skips snapshots.

#include "quor/EngineSnapshot.h"

#include <array>
#include <atomic>
#include <cstdint>

namespace quor
{
template <typename T>
class TripleBuffer
{
public:
    TripleBuffer() = default;
    TripleBuffer (const TripleBuffer&) = delete;
    TripleBuffer& operator= (const TripleBuffer&) = delete;

    // Writer thread only: the slot to fill before publish().
    T& writeSlot() { return slots_[write_]; }

    // Writer thread only: hands the filled slot to the reader's side.
    void publish()
    {
        const auto previous = middle_.exchange (static_cast<std::uint8_t> (write_ | kNewData),
                                                std::memory_order_acq_rel);
        write_ = previous & kIndexMask;
    }

    // Writer thread only.
    void write (const T& value)
    {
        writeSlot() = value;
        publish();
    }

    // Reader thread only: takes the newest published slot if there is one; returns it (the same
    // slot again when nothing new arrived).
    const T& read()
    {
        if ((middle_.load (std::memory_order_relaxed) & kNewData) != 0)
        {
            const auto previous =
                middle_.exchange (static_cast<std::uint8_t> (read_), std::memory_order_acq_rel);
            read_ = previous & kIndexMask;
        }
        return slots_[read_];
    }

    // Reader thread only: whether a newer slot waits.
    bool hasNewData() const { return (middle_.load (std::memory_order_acquire) & kNewData) != 0; }

private:
    static constexpr std::uint8_t kIndexMask = 0x03;
    static constexpr std::uint8_t kNewData = 0x04;

    std::array<T, 3> slots_{};
    std::atomic<std::uint8_t> middle_{ 2 };
    std::uint8_t write_ = 1;
    std::uint8_t read_ = 0;
};

using TripleBufferSnapshot = TripleBuffer<EngineSnapshot>;
} // namespace quor
