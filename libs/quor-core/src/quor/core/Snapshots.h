#pragma once

#include "quor/core/SlotSelection.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace quor::core
{

enum class SnapshotSlot : std::int32_t
{
    A = 0,
    B = 1
};

// One captured parameter value.
struct SnapshotEntry
{
    std::int32_t track = 0;
    SlotSelection slot{};
    std::string paramId;
    float value = 0.0f;    // normalised
    bool discrete = false; // a switch or choice: morphs by jumping

    bool operator== (const SnapshotEntry&) const = default;
};

// Where snapshot entries belong: one slot of one track.
struct SlotAddress
{
    std::int32_t track = 0;
    SlotSelection slot{};

    bool operator== (const SlotAddress&) const = default;
};

// What one capture read from the rack. A slot that names a plug-in nothing plays (not found
// here, or not loaded) cannot be read: its values are whatever the set last held, not what a
// musician hears, so it is listed in `unread` and gives no entries. A slot that names no
// plug-in has nothing to read and is in neither list.
struct SnapshotCapture
{
    std::vector<SnapshotEntry> entries; // every slot read, in the order the source read them
    std::vector<SlotAddress> unread;
};

// The side a capture leaves behind: the captured entries, plus the entries `previous` holds for
// the slots the capture could not read, so that a plug-in missing today keeps its stored values
// until it plays again. Any other entry of `previous` goes: its slot was read again, names no
// plug-in any more (emptied, replaced by a live input), or is gone from the rack (a removed
// effect is never in `unread`, so its entries do not outlive it). The side stays in capture
// order: the captured entries exactly as they came, then the kept ones in the order `previous`
// held them.
std::vector<SnapshotEntry> mergeCapture (const std::vector<SnapshotEntry>& previous,
                                         SnapshotCapture capture);

// One parameter write produced by a morph step.
struct MorphWrite
{
    std::int32_t track = 0;
    SlotSelection slot{};
    std::string paramId;
    float value = 0.0f;

    bool operator== (const MorphWrite&) const = default;
};

// Snapshots A and B and the morph position between them. Works out which parameters differ and
// turns each new morph position into the short list of writes that need sending: continuous
// parameters glide, discrete ones jump after leaving the dead band 0.45..0.55 around the middle,
// and at either end every parameter lands exactly on its captured value.
// Message thread only; never touches the rack.
class SnapshotPair
{
public:
    // One parameter that differs between A and B by more than 1/1024.
    struct Delta
    {
        std::int32_t track = 0;
        SlotSelection slot{};
        std::string paramId;
        float a = 0.0f;
        float b = 0.0f;
        bool discrete = false;
        bool latched = false;                                     // discrete only: B is in force
        float lastSent = std::numeric_limits<float>::quiet_NaN(); // not sent yet
    };

    static constexpr float kThreshold = 1.0f / 1024.0f;

    // Replaces one side and marks it present; keeps the morph position.
    void capture (SnapshotSlot side, std::vector<SnapshotEntry> entries);

    // Replaces both sides as loaded from a set. The position is clamped to 0..1; a non-finite
    // position keeps the current one. Produces no writes.
    void restore (std::vector<SnapshotEntry> a, bool hasA, std::vector<SnapshotEntry> b, bool hasB,
                  float morph);

    // Back to the start: both sides empty and absent, position 0.
    void clear();

    // Entries address a slot by its place, so both sides follow the chain edits that move
    // plug-ins between places: what was captured from a plug-in stays with it, and a removed
    // plug-in takes its entries along. The position is kept. The indices are the chain's own
    // (the caller checked them).
    void followFxMove (std::int32_t track, std::int32_t from, std::int32_t to);
    void followFxRemoval (std::int32_t track, std::int32_t index);
    // The slot's plug-in is gone from its place (removed, or another plug-in or a live input
    // took the place): both sides drop its entries, which would otherwise move whatever plays
    // there now by another plug-in's parameter positions. Other slots keep theirs where they
    // are.
    void forgetSlot (std::int32_t track, SlotSelection slot);

    // Moves to position m (clamped to 0..1) and returns the writes that changed enough, in delta
    // order. A non-finite m keeps the current position and returns nothing.
    std::vector<MorphWrite> setMorph (float m);

    const std::vector<SnapshotEntry>& side (SnapshotSlot s) const
    {
        return s == SnapshotSlot::A ? a_ : b_;
    }
    const std::vector<SnapshotEntry>& sideA() const { return a_; }
    const std::vector<SnapshotEntry>& sideB() const { return b_; }
    const std::vector<Delta>& deltas() const { return deltas_; }
    bool hasA() const { return hasA_; }
    bool hasB() const { return hasB_; }
    float morph() const { return morph_; }

private:
    void rebuildDelta_();
    // Gives each entry of `track` the place `placeOf` says, dropping those it gives none.
    template <typename PlaceOf>
    void moveEntries_ (std::int32_t track, PlaceOf placeOf);

    std::vector<SnapshotEntry> a_;
    std::vector<SnapshotEntry> b_;
    std::vector<Delta> deltas_;
    bool hasA_ = false;
    bool hasB_ = false;
    float morph_ = 0.0f;
};

} // namespace quor::core
