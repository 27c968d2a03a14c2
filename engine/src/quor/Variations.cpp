/*
 * These functions move a track's editable state between the live fields and one of its eight
 * stored variations. saveLiveIntoVariation and loadVariationIntoLive mirror each other.
 * setActiveVariationIndex uses both: it saves the outgoing variation, then loads the incoming one.
 */
#include "quor/Variations.h"

namespace quor
{
void saveLiveIntoVariation (TrackState& track, TrackVariationState& variation)
{
    // Only the variation's active page slot is written; its other pages keep what they held.
    variation.pages[variation.activePageClamped()] = track.livePage;
    for (int i = 0; i < kVariationOwnedParamCount; ++i)
        variation.ownedParams[static_cast<std::size_t> (i)] =
            track.params[kVariationOwnedParams[static_cast<std::size_t> (i)]];
    variation.generatorParams = track.generatorParams;
    variation.machine = track.machine;
    variation.generator = track.generator;
    variation.used = 1;
}

void loadVariationIntoLive (TrackState& track, const TrackVariationState& variation)
{
    track.livePage = variation.pages[variation.activePageClamped()];
    track.machine = variation.machine;
    track.generator = variation.generator;
    for (int i = 0; i < kVariationOwnedParamCount; ++i)
    {
        const auto id = kVariationOwnedParams[static_cast<std::size_t> (i)];
        // Stored values pass back through each parameter's descriptor clamp, so an out-of-range
        // stored value never reaches the live track.
        track.params[id] =
            findParamDescriptor (id)->clamp (variation.ownedParams[static_cast<std::size_t> (i)]);
    }
    track.generatorParams = variation.generatorParams;
}

bool setActiveVariationIndex (TrackState& track, int v)
{
    if (v < 0 || v > 7)
        return false;
    auto& current = track.active();
    // The save must come before the switch, or live edits made since the last load would be lost
    // when the target is loaded over them.
    saveLiveIntoVariation (track, current);
    auto& target = track.variations[static_cast<std::size_t> (v)];
    // An unused slot takes a full copy of the variation just saved, which is now marked used, so
    // switching to an empty variation keeps the sound and pattern unchanged.
    if (!target.used)
        target = current;
    track.activeVariation = static_cast<std::uint8_t> (v);
    loadVariationIntoLive (track, target);
    return true;
}
} // namespace quor
