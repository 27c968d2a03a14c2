#pragma once

// The names the sequencer views show for the rack's tracks: each track's voice name, or the
// empty text for a track without a voice. Message thread only.

#include "quor/core/Rack.h"

#include <juce_core/juce_core.h>

#include <array>

namespace kavra::studio
{
std::array<juce::String, quor::core::Rack::kTrackCount> voiceNames (const quor::core::Rack& rack);
} // namespace kavra::studio
