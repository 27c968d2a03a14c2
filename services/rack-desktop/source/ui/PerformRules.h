#pragma once

#include "quor/core/Track.h"

#include <juce_core/juce_core.h>

namespace quor::ui
{

/*  The rules that the perform page and its owner both apply to a track: which effect the lower
    knob row shows, what a slot with no plug-in to play its knobs shows instead, and whether the
    track may take the computer keyboard and the MIDI lock. Kept in one place so that the page
    and the code that writes parameters and routes MIDI never disagree. Pure functions of the
    track; any thread.
*/

// The effect whose macros the lower knob row shows, or -1 for no effect row: the selected
// effect when the selection is an effect (-1 when its index is negative, as an old or damaged
// set may hold), else effect 0 when the chain is not empty. An index past the end of the chain
// is returned as it is; the host then has no row for it.
int effectRowIndex (const core::Track& track);

// True when the track's voice is a plug-in instrument, the only voice that plays notes from the
// keyboard and may hold the MIDI lock.
bool hasInstrumentVoice (const core::Track& track);

// True when the slot names a plug-in (it has an identity) that no loaded instance plays: its
// plug-in was not found, or could not be loaded.
bool pluginNotFound (const core::Slot& slot, bool loaded);

// What the perform and edit pages show in place of knobs for a slot that no loaded plug-in
// plays (null: no slot there). A slot that names a plug-in Kavra did not load says so, with the
// cause the set's alert gave (Slot::unloadedCause) and its name made safe: it keeps its sound
// and its values until the musician loads a plug-in into it, so it offers no knob that would
// write into it.
juce::String noKnobsNote (const core::Slot* slot);

} // namespace quor::ui
