#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <array>
#include <bitset>
#include <cstddef>
#include <vector>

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
//   let-go messages between them, so no note-on). A stopped device thus gathers one second of
//   MIDI and at most one of each release per channel. A note-on is let go no later than any
//   message after it, so a note-off never goes while its note-on stays; one whose note-on was
//   let go still goes out, and the master processor's SoundingNotes keeps it from the voice.
// - Nothing the audio thread calls allocates. The queue is reserved here (kReservedQueueBytes);
//   only a producer grows it, allocating and freeing without the lock held. A block walks the
//   queue from its oldest message to the last one of a share it has not used up (or until its
//   room is), past the waiting messages of shares already used: at most the one second (and
//   the kept releases) that the rule leaves.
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
    // 80,000 three-byte messages: two seconds of the densest stream expected (a DAW's
    // automation over a virtual port, an MPE controller: 20,000 messages in half a second)
    // while the audio thread takes none.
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

    // Allocates the queue. Message thread.
    explicit MidiCollector (int bytesPerBlock = kDefaultBytesPerBlock,
                            int messagesPerBlock = kDefaultMessagesPerBlock,
                            ShareBy shareBy = ShareBy::source);

    // The rate stamps are turned into samples at; clears what is queued. While no block runs.
    void reset (double sampleRate);

    // --- Any thread but the audio thread: the MIDI inputs, the message thread.
    // Queues a message stamped in seconds on the millisecond counter. One too long for a whole
    // block's room could never be handed over, and is let go at once.
    void addMessageToQueue (const juce::MidiMessage& message);
    // The same with the counter's reading given, in milliseconds.
    void addMessageToQueue (const juce::MidiMessage& message, double nowMs);

    void handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage& message) override;

    // --- The audio thread, once per block.
    // Adds the queued messages to `dest`, oldest first, as many as bytesPerBlock and each
    // share's messagesPerBlock allow.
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

    bool tryQueue (double stamp, const juce::uint8* data, int numBytes) noexcept;
    std::size_t roomNeededFor (int numBytes) const noexcept;
    void growTo (std::size_t bytes);
    void squeeze() noexcept;
    void passOldMessages (double before) noexcept;
    bool keepRelease (const juce::uint8* data, int numBytes) noexcept;
    void forgetKeptRelease (const juce::uint8* data, int numBytes) noexcept;
    void skipTaken() noexcept;
    void clearQueue() noexcept;
    int shareOf (const juce::uint8* data) const noexcept;
    std::size_t firstRecordAfter (double stamp) const noexcept;
    void insertRecord (std::size_t at, double stamp, const juce::uint8* data,
                       int numBytes) noexcept;
    double stampAt (std::size_t offset) const noexcept;
    int sizeAt (std::size_t offset) const noexcept;
    const juce::uint8* dataAt (std::size_t offset) const noexcept;
    bool takenAt (std::size_t offset) const noexcept;
    void markTaken (std::size_t offset) noexcept;
    std::size_t nextAfter (std::size_t offset) const noexcept;

    const int bytesPerBlock;
    const int messagesPerBlock;
    const ShareBy shareBy;
    juce::CriticalSection lock;
    // From `head` on, in stamp order, each message as its stamp (a double), its size (16 bits),
    // a byte that says whether it is taken (by a block, or let go by the one-second rule) and
    // its bytes. `head` is the first message not taken; before it, and between the ones after
    // it, lie the taken ones until a producer squeezes them out.
    std::vector<juce::uint8> queue;
    std::size_t head = 0;
    // Where the one-second rule stopped: what is not taken before it is a kept release.
    std::size_t ruleEnd = 0;
    Releases keptReleases;
    // The messages not taken, in all and of each share.
    int queuedMessages = 0;
    std::array<int, kMaxShares> queuedPerShare{};
    double newestStamp = 0.0;
    double sampleRate = 44100.0;
    double lastCallbackMs = juce::Time::getMillisecondCounterHiRes();
};

} // namespace quor::host
