/*
 * Keeps stamp-ordered messages in one flat array of 24-byte slots, with head and tail marking the
 * live span and no wrap-around. Appends grow tail toward capacity, prepends grow head down into
 * the front room that clear leaves, and in-order inserts shift later one-slot messages up. When an
 * end is full, rebuiltWith copies the live span around the new message into a larger run, and
 * adoptRebuilt squares that copy with the pops made since the snapshot.
 */
#include "quor/host/MidiRun.h"

#include <algorithm>
#include <cstring>

namespace quor::host
{
namespace
{

constexpr auto kArrivalOffset = MidiRun::kArrivalOffset;
constexpr auto kSizeOffset = MidiRun::kSizeOffset;
constexpr auto kBytesOffset = MidiRun::kBytesOffset;
// The 14-byte header plus 3 bytes fits in one 24-byte slot: (14 + 3 + 23) / 24 = 1, and up to 10
// bytes stay in one slot.
static_assert (MidiRun::slotsFor (3) == 1, "a channel message takes one slot");

template <typename T>
T readAt (const juce::uint8* p) noexcept
{
    // memcpy reads a field at any byte offset of a slot without assuming its alignment.
    T value;
    std::memcpy (&value, p, sizeof (T));
    return value;
}

} // namespace

MidiRun::MidiRun (std::size_t capacity)
    : slots (new juce::uint8[capacity * (std::size_t) kSlotBytes])
    , capacitySlots (capacity)
{
    // Starts empty an eighth of the way in, so prepends have room: 64 slots give head = tail = 8.
    clear();
}

std::size_t MidiRun::slotsAt (std::size_t slot) const noexcept
{
    return slotsFor (readAt<juce::uint16> (slotAt (slot) + kSizeOffset));
}

void MidiRun::write (std::size_t slot, const QueuedMessage& message) noexcept
{
    auto* header = slotAt (slot);
    const auto size = (juce::uint16) message.size;
    std::memcpy (header, &message.stamp, sizeof (double));
    std::memcpy (header + kArrivalOffset, &message.arrival, sizeof (std::uint32_t));
    std::memcpy (header + kSizeOffset, &size, sizeof (size));
    // The bytes run on past the header slot into the slots after it, so slotsFor(size) slots from
    // `slot` must lie inside the array.
    std::memcpy (header + kBytesOffset, message.data, (std::size_t) message.size);
}

void MidiRun::startEmptyAt (std::size_t slot) noexcept
{
    head = tail = slot;
}

void MidiRun::clear() noexcept
{
    startEmptyAt (frontRoom());
    count = 0;
    longMessages = 0;
}

bool MidiRun::tryAppend (const QueuedMessage& message) noexcept
{
    if (count == 0)
        startEmptyAt (frontRoom()); // an empty run starts afresh, with room for the older
    const auto needed = slotsFor (message.size);
    // With 64 slots, tail 62 and a 3-slot message, 65 > 64 refuses, and the producer rebuilds.
    if (tail + needed > capacitySlots)
        return false;
    write (tail, message);
    tail += needed;
    ++count;
    // Counted so that tryInsertInOrder can tell whether every message takes one slot.
    longMessages += needed > 1 ? 1 : 0;
    lastStamp = message.stamp;
    return true;
}

bool MidiRun::tryPrepend (const QueuedMessage& message) noexcept
{
    if (count == 0)
        return tryAppend (message);
    const auto needed = slotsFor (message.size);
    // Head 8 and a 2-slot message leave head 6. Fewer free slots before head than needed refuse.
    if (head < needed)
        return false;
    head -= needed;
    write (head, message);
    ++count;
    longMessages += needed > 1 ? 1 : 0;
    return true;
}

bool MidiRun::tryInsertInOrder (const QueuedMessage& message, std::size_t mostMoved) noexcept
{
    if (count == 0)
        return tryAppend (message);
    // Stepping back one slot at a time finds a header at every slot only when each message, new
    // and old, takes one slot.
    if (slotsFor (message.size) != 1 || longMessages != 0)
        return false;
    if (tail == capacitySlots)
    {
        // A full back is moved down to slot 0 only when there is front room and the live messages
        // number no more than mostMoved, which bounds the copy.
        if (head == 0 || tail - head > mostMoved)
            return false;
        std::memmove (slotAt (0), slotAt (head), slotOf (tail - head));
        tail -= head;
        head = 0;
    }
    // Every message here takes one slot: the one before `at` starts at at - 1.
    const auto lowest = tail - std::min (mostMoved, tail - head);
    auto at = tail;
    for (; at > head; --at)
    {
        const auto* before = slotAt (at - 1);
        // The loop stops at the first message that goes out before this one. On equal stamps,
        // arrival order puts the new message after the ones that came before it.
        if (!comesBefore (message.stamp, message.arrival, readAt<double> (before),
                          readAt<std::uint32_t> (before + kArrivalOffset)))
            break;
        if (at == lowest)
            return false; // further back than it may move
    }
    // Tail is below capacity here, so shifting [at, tail) up one slot stays inside the array.
    std::memmove (slotAt (at + 1), slotAt (at), slotOf (tail - at));
    write (at, message);
    ++tail;
    ++count;
    // Read back from the last slot, because the new message may or may not have become the newest.
    lastStamp = readAt<double> (slotAt (tail - 1));
    return true;
}

MidiRun::Rebuilt MidiRun::rebuiltWith (const QueuedMessage& message, Snapshot from,
                                       std::size_t capacity) const
{
    const auto live = from.tail - from.head;
    const auto needed = slotsFor (message.size);
    jassert (capacity >= live + needed);

    // A quarter of the spare slots becomes front room: capacity 100, 30 live and 1 needed give
    // base 17. insertAt starts at from.tail, which means an append.
    Rebuilt rebuilt{ MidiRun (capacity), from, (capacity - live - needed) / 4, from.tail };
    // Walks from header to header with slotsAt, so multi-slot messages are stepped over whole.
    for (auto slot = from.head; slot < from.tail; slot += slotsAt (slot))
    {
        const auto* header = slotAt (slot);
        if (comesBefore (message.stamp, message.arrival, readAt<double> (header),
                         readAt<std::uint32_t> (header + kArrivalOffset)))
        {
            rebuilt.insertAt = slot;
            break;
        }
    }

    auto& run = rebuilt.run;
    const auto before = rebuilt.insertAt - from.head;
    std::memcpy (run.slotAt (rebuilt.base), slotAt (from.head), slotOf (before));
    run.write (rebuilt.base + before, message);
    std::memcpy (run.slotAt (rebuilt.base + before + needed), slotAt (rebuilt.insertAt),
                 slotOf (from.tail - rebuilt.insertAt));
    run.head = rebuilt.base;
    run.tail = rebuilt.base + live + needed;
    run.lastStamp = rebuilt.insertAt == from.tail ? message.stamp : lastStamp;
    return rebuilt;
}

void MidiRun::adoptRebuilt (Rebuilt& rebuilt, const QueuedMessage& message) noexcept
{
    // The slots that left since the snapshot lie before the same slots of the copy.
    const auto newHead = rebuilt.base + (head - rebuilt.from.head);
    // If pops since the snapshot have passed the insertion place, the message's own copy has left
    // as well. It is rewritten needed slots before the copy of the current head, so it goes out
    // first.
    if (head > rebuilt.insertAt)
        rebuilt.run.write (newHead, message); // over copies that already left

    // count already leaves out the messages popped since the snapshot, so only the new one is
    // added.
    const auto newCount = count + 1;
    longMessages += slotsFor (message.size) > 1 ? 1 : 0;
    // A swap rather than a free leaves the old array in rebuilt, for the caller to release.
    std::swap (slots, rebuilt.run.slots);
    std::swap (capacitySlots, rebuilt.run.capacitySlots);
    head = newHead;
    tail = rebuilt.run.tail;
    count = newCount;
    lastStamp = rebuilt.run.lastStamp;
}

} // namespace quor::host
