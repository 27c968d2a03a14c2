#pragma once

// Variations, pages and scenes.
//
// Each track holds eight variations A..H. One is active: it plays, its active page is mirrored in
// the track's live page and its machine, generator, owned parameters and generator block are the
// track's live values. One is selected: the one being edited. Scenes store, for all tracks at
// once, which variation is active. Every operation returns false when it is rejected (state
// unchanged unless stated) and changes state in place without allocating (audio thread inside
// the engine). Variation and page indices read from state are clamped to 7.

#include "quor/EngineState.h"

namespace quor
{
// Copies the live page, owned parameters, generator block, machine and generator into the
// variation and marks it used.
void saveLiveIntoVariation (TrackState& track, TrackVariationState& variation);
// The reverse: the live track takes the variation's active page and values (clamped).
void loadVariationIntoLive (TrackState& track, const TrackVariationState& variation);
// The live page into the active variation's stored active page.
void writeLivePageIntoActive (TrackState& track);
// The active variation's stored active page into the live page.
void loadActivePageIntoLive (TrackState& track);

bool setSelectedVariationIndex (TrackState& track, int v);
bool setActiveVariationIndex (TrackState& track, int v);

bool addPageToActiveVariation (TrackState& track);
bool duplicateActivePageInVariation (TrackState& track);
bool removeActivePageFromVariation (TrackState& track);
bool clearActivePage (TrackState& track);

bool variationAddPage (TrackVariationState& variation);
bool variationClearPage (TrackVariationState& variation);
bool variationDuplicatePage (TrackVariationState& variation);
bool variationRemovePage (TrackVariationState& variation);
bool variationRotatePage (TrackVariationState& variation, int n);

bool duplicateSelectedVariationToNextAvailable (TrackState& track);
bool clearVariation (TrackState& track, int v);

bool captureScene (EngineState& state, int scene);
bool recallScene (EngineState& state, int scene);

bool applyEuclideanPatternVariation (TrackState& track, int v);
bool applyStepPatternVariation (TrackState& track, int v);
bool applyPatternVariation (TrackState& track, int v);
bool applyVoiceVariation (TrackState& track, int v);
bool disableStep (TrackState& track, int step);
} // namespace quor
