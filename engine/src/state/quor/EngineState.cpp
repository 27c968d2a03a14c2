/*
 * Builds the default state: each track's destination is stamped with its own index, then every
 * variation is reset and made to copy its track's sequencer machine and generator.
 */
#include "quor/EngineState.h"

namespace quor
{
EngineState::EngineState()
{
    for (int t = 0; t < kTrackCount; ++t)
        tracks[static_cast<std::size_t> (t)].destination.track = static_cast<std::uint8_t> (t);
    initializeTrackVariations (*this);
}

void initializeTrackVariations (EngineState& state)
{
    for (auto& track : state.tracks)
    {
        for (auto& variation : track.variations)
        {
            variation = TrackVariationState{};
            // Copied after the reset, so a fresh variation starts on the track's current machine
            // and generator.
            variation.machine = track.machine;
            variation.generator = track.generator;
        }
        track.activeVariation = 0;
        track.selectedVariation = 0;
        track.pendingVariation = kNoPendingVariation;
    }
}
} // namespace quor
