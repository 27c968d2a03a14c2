#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace kavra::rack::host
{

// The outcome of loading one VST3: an instance on success, otherwise the reason in error.
struct InstantiateResult
{
    std::unique_ptr<juce::AudioPluginInstance> instance;
    juce::String error;
    juce::String name;
};

// Loads the first VST3 type in `file`, with its buses arranged as arrangeStereoBuses does, and
// prepares it at the given rate and block size. A plug-in that still needs more than two main
// input or output channels is destroyed and refused: the rack's chains are stereo.
// Message thread only.
// Arranges a new (not yet prepared) instance's buses for a stereo chain: only the main output,
// forced to stereo; the main input as the plug-in set it; extra inputs (side-chains) enabled
// while the chain is wide enough (GraphConfig::kMaxChainChannels), since the chain gives them
// silence. Returns why the plug-in cannot join a stereo chain, or an empty text.
// Message thread only.
juce::String arrangeStereoBuses (juce::AudioPluginInstance& instance, const juce::String& name);

InstantiateResult instantiateStereoVst3 (juce::AudioPluginFormatManager& formats,
                                         const juce::File& file, double sampleRate, int blockSize);

} // namespace kavra::rack::host
