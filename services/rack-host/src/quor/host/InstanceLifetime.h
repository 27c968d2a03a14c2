#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace quor::host
{

// A step of a hosted instance's life that JUCE's VST3 hosting gets wrong unless the host helps.
//
// Setting up: JUCE 7.0.5's VST3 instance ignores prepareToPlay while it is active and its own
// rate and block size already match the request, and setRateAndBufferSizeDetails changes
// those without telling the plug-in. So an instance is released first and then prepared: the
// plug-in itself is always told the rate and largest block size it will get.
//
// Message thread only, and only while no block runs the instance.

// Sets `instance` up for the device's `sampleRate` and largest `blockSize`.
void prepareInstance (juce::AudioPluginInstance& instance, double sampleRate, int blockSize);

} // namespace quor::host
