#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include "quor/host/MidiRun.h"

#include <array>
#include <atomic>
#include <bitset>
#include <cstddef>
#include <cstdint>

namespace quor::host
{

// MIDI from other threads (the MIDI inputs, the computer keyboard, the rail's test note) for
// the audio thread, placed in each block by its time stamp as JUCE's MidiMessageCollector
// places it.
//
// What always holds:
// - A block takes at most bytesPerBlock of MIDI, counted as a juce::MidiBuffer counts it (each
//   message's bytes and six more), the room its buffer keeps for this source, and, for each
//   destination, at most messagesPerBlock messages, this source's share of what a plug-in is
//   handed in one block. A collector made for one destination (the keyboard's track) counts
//   every message against one share; one made per channel (the sequencer role, where channel
//   c plays track c - 1) counts each channel's messages against their own, and messages
//   without a channel against one more. What does not fit waits, in order, for the next
//   blocks, which hand it over first; a message never overtakes an earlier one of its share.
//   (JUCE's collector dropped what came before the last 32 blocks' time, so a late block lost
//   note-offs and hung notes; taking everything instead, a late block after a dense burst
//   outgrew its buffers.)
// - Each share's messages come out in the order of their stamps, those with one stamp in the
//   order they came. Nothing queued is let go but by the one-second rule: once a message
//   stamped over a second after another arrives, the older one is let go, so that a stopped
//   audio device does not gather messages for ever; but a release (a note-off, a sustain pedal
//   going up, All Sound Off, All Notes Off) is never let go, whether its note-on went out in an
//   earlier block or not, only one that repeats a release already kept (with nothing but
//   let-go messages between them, so no note-on). A note-on is let go no later than any
//   message after it, so a note-off never goes while its note-on stays; one whose note-on was
//   let go still goes out, and the master processor's SoundingNotes keeps it from the voice.
//   The rule is applied a few messages at a time, by each add and by the blocks, so that
//   neither ever waits for a whole second of MIDI to be let go; a block never hands over a
//   message the rule lets go. A stopped device thus gathers about one second of MIDI for each
//   share it keeps receiving (more only for a share that falls quiet, which then gathers
//   nothing) and at most one of each release per channel.
// - Each share keeps its messages in two runs (MidiRun) in stamp order and its kept releases in
//   a third. A block merges the fronts of the runs by stamp and takes from them: its work is
//   what it hands over (at most each share's messagesPerBlock and its bytesPerBlock) and a
//   constant per share, however much waits, and at most 1,024 steps of the rule, which it
//   finds to do only after the stamps jumped a second or more. An empty collector's block
//   reads one atomic counter and takes no lock.
// - Nothing the audio thread calls allocates or waits for work that grows with the queue. The
//   runs are reserved here (kReservedQueueBytes). Under the lock a message joins a run at
//   either end, or takes its place a little before a run's end, moving at most 64 messages,
//   and then lets the rule pass over at most eight old ones; a kept release moves at most the
//   kept releases of its share. One that fits nowhere (no room left, or stamped far amid both
//   runs) makes its producer copy that run into a new array with it in its place, with the lock
//   free, while blocks still take from the old; the swap under the lock is a few assignments,
//   and the old array is freed after it, by the producer. Producers wait for each other's
//   copies on a lock of their own, which the audio thread never takes.
//
// Stamps are seconds on the millisecond counter, juce::Time::getMillisecondCounterHiRes(): the
// keyboard and the rail stamp with it. JUCE 7.0.5's ALSA input on Linux stamps with the 32-bit
// juce::Time::getMillisecondCounter() instead, the same clock in whole milliseconds, which
// wraps after 49.7 days of uptime; from then on its stamps read as weeks old. So a stamp more
// than a second away from the counter when the message is added is taken as that moment, which
// for a device input is within a millisecond of the truth.
class MidiCollector final : public juce::MidiInputCallback
{
public:
    // Enough for any one device's MIDI in a block; the master processor gives its own.
    static constexpr int kDefaultBytesPerBlock = 32768;
    static constexpr int kDefaultMessagesPerBlock = 384;
    // 43,690 channel messages, a slot each: two seconds of the densest stream expected (a DAW's
    // automation over a virtual port, an MPE controller: 20,000 messages in half a second)
    // while the audio thread takes none, shared out among the shares' runs.
    static constexpr std::size_t kReservedQueueBytes = 1u << 20;

    // What a block's messagesPerBlock is counted for: the whole source, whose messages all go
    // to one destination, or each MIDI channel (and the messages without one), whose messages
    // go to a destination of their own.
    enum class ShareBy
    {
        source,
        channel
    };

    // The most shares a collector counts: sixteen channels and the messages without one.
    static constexpr int kMaxShares = 17;

    // Allocates the runs. Message thread.
    explicit MidiCollector (int bytesPerBlock = kDefaultBytesPerBlock,
                            int messagesPerBlock = kDefaultMessagesPerBlock,
                            ShareBy shareBy = ShareBy::source);

    // The rate stamps are turned into samples at; clears what is queued. While no block runs;
    // waits for a producer's copy.
    void reset (double sampleRate);

    // --- Any thread but the audio thread: the MIDI inputs, the message thread.
    // Queues a message stamped in seconds on the millisecond counter. One too long for a whole
    // block's room could never be handed over, and is let go at once. May allocate (outside
    // the lock the audio thread takes) and wait for another producer's copy.
    void addMessageToQueue (const juce::MidiMessage& message);
    // The same with the counter's reading given, in milliseconds.
    void addMessageToQueue (const juce::MidiMessage& message, double nowMs);

    void handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage& message) override;

    // --- The audio thread, once per block.
    // Adds the queued messages to `dest`, oldest first, as many as bytesPerBlock and each
    // share's messagesPerBlock allow. Allocates nothing; locks only when something is queued.
    void removeNextBlockOfMessages (juce::MidiBuffer& dest, int numSamples);
    // The same at a given reading of the millisecond counter.
    void removeNextBlockOfMessages (juce::MidiBuffer& dest, int numSamples, double nowMs);

private:
    // The releases the one-second rule has passed over and kept, still queued: one bit each
    // for a note-off of every note, and a pedal-up, All Sound Off and All Notes Off, on every
    // channel. Read and written through operator[]: the bitset's set, reset and test check the
    // index and may throw.
    static constexpr int kReleaseKinds = 16 * 128 + 3 * 16;
    using Releases = std::bitset<kReleaseKinds>;

    // One share's messages: its kept releases, all older than the rest, and the rest in two
    // runs, each in stamp order. A message goes into the first run when it is not older than
    // the run's newest, else into the second on the same terms: two sources of one share whose
    // stamps disagree (a device stamping in whole milliseconds and the keyboard's precise
    // ones) each keep a run of their own.
    struct Share
    {
        MidiRun kept;
        std::array<MidiRun, 2> runs;
        int queued = 0;
    };

    // Where a message that did not fit goes, once a producer has copied that run.
    struct Rebuild
    {
        int share = 0;
        int run = 0;
        bool amid = false; // true: it goes amid the run; false: the run has no room left
        MidiRun::Snapshot from;
    };

    bool tryQueue (const QueuedMessage& message, Rebuild& rebuild) noexcept;
    void queueByRebuilding (const QueuedMessage& message, const Rebuild& rebuild);
    bool tryJoinRun (Share& share, const QueuedMessage& message, Rebuild& rebuild) noexcept;
    void letTheRuleDecide (int share, const QueuedMessage& message) noexcept;
    void counted (int share, double stamp) noexcept;
    void passOldMessages (int share, int steps) noexcept;
    bool passOldMessagesOf (Share& share, double before, int& steps) noexcept;
    bool keepRelease (const juce::uint8* data, int numBytes) noexcept;
    void forgetKeptRelease (const juce::uint8* data, int numBytes) noexcept;
    void clearQueue() noexcept;
    int shareOf (const juce::uint8* data) const noexcept;
    std::size_t reservedSlotsOf (int run) const noexcept;
    class Fronts;
    void takeQueued (juce::MidiBuffer& dest, int numSamples, double msElapsed,
                     double lastBlockSeconds) noexcept;
    void gatherFronts (Fronts& fronts) noexcept;

    const int bytesPerBlock;
    const int messagesPerBlock;
    const ShareBy shareBy;
    const int numShares;
    // Held by a producer for a whole add, its copying included; the audio thread never takes
    // it, so producers wait here for each other and never on the audio thread's lock.
    juce::CriticalSection producerLock;
    // What a block takes under, held by a producer only for a fixed number of steps.
    juce::CriticalSection lock;
    std::array<Share, kMaxShares> shares;
    Releases keptReleases;
    // The messages queued, kept releases included: read without the lock by a block, to take
    // nothing from an empty collector without locking.
    std::atomic<int> queuedMessages{ 0 };
    double newestStamp = 0.0;
    std::uint32_t nextArrival = 0; // producers
    int ruleShare = 0;             // the next share whose old messages an add passes over
    double sampleRate = 44100.0;
    // The audio thread's (and reset's, while no block runs): when the last block came.
    double lastCallbackMs = juce::Time::getMillisecondCounterHiRes();
};

} // namespace quor::host
