/*
 * Turns the block's step triggers into note-on/note-off pairs. Probability, timing and velocity
 * rolls come from hashes of each trigger's absolute sample and identity, not from any running
 * random state. processTriggerPipeline first moves the queue's due notes into the output, then
 * processTriggerRange walks the trigger list. For each trigger, processTrigger checks mute and
 * probability, timingOf fixes offset, repeat spacing and gate once, and noteOf builds each
 * repeat's note. Repeats that land inside the block go straight into the output lists; later ones
 * wait in the queue with their absolute sample.
 */
#include "quor/TriggerPipeline.h"

#include "quor/Pitch.h"
#include "quor/Transport.h"

#include <algorithm>

namespace quor
{
namespace
{
using namespace hashing;

// Distinct tags keep one trigger's probability, timing and velocity rolls independent, even though
// they hash the same inputs.
constexpr std::uint32_t kTagProb = tag ("prob");
constexpr std::uint32_t kTagTime = tag ("time");
constexpr std::uint32_t kTagVelo = tag ("velo");

// Both lists are checked before either is pushed, so a note-on never lands without its note-off.
// The note-off is stamped in absolute samples: blockStart 4096, offset 100 and length 750 put it
// at 4946.
bool appendNote (EngineOutputBlock& out, NoteEvent note, std::uint64_t blockStart)
{
    if (out.noteOns.full() || out.noteOffs.full())
        return false;
    out.noteOns.push (note);
    out.noteOffs.push ({ note.track, note.note, blockStart + note.length + note.offset });
    return true;
}

// What stays the same for every repeat of one trigger.
struct TriggerTiming
{
    std::int64_t offset = 0;    // boundary offset plus swing and timing spread
    std::int64_t subLength = 0; // samples between repeats
    std::uint32_t gateLength = 1;
    int repeats = 0;
};

// hashHigh and hashLow split the 64-bit position so both halves reach the hash; multiplying the
// low half by kGolden spreads nearby positions apart.
std::uint32_t hashHigh (std::uint64_t s)
{
    return static_cast<std::uint32_t> (s >> 32);
}
std::uint32_t hashLow (std::uint64_t s)
{
    return static_cast<std::uint32_t> (s) * kGolden;
}

// A trigger's own probability overrides the track's Prob. At 0 or less the step never plays; at
// 100 or more it always plays, without hashing.
bool passesProbability (const StepTrigger& t, const TrackParams& p, std::uint64_t s)
{
    const std::int64_t probability = t.hasProbability ? t.probability : p[param::Prob];
    if (probability <= 0)
        return false;
    if (probability >= 100)
        return true;
    // The roll is 0..99, so probability 30 passes for rolls 0..29.
    const auto roll = lowbias32 ((u32 (t.step) * kMul3) ^ kTagProb ^ t.seed ^ hashHigh (s) ^
                                 (u32 (t.track) * kMul2) ^ hashLow (s)) %
                      100;
    return static_cast<std::int64_t> (roll) < probability;
}

std::int64_t timingSpread (const StepTrigger& t, const TrackParams& p, std::uint64_t s,
                           std::uint64_t stepLength)
{
    // The spread is half of RndTime percent of a step: stepLength 6000 with RndTime 50 gives 1500,
    // so the shift lies in -1500..1500.
    const std::int64_t spread = static_cast<std::int64_t> (stepLength) * p[param::RndTime] / 200;
    if (spread <= 0)
        return 0;
    const auto h = lowbias32 (t.seed ^ (u32 (t.track) * kMul2) ^ kTagTime ^ hashHigh (s) ^
                              (u32 (t.step) * kMul3) ^ hashLow (s));
    return static_cast<std::int64_t> (h % static_cast<std::uint64_t> (2 * spread + 1)) - spread;
}

TriggerTiming timingOf (const StepTrigger& t, const EngineState& state, std::uint64_t s,
                        std::uint64_t stepLength)
{
    const auto& p = state.tracks[t.track].params;
    TriggerTiming timing;
    timing.offset = t.offset;
    // Only odd steps swing; stepLength 6000 with swing 50 delays them by 1500 samples.
    if (t.step % 2 == 1)
        timing.offset += static_cast<std::int64_t> (stepLength) * state.swing / 200;
    timing.offset += timingSpread (t, p, s, stepLength);

    const std::int64_t repeats = t.hasRepeats ? t.repeats : p[param::Repeat];
    const std::int64_t gate = t.hasGate ? t.gate : p[param::Gate];
    // With 0 repeats, subLength and gateLength keep their defaults and the caller's loop plays
    // nothing.
    timing.repeats = static_cast<int> (std::clamp<std::int64_t> (repeats, 0, kMaxRepeatsPerStep));
    if (timing.repeats > 0)
    {
        // stepLength 6000 split into 4 repeats gives subLength 1500; gate 50 then gives gateLength
        // 750, and the clamp keeps it at 1 or more.
        timing.subLength = static_cast<std::int64_t> (stepLength) / timing.repeats;
        timing.gateLength = static_cast<std::uint32_t> (
            std::clamp<std::int64_t> (timing.subLength * gate / 100, 1, UINT32_MAX));
    }
    return timing;
}

NoteEvent noteOf (const StepTrigger& t, const TrackParams& p, std::uint32_t m, std::uint64_t s)
{
    NoteEvent note;
    note.track = t.track;
    note.step = t.step;
    note.note = t.hasPitch ? t.pitch : generatePitch (t.track, t.step, t.seed, p);
    std::int64_t v = t.hasVelocity ? t.velocity : p[param::Vel];
    // Step 0 is always accented, whether or not the trigger asks for it.
    if (t.accent || t.step == 0)
    {
        v += p[param::Accent];
        note.accent = 1;
    }
    // The velocity spread scales with the velocity itself: velocity 100 and RndVel 20 give k = 20,
    // a move of up to 20 either way before the 1..127 clamp. A product under 100 leaves the
    // velocity unchanged.
    const std::int64_t spread = v * p[param::RndVel];
    if (spread >= 100)
    {
        const std::int64_t k = spread / 100;
        const auto h = lowbias32 (m ^ t.seed ^ (u32 (t.step) * kMul3) ^ hashHigh (s) ^
                                  (u32 (t.track) * kMul2) ^ kTagVelo);
        v += static_cast<std::int64_t> (h % static_cast<std::uint64_t> (2 * k + 1)) - k;
    }
    note.velocity = static_cast<std::uint8_t> (std::clamp<std::int64_t> (v, 1, 127));
    return note;
}

// False when a note list is full.
bool processTrigger (const StepTrigger& t, const EngineState& state, EngineOutputBlock& out,
                     PendingNoteQueue& pending, std::uint64_t blockStart, unsigned n,
                     double sampleRate, double tempo)
{
    // Returning true skips a bad or muted track without stopping the rest of the block.
    if (t.track >= kTrackCount || state.tracks[t.track].muted)
        return true;
    const auto& p = state.tracks[t.track].params;
    const auto stepLength = divisionSamples (p[param::Div], tempo, sampleRate);
    // Every hash of this trigger starts from its absolute sample s, so the same song position
    // gives the same rolls whatever the block size.
    std::uint64_t s = blockStart + t.offset;
    std::uint32_t m = hashLow (s);
    if (!passesProbability (t, p, s))
        return true;

    const auto timing = timingOf (t, state, s, stepLength);
    // Stepping m and s per repeat gives each repeat its own velocity roll; timing and pitch stay
    // as computed once for the trigger.
    for (int r = 0; r < timing.repeats; ++r)
    {
        auto note = noteOf (t, p, m, s);
        note.length = timing.gateLength;
        // Spread may move a note before the block start; the engine cannot play into the past.
        const auto position = std::max<std::int64_t> (0, timing.offset + timing.subLength * r);
        // A position of n or more belongs to a later block and is queued with its absolute sample.
        if (position < static_cast<std::int64_t> (n))
        {
            note.offset = static_cast<std::uint32_t> (position);
            if (!appendNote (out, note, blockStart))
                return false;
        }
        else
        {
            pending.push ({ blockStart + static_cast<std::uint64_t> (position), note });
        }
        m += kGolden;
        s += 1;
    }
    return true;
}
} // namespace

bool PendingNoteQueue::push (const PendingNote& note)
{
    if (count_ >= kCapacity)
    {
        ++dropped_;
        return false;
    }
    notes_[static_cast<std::size_t> (count_++)] = note;
    return true;
}

bool PendingNoteQueue::releaseDue (std::uint64_t blockStart, std::uint64_t blockEnd,
                                   EngineOutputBlock& out)
{
    // Once one append fails, every later due note is counted as dropped without another attempt.
    // Notes not yet due are still packed forward in their original order.
    bool fitted = true;
    int kept = 0;
    for (int i = 0; i < count_; ++i)
    {
        auto& entry = notes_[static_cast<std::size_t> (i)];
        if (entry.sample >= blockEnd)
        {
            notes_[static_cast<std::size_t> (kept++)] = entry;
            continue;
        }
        auto note = entry.note;
        // A note overdue from an earlier block lands at offset 0; with blockStart 10240, a note
        // due at 10300 lands at offset 60.
        note.offset = static_cast<std::uint32_t> (std::max (entry.sample, blockStart) - blockStart);
        if (fitted && !appendNote (out, note, blockStart))
            fitted = false;
        if (!fitted)
            ++dropped_;
    }
    count_ = kept;
    return fitted;
}

bool processTriggerPipeline (const EngineState& state, EngineOutputBlock& out,
                             PendingNoteQueue& pending, std::uint64_t blockStart, unsigned n,
                             double sampleRate, double tempo)
{
    // The negated comparison also rejects a NaN sample rate.
    if (n == 0 || !(sampleRate > 0.0))
        return true;
    // Releasing the queue first puts notes made in earlier blocks ahead of this block's new
    // triggers in the output lists.
    if (!pending.releaseDue (blockStart, blockStart + n, out))
        return false;
    return processTriggerRange (state, out, pending, 0, out.triggers.count, blockStart, n,
                                sampleRate, tempo);
}

bool processTriggerRange (const EngineState& state, EngineOutputBlock& out,
                          PendingNoteQueue& pending, int first, int last, std::uint64_t blockStart,
                          unsigned n, double sampleRate, double tempo)
{
    if (n == 0 || !(sampleRate > 0.0))
        return true;
    // first and last are clamped to the list, so an out-of-range pair processes nothing instead of
    // reading past it.
    for (int i = std::max (first, 0); i < std::min (last, out.triggers.count); ++i)
        if (!processTrigger (out.triggers[i], state, out, pending, blockStart, n, sampleRate,
                             tempo))
            return false;
    return true;
}
} // namespace quor
