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

// A queued message: its stamp, its size, whether it is taken, then its bytes.
constexpr std::size_t kSizeOffset = sizeof (double);
constexpr std::size_t kTakenOffset = kSizeOffset + sizeof (juce::uint16);
constexpr std::size_t kRecordHeaderBytes = kTakenOffset + 1;

// The messages without a MIDI channel have a share of their own, after the sixteen channels'.
constexpr int kSystemShare = 16;
static_assert (kSystemShare < MidiCollector::kMaxShares);

// The one-second rule, and how far from the counter a stamp may be before it is taken as now.
constexpr double kKeptSeconds = 1.0;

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

MidiCollector::MidiCollector (int bytesPerBlockToUse, int messagesPerBlockToUse,
                              ShareBy shareByToUse)
    : bytesPerBlock (bytesPerBlockToUse)
    , messagesPerBlock (messagesPerBlockToUse)
    , shareBy (shareByToUse)
{
    jassert (bytesPerBlock > kEventHeaderBytes && messagesPerBlock > 0);
    queue.reserve (kReservedQueueBytes);
}

void MidiCollector::reset (double newSampleRate)
{
    const juce::ScopedLock sl (lock);
    jassert (newSampleRate > 0.0);
    sampleRate = newSampleRate;
    clearQueue();
    lastCallbackMs = juce::Time::getMillisecondCounterHiRes();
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
    const auto stamp = stampOnCounter (message.getTimeStamp(), nowMs);
    for (;;)
    {
        std::size_t needed = 0;
        {
            const juce::ScopedLock sl (lock);
            if (tryQueue (stamp, message.getRawData(), numBytes))
                return;
            needed = roomNeededFor (numBytes);
        }
        growTo (needed);
    }
}

bool MidiCollector::tryQueue (double stamp, const juce::uint8* data, int numBytes) noexcept
{
    const auto recordBytes = kRecordHeaderBytes + (std::size_t) numBytes;
    if (queue.size() + recordBytes > queue.capacity())
        squeeze(); // what is taken makes room: moves, no allocation
    if (queue.size() + recordBytes > queue.capacity())
        return false;

    const auto empty = head == queue.size();
    const auto at = empty || stamp >= newestStamp ? queue.size() : firstRecordAfter (stamp);
    if (at < ruleEnd)
    {
        // Older than messages the one-second rule has passed over: it applies at once.
        if (keepRelease (data, numBytes))
        {
            insertRecord (at, stamp, data, numBytes);
            ruleEnd += recordBytes;
        }
        return true;
    }
    insertRecord (at, stamp, data, numBytes);
    newestStamp = empty ? stamp : std::max (newestStamp, stamp);
    passOldMessages (newestStamp - kKeptSeconds);
    return true;
}

std::size_t MidiCollector::roomNeededFor (int numBytes) const noexcept
{
    const auto queued = queue.size() - head;
    return std::max (2 * queue.capacity(), queued + kRecordHeaderBytes + (std::size_t) numBytes);
}

void MidiCollector::growTo (std::size_t bytes)
{
    // Allocated, and the old storage freed, with the lock free: the audio thread never waits
    // on the heap.
    std::vector<juce::uint8> larger;
    larger.reserve (bytes);
    const juce::ScopedLock sl (lock);
    if (queue.capacity() >= bytes)
        return; // another producer grew it meanwhile
    squeeze();
    larger.assign (queue.begin(), queue.end());
    queue.swap (larger);
}

void MidiCollector::squeeze() noexcept
{
    // Each run of messages not taken moves up to the last one moved, in order.
    std::size_t write = 0, newRuleEnd = 0;
    auto read = head;
    while (read < queue.size())
    {
        if (takenAt (read))
        {
            read = nextAfter (read);
            continue;
        }
        auto runEnd = read;
        while (runEnd < queue.size() && !takenAt (runEnd))
            runEnd = nextAfter (runEnd);
        if (read < ruleEnd)
            newRuleEnd = write + (std::min (ruleEnd, runEnd) - read);
        std::memmove (queue.data() + write, queue.data() + read, runEnd - read);
        write += runEnd - read;
        read = runEnd;
    }
    queue.resize (write); // smaller: no allocation
    head = 0;
    ruleEnd = newRuleEnd;
}

void MidiCollector::passOldMessages (double before) noexcept
{
    // Each message is passed over once: the rule goes on from where it stopped.
    for (; ruleEnd < queue.size() && stampAt (ruleEnd) < before; ruleEnd = nextAfter (ruleEnd))
        if (!takenAt (ruleEnd) && !keepRelease (dataAt (ruleEnd), sizeAt (ruleEnd)))
            markTaken (ruleEnd);
    skipTaken();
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

void MidiCollector::skipTaken() noexcept
{
    while (head < queue.size() && takenAt (head))
        head = nextAfter (head);
    ruleEnd = std::max (ruleEnd, head);
    if (head == queue.size())
        clearQueue();
}

void MidiCollector::clearQueue() noexcept
{
    queue.clear();
    head = 0;
    ruleEnd = 0;
    keptReleases.reset();
    queuedMessages = 0;
    queuedPerShare.fill (0);
}

int MidiCollector::shareOf (const juce::uint8* data) const noexcept
{
    if (shareBy == ShareBy::source)
        return 0;
    const auto status = data[0];
    return status >= 0x80 && status < 0xf0 ? status & 0x0f : kSystemShare;
}

std::size_t MidiCollector::firstRecordAfter (double stamp) const noexcept
{
    auto offset = head;
    while (offset < queue.size() && stampAt (offset) <= stamp)
        offset = nextAfter (offset);
    return offset;
}

void MidiCollector::insertRecord (std::size_t at, double stamp, const juce::uint8* data,
                                  int numBytes) noexcept
{
    juce::uint8 header[kRecordHeaderBytes];
    std::memcpy (header, &stamp, sizeof (double));
    const auto size = (juce::uint16) numBytes;
    std::memcpy (header + kSizeOffset, &size, sizeof (size));
    header[kTakenOffset] = 0;
    // Within the capacity: std::vector moves the tail and allocates nothing.
    const auto where = queue.begin() + (std::ptrdiff_t) at;
    const auto inserted = queue.insert (where, header, header + kRecordHeaderBytes);
    queue.insert (inserted + (std::ptrdiff_t) kRecordHeaderBytes, data, data + numBytes);
    ++queuedPerShare[(size_t) shareOf (data)];
    ++queuedMessages;
}

double MidiCollector::stampAt (std::size_t offset) const noexcept
{
    double stamp;
    std::memcpy (&stamp, queue.data() + offset, sizeof (double));
    return stamp;
}

int MidiCollector::sizeAt (std::size_t offset) const noexcept
{
    juce::uint16 size;
    std::memcpy (&size, queue.data() + offset + kSizeOffset, sizeof (size));
    return size;
}

const juce::uint8* MidiCollector::dataAt (std::size_t offset) const noexcept
{
    return queue.data() + offset + kRecordHeaderBytes;
}

bool MidiCollector::takenAt (std::size_t offset) const noexcept
{
    return queue[offset + kTakenOffset] != 0;
}

void MidiCollector::markTaken (std::size_t offset) noexcept
{
    queue[offset + kTakenOffset] = 1;
    --queuedPerShare[(size_t) shareOf (dataAt (offset))];
    --queuedMessages;
}

std::size_t MidiCollector::nextAfter (std::size_t offset) const noexcept
{
    return offset + kRecordHeaderBytes + (std::size_t) sizeAt (offset);
}

void MidiCollector::removeNextBlockOfMessages (juce::MidiBuffer& dest, int numSamples)
{
    removeNextBlockOfMessages (dest, numSamples, juce::Time::getMillisecondCounterHiRes());
}

void MidiCollector::removeNextBlockOfMessages (juce::MidiBuffer& dest, int numSamples, double nowMs)
{
    jassert (numSamples > 0);
    const juce::ScopedLock sl (lock);
    const Placement placement (numSamples, nowMs - lastCallbackMs, sampleRate);
    const auto lastBlock = 0.001 * lastCallbackMs;
    lastCallbackMs = nowMs;

    BlockShares shares (bytesPerBlock, messagesPerBlock);
    auto destLast = lastPositionIn (dest);
    // The messages this block may still take: the walk ends after the last of them.
    auto open = queuedMessages;
    for (auto offset = head; offset < queue.size() && open > 0; offset = nextAfter (offset))
    {
        if (takenAt (offset))
            continue;
        const auto* data = dataAt (offset);
        const auto numBytes = sizeAt (offset);
        const auto share = shareOf (data);
        if (shares.used (share))
            continue; // waits, behind its share's earlier messages, for the next block
        if (!shares.take (share, numBytes))
            break; // the block's room is used: the rest waits for the next block
        const auto position =
            placement.place (samplesAfter (stampAt (offset), lastBlock, sampleRate));
        if (position >= destLast)
        {
            appendLast (dest, data, numBytes, position);
            destLast = position;
        }
        else
            dest.addEvent (data, numBytes, position);
        if (offset < ruleEnd)
            forgetKeptRelease (data, numBytes);
        markTaken (offset);
        --open;
        if (shares.used (share))
            open -= queuedPerShare[(size_t) share]; // they wait for the next block
    }
    skipTaken();
}

} // namespace quor::host
