/*
 * Runs the Euclidean, step and arpeggiator sequencer machines one step at a time. Each processStep
 * returns false when the trigger queue is already full. Otherwise it pushes at most one trigger
 * built by makeTrigger and returns true, also on silent steps. EuclideanMachine::generate also
 * drives the generator's EUCLID algorithm.
 */
#include "quor/SequencerMachines.h"

#include "quor/Pitch.h"

#include <algorithm>

namespace quor
{
EuclideanPattern EuclideanMachine::generate (std::int32_t steps, std::int32_t pulses,
                                             std::int32_t rotation)
{
    EuclideanPattern pattern;
    // Steps are clamped to 1..64 and pulses to 0..steps, and rotation is reduced to 0..steps-1,
    // e.g. -1 with 16 steps becomes 15; the pattern records these values.
    const std::int64_t s = std::clamp (steps, 1, 64);
    const std::int64_t p = std::clamp<std::int64_t> (pulses, 0, s);
    const std::int64_t r = ((static_cast<std::int64_t> (rotation) % s) + s) % s;
    pattern.steps = static_cast<std::int32_t> (s);
    pattern.pulses = static_cast<std::int32_t> (p);
    pattern.rotation = static_cast<std::int32_t> (r);
    // With no pulses the hit loop is skipped.
    if (p == 0)
        return pattern;
    for (std::int64_t i = 0; i < s; ++i)
        pattern.hits[static_cast<std::size_t> (i)] = (((i + s - r) % s) * p) % s < p;
    return pattern;
}

StepTrigger makeTrigger (std::uint8_t track, std::uint8_t step, const StepBoundaryInfo& info)
{
    StepTrigger trigger;
    trigger.track = track;
    trigger.step = step;
    trigger.offset = static_cast<std::uint32_t> (info.offset);
    return trigger;
}

bool EuclideanSequencerMachine::processStep (std::uint8_t track, const TrackState& state,
                                             const StepBoundaryInfo& info, EngineOutputBlock& out)
{
    if (out.triggers.full())
        return false;
    // Reads the track's Steps, Pulses and Rot parameters rather than the generator block.
    const auto pattern = EuclideanMachine::generate (
        state.params[param::Steps], state.params[param::Pulses], state.params[param::Rot]);
    const auto i = info.step % pattern.steps;
    if (pattern.hits[static_cast<std::size_t> (i)])
        out.triggers.push (makeTrigger (track, static_cast<std::uint8_t> (i), info));
    return true;
}

bool StepSequencerMachine::processStep (std::uint8_t track, const TrackState& state,
                                        const StepBoundaryInfo& info, EngineOutputBlock& out)
{
    if (out.triggers.full())
        return false;
    const auto& variation = state.active();
    // A page count of 0 plays as 1 and counts above 8 as 8, and the step wraps over all pages,
    // e.g. 3 pages of 16 and step 40 give page 2, slot 8.
    const int pageCount = variation.pageCount == 0 ? 1 : std::min<int> (variation.pageCount, 8);
    const int g = info.step % (kStepsPerPage * pageCount);
    const int page = g / kStepsPerPage;
    // The active page is read from the live page so edits play at once; other pages come from the
    // stored variation.
    const StepState& step = page == variation.activePageClamped()
                                ? state.livePage[static_cast<std::size_t> (g % kStepsPerPage)]
                                : variation.pages[static_cast<std::size_t> (page)]
                                                 [static_cast<std::size_t> (g % kStepsPerPage)];
    if (step.on != 1)
        return true;
    // The trigger carries the step's position across all pages.
    auto trigger = makeTrigger (track, static_cast<std::uint8_t> (g), info);
    trigger.hasPitch = step.hasPitch;
    trigger.pitch = step.pitch;
    trigger.hasVelocity = step.hasVelocity;
    trigger.velocity = step.velocity;
    trigger.hasGate = step.hasGate;
    trigger.gate = step.gate;
    trigger.hasProbability = step.hasProbability;
    trigger.probability = step.probability;
    trigger.hasRepeats = step.hasRepeats;
    trigger.repeats = step.repeats;
    out.triggers.push (trigger);
    return true;
}

namespace
{
constexpr int kArpUp = 0;
constexpr int kArpDown = 1;
constexpr int kArpUpDown = 2;
constexpr int kArpRandom = 3;
constexpr int kArpAsPlayed = 4;

// Works on a copy: only the first n notes are sorted ascending, then reversed for descending.
std::array<std::uint8_t, 8> sortedNotes (const ArpHeldNoteBuffer& held, int n, bool descending)
{
    std::array<std::uint8_t, 8> notes = held.notes;
    std::sort (notes.begin(), notes.begin() + n);
    if (descending)
        std::reverse (notes.begin(), notes.begin() + n);
    return notes;
}

std::uint32_t arpPosition (int mode, std::uint8_t track, const StepBoundaryInfo& info,
                           std::uint32_t cycle)
{
    // An empty cycle gives position 0. RANDOM hashes the sample position, track and step; every
    // other mode walks the cycle with the step.
    if (cycle == 0)
        return 0;
    if (mode != kArpRandom)
        return info.step % cycle;
    const std::uint32_t h = lowbias32 (static_cast<std::uint32_t> (info.sample) ^
                                       (std::uint32_t (track) * hashing::kMul2) ^
                                       (std::uint32_t (info.step) * hashing::kGolden));
    return h % cycle;
}
} // namespace

bool ArpSequencerMachine::processStep (std::uint8_t track, const TrackState& state,
                                       const ArpHeldNoteBuffer& held, const StepBoundaryInfo& info,
                                       EngineOutputBlock& out)
{
    if (out.triggers.full())
        return false;
    // At most 8 held notes are used; with none the step is silent but still accepted.
    const int n = std::min<int> (held.count, 8);
    if (n == 0)
        return true;

    const int mode = state.params[param::Rot];
    const int octaves = std::clamp (state.params[param::Oct], 1, 4);
    const bool upDown = mode == kArpUpDown && n > 1;
    // Up-down covers 2n - 2 positions per octave so the end notes are not repeated, e.g. 3 notes
    // over 2 octaves give a cycle of 8.
    const auto cycle = static_cast<std::uint32_t> ((upDown ? 2 * n - 2 : n) * octaves);
    const std::uint32_t e = arpPosition (mode, track, info, cycle);

    int note = 0;
    int octave = 0;
    if (upDown)
    {
        const std::uint32_t l = static_cast<std::uint32_t> (2 * n - 2);
        // Within a sweep, positions below n read upward and the rest read back down, e.g. 3 notes
        // give indices 0, 1, 2, 1; each full sweep moves up one octave.
        const std::uint32_t r = e % l;
        octave = static_cast<int> ((e / l) % static_cast<std::uint32_t> (octaves));
        const auto index = r < static_cast<std::uint32_t> (n) ? r : l - r;
        note = sortedNotes (held, n, false)[index];
    }
    else
    {
        // Also takes UPDOWN with one note and out-of-range modes through the clamp; RANDOM reads
        // the ascending order at a hashed index. The octave is e / n, which stays below octaves
        // because e < n * octaves.
        const int m = std::clamp (mode, 0, kArpAsPlayed);
        const auto index = e % static_cast<std::uint32_t> (n);
        octave = static_cast<int> (e / static_cast<std::uint32_t> (n));
        note = m == kArpAsPlayed ? held.notes[index] : sortedNotes (held, n, m == kArpDown)[index];
    }

    auto trigger = makeTrigger (track, info.step, info);
    trigger.hasPitch = 1;
    // The octave shift is capped at note 127, e.g. note 120 one octave up gives 127.
    trigger.pitch = static_cast<std::uint8_t> (std::min (note + 12 * octave, 127));
    trigger.hasVelocity = 1;
    trigger.velocity = held.velocity;
    out.triggers.push (trigger);
    return true;
}
} // namespace quor
