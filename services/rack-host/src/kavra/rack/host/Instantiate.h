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

// Loads the first VST3 type in `file`, narrowed to its main buses and with its main output
// forced to stereo, and prepares it at the given rate and block size. A plug-in that still needs
// more than two input or output channels is destroyed and refused: the rack's chains are stereo.
// Message thread only.
InstantiateResult instantiateStereoVst3 (juce::AudioPluginFormatManager& formats,
                                         const juce::File& file, double sampleRate, int blockSize);

} // namespace kavra::rack::host
