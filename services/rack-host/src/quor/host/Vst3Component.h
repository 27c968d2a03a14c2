#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace Steinberg::Vst
{
class IComponent;
}

namespace quor::host
{

// What a hosted VST3 plug-in declares that JUCE's instance does not pass on. Message thread
// only: the VST3 component's own calls belong there, never on the audio thread.

// The VST3 component behind an instance, or null for any other kind of instance.
Steinberg::Vst::IComponent* vst3ComponentOf (const juce::AudioPluginInstance& instance);

// The MIDI channels that the plug-in's first event input bus declares (1 to 16): a VST3
// plug-in is told which channels it may be sent on no more than it declares.
constexpr int kUnknownMidiChannels = -1;
// 0 when it declares no event input; kUnknownMidiChannels for an instance that is not VST3 or
// whose bus cannot be read.
int declaredMidiChannels (const juce::AudioPluginInstance& instance);

} // namespace quor::host
