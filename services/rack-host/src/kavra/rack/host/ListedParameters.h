#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>
#include <vector>

namespace kavra::rack::host
{

// Which parameters of a hosted VST3 belong on the rack's controls: every one except those the
// plug-in marks hidden (kIsHidden) or as its program change (kIsProgramChange). A plug-in that
// takes MIDI may list hundreds of hidden stand-ins for MIDI controllers before its own
// parameters; taking the first eight by position would give only those.
//
// The flags live in the plug-in's edit controller, which JUCE keeps to itself. A single-component
// plug-in (its component is also its edit controller) answers through the component that JUCE's
// extensions hand out; for any other the flags cannot be read and the answer is empty.
// Entry i answers for instance.getParameters()[i].
//
// Message thread only.
std::optional<std::vector<bool>> listedParameters (const juce::AudioPluginInstance& instance);

} // namespace kavra::rack::host
