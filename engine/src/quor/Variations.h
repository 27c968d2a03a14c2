#pragma once

// Variations of a track: saving the live track into a stored variation, loading one back, and
// switching which one plays. Audio thread (they change engine state in place).

#include "quor/EngineState.h"

namespace quor
{
// Copies the live page, owned parameters, generator block, machine and generator into the
// variation and marks it used.
void saveLiveIntoVariation (TrackState& track, TrackVariationState& variation);
// The reverse: the live track takes the variation's active page and values (clamped).
void loadVariationIntoLive (TrackState& track, const TrackVariationState& variation);

// Saves live into the active variation, makes v active (copying the active one into v when v is
// unused) and loads it. False for v > 7.
bool setActiveVariationIndex (TrackState& track, int v);
} // namespace quor
