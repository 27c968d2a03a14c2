#include "quor/host/MidiCollector.h"

#include "quor/host/MidiBufferBytes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace quor::host
{
namespace
{

constexpr std::size_t kRecordHeaderBytes = sizeof (double) + sizeof (juce::uint16);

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

// The position of `midi`'s last event, or the lowest position when it holds none.
int lastPositionIn (const juce::MidiBuffer& midi) noexcept
{
    return midi.isEmpty() ? std::numeric_limits<int>::min() : midi.getLastEventTime();
}

} // namespace

MidiCollector::MidiCollector (int bytesPerBlockToUse, int messagesPerBlockToUse)
    : bytesPerBlock (bytesPerBlockToUse)
    , messagesPerBlock (messagesPerBlockToUse)
{
    jassert (bytesPerBlock > kEventHeaderBytes && messagesPerBlock > 0);
    queue.reserve (kReservedQueueBytes);
}

void MidiCollector::reset (double newSampleRate)
{
    const juce::ScopedLock sl (lock);
    jassert (newSampleRate > 0.0);
    sampleRate = newSampleRate;
    queue.clear();
    head = 0;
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
    if (queue.size() + recordBytes > queue.capacity() && head > 0)
    {
        // What the audio thread took makes room: a move, no allocation.
        queue.erase (queue.begin(), queue.begin() + (std::ptrdiff_t) head);
        head = 0;
    }
    if (queue.size() + recordBytes > queue.capacity())
        return false;

    const auto empty = head == queue.size();
    const auto at = empty || stamp >= newestStamp ? queue.size() : firstRecordAfter (stamp);
    insertRecord (at, stamp, data, numBytes);
    newestStamp = empty ? stamp : std::max (newestStamp, stamp);
    dropBefore (newestStamp - kKeptSeconds);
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
    larger.assign (queue.begin() + (std::ptrdiff_t) head, queue.end());
    head = 0;
    queue.swap (larger);
}

void MidiCollector::dropBefore (double stamp) noexcept
{
    while (head < queue.size() && stampAt (head) < stamp)
        head = nextAfter (head);
    if (head == queue.size())
    {
        queue.clear();
        head = 0;
    }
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
    std::memcpy (header + sizeof (double), &size, sizeof (size));
    // Within the capacity: std::vector moves the tail and allocates nothing.
    const auto where = queue.begin() + (std::ptrdiff_t) at;
    const auto inserted = queue.insert (where, header, header + kRecordHeaderBytes);
    queue.insert (inserted + (std::ptrdiff_t) kRecordHeaderBytes, data, data + numBytes);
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
    std::memcpy (&size, queue.data() + offset + sizeof (double), sizeof (size));
    return size;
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
    if (head == queue.size())
        return;

    auto room = bytesPerBlock;
    auto messages = messagesPerBlock;
    auto destLast = lastPositionIn (dest);
    for (; head < queue.size(); head = nextAfter (head))
    {
        const auto numBytes = sizeAt (head);
        if (kEventHeaderBytes + numBytes > room || messages == 0)
            return; // the rest waits for the next block
        room -= kEventHeaderBytes + numBytes;
        --messages;
        const auto* data = queue.data() + head + kRecordHeaderBytes;
        const auto position =
            placement.place (samplesAfter (stampAt (head), lastBlock, sampleRate));
        if (position >= destLast)
        {
            appendLast (dest, data, numBytes, position);
            destLast = position;
        }
        else
            dest.addEvent (data, numBytes, position);
    }
    queue.clear();
    head = 0;
}

} // namespace quor::host
