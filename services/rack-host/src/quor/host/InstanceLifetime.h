#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace quor::host
{

// Two steps of a hosted instance's life that JUCE's VST3 hosting gets wrong unless the host
// helps.
//
// Setting up: JUCE 7.0.5's VST3 instance ignores prepareToPlay while it is active and its own
// rate and block size already match the request, and setRateAndBufferSizeDetails changes
// those without telling the plug-in. So an instance is released first and then prepared: the
// plug-in itself is always told the rate and largest block size it will get.
//
// Destroying: the instance is released (deactivated) before it goes, and its VST3 component
// outlives the instance's other interfaces. JUCE lets go of the component first, which some
// plug-ins (DPF's) report as deleting a component whose audio processor is still held.
//
// Message thread only, and only while no block runs the instance.

// Sets `instance` up for the device's `sampleRate` and largest `blockSize`.
void prepareInstance (juce::AudioPluginInstance& instance, double sampleRate, int blockSize);

// Shared ownership whose last owner releases the instance and destroys it as above. The last
// owner must let go on the message thread (the graph's hand-over guarantees it).
//
// `listener`, when given, is added to the instance now and kept until the instance is gone: it
// is never removed while a block may run. (JUCE calls a listener after letting go of its
// listener lock, and its VST3 host reports the controllers a plug-in maps as parameter changes
// from inside processBlock, so a listener removed while the instance plays can be called after
// it is freed.)
std::shared_ptr<juce::AudioPluginInstance>
    shareInstance (std::unique_ptr<juce::AudioPluginInstance> instance,
                   std::shared_ptr<juce::AudioProcessorListener> listener = {});

} // namespace quor::host
