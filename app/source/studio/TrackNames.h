#pragma once

// The names the sequencer views show for the rack's tracks: each track's voice name as the set
// holds it (the views make it safe and cut it to their room when they draw it), or the empty
// text for a track without a voice, and the short name of the machine a track runs. Message
// thread only.

#include "quor/core/Rack.h"

#include <juce_core/juce_core.h>

#include <array>
#include <string>

namespace kavra::studio
{
using TrackNames = std::array<std::string, quor::core::Rack::kTrackCount>;

TrackNames voiceNames (const quor::core::Rack& rack);

// The short name of a track's machine by its snapshot index: "EUC", "STEP", "GEN" or "ARP";
// empty for any other index.
juce::String machineBadgeText (int machineIndex);
} // namespace kavra::studio
