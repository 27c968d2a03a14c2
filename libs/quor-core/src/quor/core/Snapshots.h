#pragma once

#include "quor/core/SlotSelection.h"

#include <cstdint>
#include <limits>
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

    // Moves to position m (clamped to 0..1) and returns the writes that changed enough, in delta
    // order. A non-finite m keeps the current position and returns nothing.
    std::vector<MorphWrite> setMorph (float m);

    const std::vector<SnapshotEntry>& sideA() const { return a_; }
    const std::vector<SnapshotEntry>& sideB() const { return b_; }
    const std::vector<Delta>& deltas() const { return deltas_; }
    bool hasA() const { return hasA_; }
    bool hasB() const { return hasB_; }
    float morph() const { return morph_; }

private:
    void rebuildDelta_();

    std::vector<SnapshotEntry> a_;
    std::vector<SnapshotEntry> b_;
    std::vector<Delta> deltas_;
    bool hasA_ = false;
    bool hasB_ = false;
    float morph_ = 0.0f;
};

} // namespace quor::core
