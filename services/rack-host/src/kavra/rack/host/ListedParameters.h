#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

namespace kavra::rack::host
{

// Which parameters of a hosted VST3 belong on the rack's controls.
//
// The plug-in's own flags decide where they can be read: every parameter except those it marks
// hidden (kIsHidden) or as its program change (kIsProgramChange). A plug-in that takes MIDI may
// list hundreds of hidden stand-ins for MIDI controllers before its own parameters; taking the
// first eight by position would give only those. The flags live in the edit controller, which
// JUCE keeps to itself: only a single-component plug-in (its component is also its edit
// controller) answers through the component that JUCE's extensions hand out.
//
// Any other plug-in (a separate edit controller, as most plug-ins outside JUCE have) is judged
// by what JUCE kept of the flags: its bypass (kIsBypass, getBypassParameter) and every parameter
// that cannot be automated (no kCanAutomate, as program changes and read-only meters are) are
// left out. A knob on either would switch the plug-in off, jump between its programs, or move
// nothing at all.

// The positions in instance.getParameters() of the first `count` parameters that belong on the
// controls, in order. Message thread only.
std::vector<int> rowPositions (const juce::AudioPluginInstance& instance, int count);

// Entry i tells whether instance.getParameters()[i] may be one that only the plug-in moves, as
// a meter: flagged read-only (kIsReadOnly) where the flags can be read, else any parameter that
// cannot be automated (read-only meters cannot, and neither can program changes). Message thread
// only.
std::vector<bool> readOnlyParameters (const juce::AudioPluginInstance& instance);

// Entry i tells whether instance.getParameters()[i] moves as the plug-in is played or measures
// it, so that a change of it is never the musician's change of its sound: read-only (as above),
// hidden (DPF's stand-ins for MIDI controllers), or mapped to a MIDI controller through VST3's
// IMidiMapping (sustain pedal, mod wheel, pitch bend, pressure, volume...), which JUCE's VST3
// host turns into parameter changes inside processBlock. The hidden flags and the mapping are
// read where the flags can be; elsewhere only what readOnlyParameters tells is known. Message
// thread only.
std::vector<bool> parametersPlayedOrMeasured (const juce::AudioPluginInstance& instance);

} // namespace kavra::rack::host
