#pragma once

#include "quor/core/Slot.h"
#include "quor/core/SlotSelection.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quor::core
{

// One of the rack's sixteen tracks: an optional voice followed by an effect chain in signal
// order, the slot that edit operations address and the parameter page shown for it.
// Message thread only. A selection of kind Fx normally lies inside the chain; when another edit
// shortened the chain, slotAt simply finds nothing for it.
struct Track
{
    // The longest effect chain a track holds: far above real use, and low enough that the
    // largest set (every track full, both snapshots holding every parameter, names and paths at
    // their longest) saves under the set format's load limit and loads in a moment; 64 would
    // not leave room for the snapshots. A set read with a longer chain keeps the first
    // kMaxEffects; an effect added to a full chain is refused.
    static constexpr std::size_t kMaxEffects = 32;

    std::int32_t index = 0; // 0..15, set by the rack; never changes
    std::string name;
    std::optional<Slot> voice;
    std::vector<Slot> fx;
    SlotSelection selection{};
    std::int32_t selectedPage = 0; // no range is enforced
    bool muted = false;
    bool soloed = false;

    // The addressed slot, or null: Voice gives the voice when present; Fx gives the effect at
    // fxIndex when it lies inside the chain. Changes through the pointer change the track.
    Slot* slotAt (const SlotSelection& selection);
    const Slot* slotAt (const SlotSelection& selection) const;

    const Slot* selectedSlotPtr() const { return slotAt (selection); }

    bool chainIsFull() const { return fx.size() >= kMaxEffects; }

    // Steps the selection through the effect chain: from the voice to effect 0, then onwards,
    // wrapping. A selection that no longer lies inside the chain restarts at effect 0. Resets
    // the page; does nothing at all on a track without effects.
    void cycleFx();

    // After the voice was removed: selects the voice position when there is a voice or no
    // effect, else effect 0; the page becomes 0.
    void selectFirstAvailable_();

    // Moves the effect at `from` so that it ends up at `to`; does nothing unless both lie
    // inside the chain and differ. The selection is left for the caller to adjust.
    void moveFx (int from, int to);

    bool operator== (const Track&) const = default;
};

} // namespace quor::core
