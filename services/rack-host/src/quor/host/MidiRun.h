#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

namespace quor::host
{

// A queued MIDI message as the collector's runs hold it: its stamp in seconds, its place in the
// order messages came (a counter that may wrap), and its bytes, which stay where the run keeps
// them until the run changes.
struct QueuedMessage
{
    double stamp = 0.0;
    std::uint32_t arrival = 0;
    const juce::uint8* data = nullptr;
    int size = 0;
};

// Whether a message stamped `stamp` that came `arrival`th goes out before one stamped
// `otherStamp` that came `otherArrival`th: by stamp, then in the order they came.
inline bool comesBefore (double stamp, std::uint32_t arrival, double otherStamp,
                         std::uint32_t otherArrival) noexcept
{
    return stamp < otherStamp ||
           (stamp == otherStamp && (std::int32_t) (arrival - otherArrival) < 0);
}

// Messages in stamp order in one array of fixed-size slots, for the MIDI collector: a message is
// a header slot (stamp, arrival, size and its first bytes) and as many slots after it as the rest
// of its bytes need, so its bytes lie in one piece. Messages leave at the front; they join at the
// back, at the front when they are older than every message in it, or in their place by moving
// a bounded number of later ones.
//
// Nothing here locks; the collector locks around every call. Only the constructor and
// rebuiltWith allocate, and only the collector's producers call them. When a message does not
// fit where it goes, a producer copies the run into a new array with it in its place
// (rebuiltWith), with no lock held, while the audio thread may still take messages from the
// front; then, under the lock, adoptRebuilt swaps the copy in, dropping what was taken meanwhile.
class MidiRun
{
public:
    static constexpr int kSlotBytes = 24;

    MidiRun() = default;
    explicit MidiRun (std::size_t capacitySlots);

    // A header slot: the stamp, the arrival, the size, then the message's bytes, which go on
    // into the slots after it.
    static constexpr std::size_t kArrivalOffset = sizeof (double);
    static constexpr std::size_t kSizeOffset = kArrivalOffset + sizeof (std::uint32_t);
    static constexpr std::size_t kBytesOffset = kSizeOffset + sizeof (juce::uint16);

    // The slots a message of `numBytes` bytes takes.
    static constexpr std::size_t slotsFor (int numBytes) noexcept
    {
        return (kBytesOffset + (std::size_t) numBytes + kSlotBytes - 1) / kSlotBytes;
    }

    bool empty() const noexcept { return count == 0; }
    int size() const noexcept { return count; }
    std::size_t capacity() const noexcept { return capacitySlots; }

    // The oldest message; the run must not be empty. (Inline: a block reads each message it
    // hands over through these.)
    QueuedMessage front() const noexcept
    {
        const auto* header = slotAt (head);
        return { read<double> (header), read<std::uint32_t> (header + kArrivalOffset),
                 header + kBytesOffset, read<juce::uint16> (header + kSizeOffset) };
    }
    double frontStamp() const noexcept { return read<double> (slotAt (head)); }
    // The newest message's stamp; the run must not be empty.
    double backStamp() const noexcept { return lastStamp; }
    // Whether this run's front goes out before `other`'s; neither may be empty.
    bool frontComesBefore (const MidiRun& other) const noexcept
    {
        const auto mine = front(), theirs = other.front();
        return comesBefore (mine.stamp, mine.arrival, theirs.stamp, theirs.arrival);
    }

    // The audio thread's one change: the oldest message leaves.
    void popFront() noexcept
    {
        const auto slotsOfFront = slotsFor (read<juce::uint16> (slotAt (head) + kSizeOffset));
        head += slotsOfFront;
        --count;
        longMessages -= slotsOfFront > 1 ? 1 : 0;
    }

    // False when there is no room at that end: a producer then rebuilds the run.
    bool tryAppend (const QueuedMessage& message) noexcept;  // stamped at or after backStamp
    bool tryPrepend (const QueuedMessage& message) noexcept; // stamped before frontStamp
    // In its place among messages of one slot each, moving at most `mostMoved` of them (none
    // when the run holds a longer message): a message a little out of order, or a kept release.
    bool tryInsertInOrder (const QueuedMessage& message, std::size_t mostMoved) noexcept;

    // What a rebuild needs from the run as it stands under the lock.
    struct Snapshot
    {
        std::size_t head = 0;
        std::size_t tail = 0;
    };
    Snapshot snapshot() const noexcept { return { head, tail }; }

    // A new run of `capacitySlots` (at least needed by slotsFor) holding the messages between
    // `from`'s head and tail with `message` in its place. With no lock held: reads the slots,
    // which only the holder of the collector's producer lock changes.
    struct Rebuilt;
    Rebuilt rebuiltWith (const QueuedMessage& message, Snapshot from,
                         std::size_t capacitySlots) const;

    // Under the lock: becomes `rebuilt`, less the messages that left the front since the
    // snapshot; `message` stays first among what is left if its place had already left. The old
    // array goes into `rebuilt`, to be freed with the lock let go.
    void adoptRebuilt (Rebuilt& rebuilt, const QueuedMessage& message) noexcept;

    // Empties the run, keeping its array. Under the lock.
    void clear() noexcept;

private:
    template <typename T>
    static T read (const juce::uint8* p) noexcept
    {
        T value;
        std::memcpy (&value, p, sizeof (T));
        return value;
    }

    std::size_t slotOf (std::size_t slot) const noexcept { return slot * (std::size_t) kSlotBytes; }
    juce::uint8* slotAt (std::size_t slot) const noexcept { return slots.get() + slotOf (slot); }
    std::size_t slotsAt (std::size_t slot) const noexcept;
    void write (std::size_t slot, const QueuedMessage& message) noexcept;
    void startEmptyAt (std::size_t slot) noexcept;
    std::size_t frontRoom() const noexcept { return capacitySlots / 8; }

    std::unique_ptr<juce::uint8[]> slots;
    std::size_t capacitySlots = 0;
    std::size_t head = 0; // the oldest message's header slot
    std::size_t tail = 0; // one past the newest message's last slot
    int count = 0;
    int longMessages = 0; // messages of more than one slot
    double lastStamp = 0.0;
};

struct MidiRun::Rebuilt
{
    MidiRun run;
    Snapshot from;
    std::size_t base = 0;     // where `from.head` lies in the new array
    std::size_t insertAt = 0; // the old slot before which the message went
};

} // namespace quor::host
