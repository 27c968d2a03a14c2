#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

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
//   message's bytes and six more), the room its buffer keeps for this source, and at most
//   messagesPerBlock messages, this source's share of what a plug-in is handed in one block.
//   What does not fit waits, in order, for the next blocks, which hand it over first. (JUCE's
//   collector dropped what came before the last 32 blocks' time, so a late block lost note-offs and
//   hung notes; taking everything instead, a late block after a dense burst outgrew its buffers.)
// - Messages come out in the order of their stamps, those with one stamp in the order they
//   came. Nothing queued is let go but by the one-second rule: a message is dropped once one
//   stamped over a second after it arrives, and so is everything stamped before it, so that a
//   stopped audio device does not gather messages for ever, and a note-off never goes while
//   its note-on stays.
// - Nothing the audio thread calls allocates. The queue is reserved here (kReservedQueueBytes);
//   only a producer grows it, allocating and freeing without the lock held.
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

    // Allocates the queue. Message thread.
    explicit MidiCollector (int bytesPerBlock = kDefaultBytesPerBlock,
                            int messagesPerBlock = kDefaultMessagesPerBlock);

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
    // Adds the queued messages to `dest`, oldest first, as many as bytesPerBlock and
    // messagesPerBlock allow.
    void removeNextBlockOfMessages (juce::MidiBuffer& dest, int numSamples);
    // The same at a given reading of the millisecond counter.
    void removeNextBlockOfMessages (juce::MidiBuffer& dest, int numSamples, double nowMs);

private:
    bool tryQueue (double stamp, const juce::uint8* data, int numBytes) noexcept;
    std::size_t roomNeededFor (int numBytes) const noexcept;
    void growTo (std::size_t bytes);
    void dropBefore (double stamp) noexcept;
    std::size_t firstRecordAfter (double stamp) const noexcept;
    void insertRecord (std::size_t at, double stamp, const juce::uint8* data,
                       int numBytes) noexcept;
    double stampAt (std::size_t offset) const noexcept;
    int sizeAt (std::size_t offset) const noexcept;
    std::size_t nextAfter (std::size_t offset) const noexcept;

    const int bytesPerBlock;
    const int messagesPerBlock;
    juce::CriticalSection lock;
    // From `head` on, in stamp order, each message as its stamp (a double), its size (16 bits)
    // and its bytes; before `head`, what the audio thread has taken.
    std::vector<juce::uint8> queue;
    std::size_t head = 0;
    double newestStamp = 0.0;
    double sampleRate = 44100.0;
    double lastCallbackMs = juce::Time::getMillisecondCounterHiRes();
};

} // namespace quor::host
