#pragma once

// What one block of the engine produces: the steps that fired and the notes they became.
//
// Every list is a fixed array with a count; a producer never appends past the bound, it reports
// a full list instead. Offsets are samples within the block; note-off ends are absolute samples
// on the engine's transport clock.

#include <array>
#include <cstdint>
#include <type_traits>

namespace quor
{
constexpr int kMaxTriggersPerBlock = 128;
constexpr int kMaxNotesPerBlock = 128;

struct StepBoundaryInfo
{
    std::uint64_t offset = 0; // of the boundary within the block
    std::uint64_t sample = 0; // absolute sample of the boundary
    std::uint8_t step = 0;    // the track's step counter
};

struct StepTrigger
{
    std::uint8_t track = 0;
    std::uint8_t step = 0;
    std::uint32_t offset = 0;
    std::uint8_t reserved1 = 100;
    std::uint32_t reserved2 = 0;
    std::uint8_t accent = 0;
    std::uint32_t seed = 0;
    std::uint8_t hasPitch = 0;
    std::uint8_t pitch = 60;
    std::uint8_t hasVelocity = 0;
    std::uint8_t velocity = 100;
    std::uint8_t hasGate = 0;
    std::uint8_t gate = 50;
    std::uint8_t hasProbability = 0;
    std::uint8_t probability = 100;
    std::uint8_t hasRepeats = 0;
    std::uint8_t repeats = 1;
};

struct NoteEvent
{
    std::uint8_t track = 0;
    std::uint8_t step = 0;
    std::uint8_t note = 0;
    std::uint8_t velocity = 1;
    std::uint32_t offset = 0;
    std::uint32_t length = 1;
    std::uint8_t accent = 0;
};

struct NoteOffEvent
{
    std::uint8_t track = 0;
    std::uint8_t note = 0;
    std::uint64_t endSample = 0;
};
using ScheduledNoteOff = NoteOffEvent;

// A fixed-capacity list that refuses to grow past its bound.
template <typename T, int Capacity>
struct BoundedList
{
    std::array<T, Capacity> items{};
    int count = 0;

    bool full() const { return count >= Capacity; }
    bool push (const T& item)
    {
        if (full())
            return false;
        items[static_cast<std::size_t> (count++)] = item;
        return true;
    }
    void clear() { count = 0; }
    const T* begin() const { return items.data(); }
    const T* end() const { return items.data() + count; }
    const T& operator[] (int i) const { return items[static_cast<std::size_t> (i)]; }
    static constexpr int capacity() { return Capacity; }
};

struct EngineOutputBlock
{
    BoundedList<StepTrigger, kMaxTriggersPerBlock> triggers;
    BoundedList<NoteEvent, kMaxNotesPerBlock> noteOns;
    BoundedList<NoteOffEvent, kMaxNotesPerBlock> noteOffs;

    void clear()
    {
        triggers.clear();
        noteOns.clear();
        noteOffs.clear();
    }
};

static_assert (std::is_trivially_copyable_v<EngineOutputBlock>);
} // namespace quor
