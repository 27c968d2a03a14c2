#pragma once

#include "quor/Engine.h"
#include "quor/host/InProcessSequencerSource.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <type_traits>
#include <vector>

namespace kavra::studio
{

/*  The built-in sequencer playing the rack: runs the sequencer engine inside the audio callback
    and turns its notes into MIDI on channels 1 to 16 (track t plays on channel t + 1), which the
    master processor then splits onto the rack's tracks.

    The bridge owns the engine by value. Once it is attached to the master processor only
    produceBlock touches the engine; the interface talks to it through two one-way paths:
    - in: post() writes control events into a 256-entry ring (at most 255 wait; a post into a full
      ring is dropped without notice) and requestTempo() leaves one pending tempo (the last
      request before a block wins; it is clamped to 30..300 bpm, 0 or below is ignored);
    - out: readSnapshot() takes the newest engine snapshot, published after every block.

    What always holds:
    - Each block applies at most 64 waiting events, oldest first; the rest wait, in order.
    - produceBlock allocates nothing and takes no lock. It adds at most kMaxMessagesPerBlock
      messages (kMidiBytesPerBlock bytes) to the MIDI buffer it is given; the caller keeps that
      much room reserved beyond what the buffer already carries (the master processor does), so
      the buffer never grows on the audio thread. Queued note-offs live in a list reserved for
      1024 entries that never grows.
    - The engine times note-offs on its own transport clock, which stands still while stopped
      and restarts at zero on stop; the bridge keeps them on its own running sample count,
      which only ever advances, so a note-off queued before a stop still comes out when due.
    - At one sample offset every note-off the bridge adds goes before its note-ons: a note that
      ends exactly where the same pitch starts again never cuts the new note.
    - A note-off that finds the queue full is sent at the block's last sample rather than lost,
      so a note never sticks.

    Threads:
    - Message thread (the one producer and the one snapshot reader): post(), requestTempo(),
      readSnapshot(), waitingEvents(). The constructor and destructor run there while the bridge
      is not attached to an audio engine.
    - Audio thread (the one consumer): produceBlock().
    - queuedNoteOffs() belongs to the thread that runs produceBlock (tests drive both).

    Typical use by the application:
        auto bridge = std::make_unique<SeqToRackSource>();   // before audio starts
        audioEngine.setInProcessSequencer (bridge.get());
        bridge->post ({ quor::event::Play, 0, 0.0f });      // from a view
        const auto& snapshot = bridge->readSnapshot();       // on a timer
        ...
        audioEngine.setInProcessSequencer (nullptr);         // first thing in shutdown
        bridge.reset();                                      // after audio has stopped
*/
class SeqToRackSource final : public quor::host::InProcessSequencerSource
{
public:
    static constexpr int kRingSize = 256;
    static constexpr int kMaxEventsPerBlock = 64;
    static constexpr int kNoteOffQueueCapacity = 1024;
    static constexpr int kMinTempo = 30;
    static constexpr int kMaxTempo = 300;

    // The most MIDI messages one block adds: every note-on and every new note-off the engine can
    // produce, and every queued note-off falling due at once.
    static constexpr int kMaxMessagesPerBlock =
        quor::kMaxNotesPerBlock + quor::kMaxNotesPerBlock + kNoteOffQueueCapacity;
    // Their size in a juce::MidiBuffer (a 32-bit time, a 16-bit size and three bytes each).
    static constexpr int kMidiBytesPerBlock = kMaxMessagesPerBlock * (4 + 2 + 3);
    static_assert (kMaxMessagesPerBlock <=
                   quor::host::InProcessSequencerSource::kMaxMessagesPerBlock);

    // Builds the engine with all sixteen tracks on the Step machine, stored into their active
    // variations, and publishes a first snapshot, so a reader never meets an empty one.
    SeqToRackSource();
    ~SeqToRackSource() override;

    // --- Audio thread.
    void produceBlock (juce::MidiBuffer& midi, int numSamples, double sampleRate) override;

    // --- Message thread.
    // Queues one event for the engine; dropped silently when 255 already wait.
    void post (const quor::ControlEvent& event) noexcept
    {
        const auto h = head.load (std::memory_order_relaxed);
        const auto next = (h + 1) % kRingSize;
        if (next == tail.load (std::memory_order_acquire))
            return;
        ring[(std::size_t) h] = RingEntry{ event.type, event.index, event.value, 0, 0 };
        head.store (next, std::memory_order_release);
    }

    // Leaves a tempo for the next block; a later request before that block replaces it.
    void requestTempo (std::int32_t bpm) noexcept { pendingTempo.store (bpm); }

    // The newest published snapshot (the same one again when none is newer). The reference stays
    // valid until the next call.
    const quor::EngineSnapshot& readSnapshot() noexcept { return snapshots.read(); }

    // Events posted and not yet applied.
    int waitingEvents() const noexcept
    {
        const auto h = head.load (std::memory_order_acquire);
        const auto t = tail.load (std::memory_order_acquire);
        return (int) ((h + kRingSize - t) % kRingSize);
    }

    // --- The thread that runs produceBlock.
    int queuedNoteOffs() const noexcept { return (int) pendingNoteOffs.size(); }
    std::uint64_t samplesProcessed() const noexcept { return samplePos; }

private:
    // One posted event: a quor::ControlEvent and two reserved fields nothing reads.
    struct RingEntry
    {
        std::int32_t type = 0;
        std::int32_t index = 0;
        float value = 0.0f;
        std::int32_t reserved0 = 0;
        std::int16_t reserved1 = 0;
    };
    static_assert (std::is_trivially_copyable_v<RingEntry>);

    void switchTracksToStep();
    void applyWaitingEvents() noexcept;
    void applyPendingTempo() noexcept;
    void emitDueNoteOffs (juce::MidiBuffer& midi, std::uint64_t blockEnd) noexcept;
    void emitNewNoteOffs (juce::MidiBuffer& midi, std::uint64_t engineStart,
                          int numSamples) noexcept;
    void emitNoteOns (juce::MidiBuffer& midi) noexcept;

    quor::Engine engine;
    std::array<RingEntry, kRingSize> ring{};
    std::atomic<std::uint64_t> head{ 0 };
    std::atomic<std::uint64_t> tail{ 0 };
    quor::TripleBufferSnapshot snapshots;
    std::atomic<std::int32_t> pendingTempo{ -1 };
    std::vector<quor::ScheduledNoteOff> pendingNoteOffs;
    std::uint64_t samplePos = 0;
};

} // namespace kavra::studio
