#include "quor/host/MidiCollector.h"

#include "quor/host/MidiBufferBytes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace quor::host
{
namespace
{

// The messages without a MIDI channel have a share of their own, after the sixteen channels'.
constexpr int kSystemShare = 16;
static_assert (kSystemShare < MidiCollector::kMaxShares);

// The one-second rule, and how far from the counter a stamp may be before it is taken as now.
constexpr double kKeptSeconds = 1.0;

// How many old messages the one-second rule passes over at a time: an add, on its own share and
// on one more in turn; a block, before it takes from the shares. Enough for the rule to keep up
// with every add; a block finds work left only after a jump of a second or more.
constexpr int kRuleStepsPerAdd = 4;
constexpr int kRuleStepsPerBlock = 1024;

// How many messages a producer may move under the lock to put one a little out of order in its
// place (a device stamping in whole milliseconds among the keyboard's precise stamps); one
// further out goes in by copying the run with the lock free. And the least a copied run holds.
constexpr std::size_t kMostMovedOnInsert = 64;
constexpr std::size_t kSmallestRunSlots = 256;

// The kinds of release one share may keep: a note-off for each note and three controllers, on
// each of its channels.
constexpr int kReleaseKindsPerChannel = 128 + 3;

// A stamp on the millisecond counter: `stamp` itself when it is within a second of `nowMs`,
// else the moment `nowMs` (a wrapped 32-bit ALSA stamp, a stamp of zero, another clock).
double stampOnCounter (double stamp, double nowMs) noexcept
{
    const auto now = 0.001 * nowMs;
    return std::abs (stamp - now) <= kKeptSeconds ? stamp : now; // NaN too is taken as now
}

// Where a block puts a message, as JUCE's MidiMessageCollector computes it from the time since
// the last block. On time, the messages keep their spacing and end at the block's last sample.
// Late, the last 32 blocks' time is squeezed into the block; what lies before that (JUCE's
// collector dropped it) lands on the first sample, as does what waited from an earlier block.
class Placement
{
public:
    Placement (int numSamples, double msElapsed, double sampleRate) noexcept
        : lastSample (numSamples - 1)
    {
        const auto elapsed = juce::jlimit (0.0, 1.0e9, msElapsed * 0.001 * sampleRate);
        auto sourceSamples = std::max (1, juce::roundToInt (elapsed));
        if (sourceSamples <= numSamples)
        {
            offset = numSamples - sourceSamples;
            return;
        }
        const auto longest = (std::int64_t) numSamples * 32;
        if (sourceSamples > longest)
        {
            firstSample = sourceSamples - longest;
            sourceSamples = (int) longest;
        }
        scale = ((std::int64_t) numSamples << 10) / sourceSamples;
    }

    // `samples`: the stamp's distance from the last block, in samples.
    int place (std::int64_t samples) const noexcept
    {
        const auto position = (((samples - firstSample) * scale) >> 10) + offset;
        return (int) std::clamp<std::int64_t> (position, 0, lastSample);
    }

private:
    std::int64_t lastSample;
    std::int64_t firstSample = 0;
    std::int64_t offset = 0;
    std::int64_t scale = 1 << 10;
};

// The stamp's distance from `fromSeconds` in whole samples, as JUCE truncates it; far enough
// from any placement's range to clamp the same, and far from overflowing.
std::int64_t samplesAfter (double stamp, double fromSeconds, double sampleRate) noexcept
{
    return (std::int64_t) juce::jlimit (-1.0e12, 1.0e12, (stamp - fromSeconds) * sampleRate);
}

// Where a message the one-second rule never lets go lies in a set of kept releases, or -1 for
// any other message: a note-off (or a note-on at velocity 0), a sustain pedal going up, All
// Sound Off, All Notes Off. Losing one of them can leave a note sounding until a panic.
int releaseIndexOf (const juce::uint8* data, int numBytes) noexcept
{
    constexpr int notes = 128, pedalUps = 16 * notes, allSoundOffs = pedalUps + 16,
                  allNotesOffs = allSoundOffs + 16;
    if (numBytes < 3)
        return -1;
    const auto channel = data[0] & 0x0f;
    const auto type = data[0] & 0xf0;
    if (type == 0x80 || (type == 0x90 && data[2] == 0))
        return channel * notes + (data[1] & 0x7f);
    if (type != 0xb0)
        return -1;
    switch (data[1])
    {
        case 64:
            return data[2] < 64 ? pedalUps + channel : -1;
        case 120:
            return allSoundOffs + channel;
        case 123:
            return allNotesOffs + channel;
        default:
            return -1;
    }
}

// What one block may still take: bytes in all, and messages for each share.
class BlockShares
{
public:
    BlockShares (int bytes, int messages) noexcept
        : room (bytes)
    {
        left.fill (messages);
    }

    bool used (int share) const noexcept { return ((usedShares >> share) & 1u) != 0; }

    // Counts a message of `numBytes` against `share`; false when the block has no room left
    // for it.
    bool take (int share, int numBytes) noexcept
    {
        if (kEventHeaderBytes + numBytes > room)
            return false;
        room -= kEventHeaderBytes + numBytes;
        if (--left[(size_t) share] == 0)
            usedShares |= 1u << share;
        return true;
    }

private:
    std::array<int, MidiCollector::kMaxShares> left;
    int room;
    std::uint32_t usedShares = 0;
};

// The position of `midi`'s last event, or the lowest position when it holds none.
int lastPositionIn (const juce::MidiBuffer& midi) noexcept
{
    return midi.isEmpty() ? std::numeric_limits<int>::min() : midi.getLastEventTime();
}

} // namespace

// The runs a block takes from, oldest front first (a binary heap, each entry holding its front's
// stamp and arrival): each step costs a few comparisons, however many runs there are and
// whatever waits in them.
class MidiCollector::Fronts
{
public:
    void add (MidiRun& run, int share, bool kept) noexcept
    {
        auto at = (std::size_t) size++;
        entries[at] = entryFor (run, share, kept);
        for (; at > 0 && before (entries[at], entries[(at - 1) / 2]); at = (at - 1) / 2)
            std::swap (entries[at], entries[(at - 1) / 2]);
    }

    bool empty() const noexcept { return size == 0; }
    MidiRun& oldest() const noexcept { return *entries[0].run; }
    int oldestShare() const noexcept { return entries[0].share; }
    bool oldestIsKept() const noexcept { return entries[0].kept; }

    // The oldest run waits for the next block.
    void dropOldest() noexcept
    {
        entries[0] = entries[(std::size_t) --size];
        siftDown();
    }

    // The oldest run's front was taken.
    void oldestMoved() noexcept
    {
        auto& top = entries[0];
        if (top.run->empty())
            return dropOldest();
        top = entryFor (*top.run, top.share, top.kept);
        siftDown();
    }

private:
    struct Entry
    {
        double stamp;
        std::uint32_t arrival;
        int share;
        bool kept;
        MidiRun* run;
    };

    static Entry entryFor (MidiRun& run, int share, bool kept) noexcept
    {
        const auto front = run.front();
        return { front.stamp, front.arrival, share, kept, &run };
    }

    static bool before (const Entry& a, const Entry& b) noexcept
    {
        return comesBefore (a.stamp, a.arrival, b.stamp, b.arrival);
    }

    // The top's front moved on: it sinks below the runs whose fronts now come before it, each
    // rising into the place it leaves.
    void siftDown() noexcept
    {
        const auto n = (std::size_t) size;
        const auto sinking = entries[0];
        std::size_t at = 0;
        for (auto child = 1; (std::size_t) child < n; child = 2 * (int) at + 1)
        {
            auto first = (std::size_t) child;
            if (first + 1 < n && before (entries[first + 1], entries[first]))
                ++first;
            if (!before (entries[first], sinking))
                break;
            entries[at] = entries[first];
            at = first;
        }
        entries[at] = sinking;
    }

    std::array<Entry, MidiCollector::kMaxShares * 3> entries;
    int size = 0;
};

MidiCollector::MidiCollector (int bytesPerBlockToUse, int messagesPerBlockToUse,
                              ShareBy shareByToUse)
    : bytesPerBlock (bytesPerBlockToUse)
    , messagesPerBlock (messagesPerBlockToUse)
    , shareBy (shareByToUse)
    , numShares (shareByToUse == ShareBy::source ? 1 : kMaxShares)
{
    jassert (bytesPerBlock > kEventHeaderBytes && messagesPerBlock > 0);
    for (int s = 0; s < numShares; ++s)
    {
        auto& share = shares[(size_t) s];
        for (int r = 0; r < 2; ++r)
            share.runs[(size_t) r] = MidiRun (reservedSlotsOf (r));
        const auto keptKinds = shareBy == ShareBy::source ? kReleaseKinds
                               : s < kSystemShare         ? kReleaseKindsPerChannel
                                                          : 0;
        share.kept = MidiRun ((std::size_t) keptKinds + 1);
    }
}

std::size_t MidiCollector::reservedSlotsOf (int run) const noexcept
{
    const auto perShare = kReservedQueueBytes / MidiRun::kSlotBytes / (std::size_t) numShares;
    return run == 0 ? perShare - perShare / 8 : perShare / 8;
}

void MidiCollector::reset (double newSampleRate)
{
    const juce::ScopedLock producing (producerLock);
    const juce::ScopedLock sl (lock);
    jassert (newSampleRate > 0.0);
    sampleRate = newSampleRate;
    clearQueue();
    lastCallbackMs = juce::Time::getMillisecondCounterHiRes();
}

void MidiCollector::clearQueue() noexcept
{
    for (auto& share : shares)
    {
        share.kept.clear();
        for (auto& run : share.runs)
            run.clear();
        share.queued = 0;
    }
    keptReleases.reset();
    queuedMessages.store (0, std::memory_order_release);
}

void MidiCollector::handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage& message)
{
    addMessageToQueue (message);
}

void MidiCollector::addMessageToQueue (const juce::MidiMessage& message)
{
    addMessageToQueue (message, juce::Time::getMillisecondCounterHiRes());
}

void MidiCollector::addMessageToQueue (const juce::MidiMessage& message, double nowMs)
{
    const auto numBytes = message.getRawDataSize();
    if (numBytes <= 0 || kEventHeaderBytes + numBytes > bytesPerBlock)
        return;
    const juce::ScopedLock producing (producerLock);
    const QueuedMessage queued{ stampOnCounter (message.getTimeStamp(), nowMs), nextArrival++,
                                message.getRawData(), numBytes };
    Rebuild rebuild;
    {
        const juce::ScopedLock sl (lock);
        if (tryQueue (queued, rebuild))
            return;
    }
    queueByRebuilding (queued, rebuild);
}

bool MidiCollector::tryQueue (const QueuedMessage& message, Rebuild& rebuild) noexcept
{
    const auto s = shareOf (message.data);
    if (queuedMessages.load (std::memory_order_relaxed) == 0)
        newestStamp = message.stamp;
    else if (message.stamp < newestStamp - kKeptSeconds)
    {
        letTheRuleDecide (s, message); // older than what the rule lets go: it applies at once
        return true;
    }
    auto& share = shares[(size_t) s];
    if (!tryJoinRun (share, message, rebuild))
    {
        rebuild.share = s;
        rebuild.from = share.runs[(size_t) rebuild.run].snapshot();
        return false;
    }
    counted (s, message.stamp);
    return true;
}

bool MidiCollector::tryJoinRun (Share& share, const QueuedMessage& message,
                                Rebuild& rebuild) noexcept
{
    auto& run = rebuild.run;
    for (run = 0; run < 2; ++run)
    {
        auto& r = share.runs[(size_t) run];
        if (r.empty() || message.stamp >= r.backStamp())
            return r.tryAppend (message); // false: no room at its back
    }
    for (run = 0; run < 2; ++run)
    {
        auto& r = share.runs[(size_t) run];
        if (message.stamp < r.frontStamp())
            return r.tryPrepend (message); // false: no room at its front
    }
    for (run = 0; run < 2; ++run)
        if (share.runs[(size_t) run].tryInsertInOrder (message, kMostMovedOnInsert))
            return true;
    // Far amid both runs: it goes into the shorter by copying it.
    run = share.runs[0].size() <= share.runs[1].size() ? 0 : 1;
    rebuild.amid = true;
    return false;
}

void MidiCollector::queueByRebuilding (const QueuedMessage& message, const Rebuild& rebuild)
{
    // The copy is made, and the old array freed, with the audio thread's lock free: only this
    // producer (holding producerLock) changes the run's slots meanwhile, and a block only moves
    // its front on.
    auto& run = shares[(size_t) rebuild.share].runs[(size_t) rebuild.run];
    const auto live = rebuild.from.tail - rebuild.from.head;
    // A run out of room keeps at least its size; one copied for a message amid it (a rare
    // source far out of step) only what it needs, so such a source costs little to copy.
    const auto capacity =
        std::max ({ kSmallestRunSlots, 2 * (live + MidiRun::slotsFor (message.size)),
                    rebuild.amid ? 0 : run.capacity() });
    auto rebuilt = run.rebuiltWith (message, rebuild.from, capacity);
    {
        const juce::ScopedLock sl (lock);
        run.adoptRebuilt (rebuilt, message);
        counted (rebuild.share, message.stamp);
    }
}

void MidiCollector::letTheRuleDecide (int s, const QueuedMessage& message) noexcept
{
    if (!keepRelease (message.data, message.size))
        return;
    auto& share = shares[(size_t) s];
    [[maybe_unused]] const auto kept = share.kept.tryInsertInOrder (message, share.kept.capacity());
    jassert (kept); // room for one of each kind of release
    ++share.queued;
    queuedMessages.fetch_add (1, std::memory_order_release);
}

void MidiCollector::counted (int s, double stamp) noexcept
{
    ++shares[(size_t) s].queued;
    queuedMessages.fetch_add (1, std::memory_order_release);
    newestStamp = std::max (newestStamp, stamp);
    passOldMessages (s, kRuleStepsPerAdd);
    passOldMessages (ruleShare, kRuleStepsPerAdd);
    ruleShare = (ruleShare + 1) % numShares;
}

void MidiCollector::passOldMessages (int s, int steps) noexcept
{
    passOldMessagesOf (shares[(size_t) s], newestStamp - kKeptSeconds, steps);
}

bool MidiCollector::passOldMessagesOf (Share& share, double before, int& steps) noexcept
{
    // Oldest first across the two runs, so that of two equal releases the older is kept.
    auto& first = share.runs[0];
    auto& second = share.runs[1];
    for (;;)
    {
        const auto firstOld = !first.empty() && first.frontStamp() < before;
        const auto secondOld = !second.empty() && second.frontStamp() < before;
        if (!firstOld && !secondOld)
            return true;
        if (steps <= 0)
            return false;
        --steps;
        auto& run = !secondOld || (firstOld && first.frontComesBefore (second)) ? first : second;
        const auto message = run.front();
        if (keepRelease (message.data, message.size))
        {
            [[maybe_unused]] const auto kept =
                share.kept.tryInsertInOrder (message, share.kept.capacity());
            jassert (kept);
        }
        else
        {
            --share.queued;
            queuedMessages.fetch_sub (1, std::memory_order_release);
        }
        run.popFront();
    }
}

bool MidiCollector::keepRelease (const juce::uint8* data, int numBytes) noexcept
{
    const auto index = releaseIndexOf (data, numBytes);
    if (index < 0 || keptReleases[(size_t) index])
        return false;
    keptReleases[(size_t) index] = true;
    return true;
}

void MidiCollector::forgetKeptRelease (const juce::uint8* data, int numBytes) noexcept
{
    const auto index = releaseIndexOf (data, numBytes);
    if (index >= 0)
        keptReleases[(size_t) index] = false;
}

int MidiCollector::shareOf (const juce::uint8* data) const noexcept
{
    if (shareBy == ShareBy::source)
        return 0;
    const auto status = data[0];
    return status >= 0x80 && status < 0xf0 ? status & 0x0f : kSystemShare;
}

void MidiCollector::removeNextBlockOfMessages (juce::MidiBuffer& dest, int numSamples)
{
    removeNextBlockOfMessages (dest, numSamples, juce::Time::getMillisecondCounterHiRes());
}

void MidiCollector::removeNextBlockOfMessages (juce::MidiBuffer& dest, int numSamples, double nowMs)
{
    jassert (numSamples > 0);
    const auto msElapsed = nowMs - lastCallbackMs;
    const auto lastBlock = 0.001 * lastCallbackMs;
    lastCallbackMs = nowMs;
    if (queuedMessages.load (std::memory_order_acquire) != 0)
        takeQueued (dest, numSamples, msElapsed, lastBlock);
}

void MidiCollector::takeQueued (juce::MidiBuffer& dest, int numSamples, double msElapsed,
                                double lastBlock) noexcept
{
    const juce::ScopedLock sl (lock);
    const Placement placement (numSamples, msElapsed, sampleRate);
    BlockShares blockShares (bytesPerBlock, messagesPerBlock);
    Fronts fronts;
    gatherFronts (fronts);

    auto destLast = lastPositionIn (dest);
    int taken = 0;
    while (!fronts.empty())
    {
        const auto s = fronts.oldestShare();
        if (blockShares.used (s))
        {
            fronts.dropOldest(); // waits, behind its share's earlier messages, for the next block
            continue;
        }
        auto& run = fronts.oldest();
        const auto message = run.front();
        if (!blockShares.take (s, message.size))
            break; // the block's room is used: the rest waits for the next block
        const auto position = placement.place (samplesAfter (message.stamp, lastBlock, sampleRate));
        if (position >= destLast)
        {
            appendLast (dest, message.data, message.size, position);
            destLast = position;
        }
        else
            dest.addEvent (message.data, message.size, position);
        if (fronts.oldestIsKept())
            forgetKeptRelease (message.data, message.size);
        run.popFront();
        --shares[(size_t) s].queued;
        ++taken;
        fronts.oldestMoved();
    }
    queuedMessages.fetch_sub (taken, std::memory_order_release);
}

void MidiCollector::gatherFronts (Fronts& fronts) noexcept
{
    auto steps = kRuleStepsPerBlock;
    const auto before = newestStamp - kKeptSeconds;
    for (int s = 0; s < numShares; ++s)
    {
        auto& share = shares[(size_t) s];
        // A share the rule is not yet done with waits: what it has not passed over may hold a
        // release older than the ones it kept.
        if (share.queued == 0 || !passOldMessagesOf (share, before, steps))
            continue;
        if (!share.kept.empty())
            fronts.add (share.kept, s, true);
        for (auto& run : share.runs)
            if (!run.empty())
                fronts.add (run, s, false);
    }
}

} // namespace quor::host
