/*
 * Holds two captured sides of normalised parameter values and turns each morph position between
 * them into the parameter writes that need sending. Every capture, restore or slot rewrite
 * rebuilds the delta list from scratch, pairing each A entry with the B entry of the same track,
 * slot and parameter id when they differ by more than kThreshold. setMorph then walks that list,
 * picks a jump or glide target per delta and emits only values that moved enough since their last
 * send. Slot edits rewrite places on both sides first, so the deltas always name current places.
 */
#include "quor/core/Snapshots.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace quor::core
{
namespace
{
// NaN marks a delta never sent; needsWrite must test it with isnan because NaN compares unequal to
// every value.
constexpr float kNotSent = std::numeric_limits<float>::quiet_NaN();

float clampUnit (float m)
{
    return std::clamp (m, 0.0f, 1.0f);
}

bool sameKey (const SnapshotEntry& x, const SnapshotEntry& y)
{
    return x.track == y.track && x.slot == y.slot && x.paramId == y.paramId;
}

// A voice entry addresses the voice whatever fxIndex a set gave it, as Track::slotAt reads it.
bool addressesSameSlot (SlotSelection x, SlotSelection y)
{
    return x.kind == y.kind && (x.kind == SlotKind::Voice || x.fxIndex == y.fxIndex);
}

SlotAddress addressOf (const SnapshotEntry& e)
{
    return { e.track, e.slot };
}

// Hysteresis: below 0.45 the latch falls to A, above 0.55 it rises to B, and in between it keeps
// its last state, so moving 0.6 then 0.5 stays on B while 0.4 then 0.5 stays on A. Both ends lie
// outside the band, so 0 gives A and 1 gives B exactly.
float discreteTarget (SnapshotPair::Delta& d, float p)
{
    if (p <= 0.0f || p < 0.45f)
        d.latched = false;
    else if (p > 0.55f)
        d.latched = true;
    return d.latched ? d.b : d.a;
}

// The ends return the captured values directly rather than through the formula, so a glide lands
// exactly on them.
float continuousTarget (const SnapshotPair::Delta& d, float p)
{
    if (p <= 0.0f)
        return d.a;
    if (p >= 1.0f)
        return d.b;
    // Computes a + (b - a) * p with one rounding; for a 0.2, b 0.6, p 0.25 the target is 0.3.
    return std::fma (d.b - d.a, p, d.a);
}

// A first send always goes out; later ones only past 1/1024, except at an end where any difference
// is written, so lastSent 0.9995 with b 1.0 at p 1 is still sent.
bool needsWrite (float v, float lastSent, float p)
{
    if (std::isnan (lastSent))
        return true;
    if (std::fabs (v - lastSent) > SnapshotPair::kThreshold)
        return true;
    const bool atEnd = p <= 0.0f || p >= 1.0f;
    return atEnd && v != lastSent;
}
} // namespace

std::vector<SnapshotEntry> mergeCapture (const std::vector<SnapshotEntry>& previous,
                                         SnapshotCapture capture)
{
    auto merged = std::move (capture.entries);
    const auto& unread = capture.unread;
    // Each previous entry is kept only if its track and slot appear in unread; the search is
    // linear, and kept entries follow the captured ones.
    for (const auto& e : previous)
        if (std::find (unread.begin(), unread.end(), addressOf (e)) != unread.end())
            merged.push_back (e);
    return merged;
}

void SnapshotPair::capture (SnapshotSlot side, std::vector<SnapshotEntry> entries)
{
    if (side == SnapshotSlot::A)
    {
        a_ = std::move (entries);
        hasA_ = true;
    }
    else
    {
        b_ = std::move (entries);
        hasB_ = true;
    }
    // The rebuild resets every delta's latch and lastSent, so the next setMorph resends every
    // differing parameter.
    rebuildDelta_();
}

void SnapshotPair::restore (std::vector<SnapshotEntry> a, bool hasA, std::vector<SnapshotEntry> b,
                            bool hasB, float morph)
{
    a_ = std::move (a);
    b_ = std::move (b);
    // Presence is taken as given, not derived from whether the vectors are empty.
    hasA_ = hasA;
    hasB_ = hasB;
    if (std::isfinite (morph))
        morph_ = clampUnit (morph);
    rebuildDelta_();
}

void SnapshotPair::clear()
{
    a_.clear();
    b_.clear();
    deltas_.clear();
    hasA_ = false;
    hasB_ = false;
    morph_ = 0.0f;
}

template <typename PlaceOf>
void SnapshotPair::moveEntries_ (std::int32_t track, PlaceOf placeOf)
{
    // Both sides are rebuilt into fresh vectors so dropped entries vanish while the rest keep
    // their order.
    for (auto* side : { &a_, &b_ })
    {
        std::vector<SnapshotEntry> kept;
        kept.reserve (side->size());
        for (auto& e : *side)
        {
            // Only entries of the named track are asked for a new place; others keep theirs.
            const auto place = e.track == track ? placeOf (e.slot) : e.slot;
            if (!place)
                continue;
            e.slot = *place;
            kept.push_back (std::move (e));
        }
        *side = std::move (kept);
    }
    rebuildDelta_();
}

// Mirrors Track::moveFx's erase then insert: moving 1 to 3 sends 1 to 3 and shifts 2 and 3 down to
// 1 and 2; moving 3 to 1 shifts 1 and 2 up to 2 and 3.
void SnapshotPair::followFxMove (std::int32_t track, std::int32_t from, std::int32_t to)
{
    moveEntries_ (track,
                  [from, to] (SlotSelection s) -> std::optional<SlotSelection>
                  {
                      if (s.kind == SlotKind::Voice)
                          return s;
                      if (s.fxIndex == from)
                          return SlotSelection{ SlotKind::Fx, to };
                      if (from < to && s.fxIndex > from && s.fxIndex <= to)
                          return SlotSelection{ SlotKind::Fx, s.fxIndex - 1 };
                      if (to < from && s.fxIndex >= to && s.fxIndex < from)
                          return SlotSelection{ SlotKind::Fx, s.fxIndex + 1 };
                      return s;
                  });
}

// Entries at the removed index go and later ones shift down one, so removing 1 sends 2 to 1.
void SnapshotPair::followFxRemoval (std::int32_t track, std::int32_t index)
{
    moveEntries_ (track,
                  [index] (SlotSelection s) -> std::optional<SlotSelection>
                  {
                      if (s.kind == SlotKind::Voice || s.fxIndex < index)
                          return s;
                      if (s.fxIndex == index)
                          return std::nullopt;
                      return SlotSelection{ SlotKind::Fx, s.fxIndex - 1 };
                  });
}

void SnapshotPair::forgetSlot (std::int32_t track, SlotSelection slot)
{
    moveEntries_ (track,
                  [slot] (SlotSelection s) -> std::optional<SlotSelection>
                  {
                      // Compared through addressesSameSlot, so a voice entry carrying a stray
                      // fxIndex still matches the voice.
                      if (addressesSameSlot (s, slot))
                          return std::nullopt;
                      return s;
                  });
}

std::vector<MorphWrite> SnapshotPair::setMorph (float m)
{
    if (!std::isfinite (m))
        return {};

    // The position is stored even while a side is absent; writes start only once both sides exist.
    morph_ = clampUnit (m);
    std::vector<MorphWrite> writes;
    if (!hasA_ || !hasB_)
        return writes;

    const float p = morph_;
    // Iterated by reference because discreteTarget updates the latch and each send updates
    // lastSent.
    for (auto& d : deltas_)
    {
        const float v = d.discrete ? discreteTarget (d, p) : continuousTarget (d, p);
        if (!needsWrite (v, d.lastSent, p))
            continue;
        d.lastSent = v;
        writes.push_back ({ d.track, d.slot, d.paramId, v });
    }
    return writes;
}

void SnapshotPair::rebuildDelta_()
{
    deltas_.clear();
    if (!hasA_ || !hasB_)
        return;

    for (const auto& x : a_)
    {
        // The first B entry with the same key is used; entries present on one side only produce no
        // delta.
        const auto y = std::find_if (b_.begin(), b_.end(),
                                     [&x] (const SnapshotEntry& e) { return sameKey (x, e); });
        // The negated comparison also skips pairs whose difference is NaN, since any comparison
        // with NaN is false.
        if (y == b_.end() || !(std::fabs (x.value - y->value) > kThreshold))
            continue;
        // A delta jumps when either side marks the parameter discrete.
        deltas_.push_back ({ x.track, x.slot, x.paramId, x.value, y->value,
                             x.discrete || y->discrete, false, kNotSent });
    }
}

} // namespace quor::core
