#pragma once

// The trigger pipeline: turns the block's step triggers into timed, pitched notes.
//
// Per trigger it rolls the step probability, applies swing and timing spread, splits the step
// into repeats and computes gate length, pitch and velocity with accent and velocity spread.
// Every roll hashes the step's absolute position and identity, so the same song position always
// gives the same notes. A note whose time falls after the current block waits in a bounded
// PendingNoteQueue for the block that contains it, so the notes do not depend on the block size;
// a note that timing spread moves earlier than the block start is played at the block start.
// Audio thread; no allocation.

#include "quor/EngineOutput.h"
#include "quor/EngineState.h"

#include <array>
#include <cstdint>

namespace quor
{
struct PendingNote
{
    std::uint64_t sample = 0; // absolute sample of the note-on
    NoteEvent note{};         // offset unused until the note is due
};

// Notes waiting for a later block, in the order they were made. When full, further notes are
// dropped (a musician loses a far-future repeat rather than the audio thread allocating).
class PendingNoteQueue
{
public:
    static constexpr int kCapacity = 512;

    bool push (const PendingNote& note);
    void clear() { count_ = 0; }
    int size() const { return count_; }
    int droppedCount() const { return dropped_; }

    // Moves every note due before blockEnd into the output (at offset max(due, blockStart) -
    // blockStart) and keeps the rest in order. False when a note list filled up; the due notes
    // that did not fit are dropped.
    bool releaseDue (std::uint64_t blockStart, std::uint64_t blockEnd, EngineOutputBlock& out);

private:
    std::array<PendingNote, kCapacity> notes_{};
    int count_ = 0;
    int dropped_ = 0;
};

// Releases the queue's due notes, then turns the block's triggers into notes. False when a note
// list filled up (the rest of the block's triggers are dropped). Nothing for n = 0 or a
// non-positive sample rate.
bool processTriggerPipeline (const EngineState& state, EngineOutputBlock& out,
                             PendingNoteQueue& pending, std::uint64_t blockStart, unsigned n,
                             double sampleRate, double tempo);

// Turns triggers [first, last) of the block's list into notes, without releasing the queue.
// The engine uses it to turn a track's triggers into notes before a variation switch changes the
// parameters they are played with. False when a note list filled up.
bool processTriggerRange (const EngineState& state, EngineOutputBlock& out,
                          PendingNoteQueue& pending, int first, int last, std::uint64_t blockStart,
                          unsigned n, double sampleRate, double tempo);

// The most repeats one step is split into; bounds the work per trigger.
constexpr int kMaxRepeatsPerStep = 64;
} // namespace quor
