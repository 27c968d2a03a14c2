#pragma once

#include "kavra/rack/host/Instantiate.h"

namespace kavra::rack::host
{

// Plays one VST3 plug-in on its own: prepare, load, queue notes, process. Nothing in the rack
// uses it; it is a small harness around instantiateStereoVst3. Message thread, except process.
class PluginProcessor
{
public:
    PluginProcessor();
    ~PluginProcessor();

    void prepare (double sampleRate, int blockSize, int numChannels);
    bool loadPlugin (const juce::File& file);
    juce::String pluginName() const;
    const juce::String& getLastError() const noexcept { return lastError; }

    void noteOn (int channel, int note, float velocity, int sampleOffset);
    void noteOff (int channel, int note, int sampleOffset);
    void panic();
    void process (juce::AudioBuffer<float>& buffer);
    void release();

private:
    void configureInstance();
    void processWidened (juce::AudioBuffer<float>& buffer, int width);

    juce::AudioPluginFormatManager formatManager;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    juce::MidiBuffer pendingMidi;
    juce::AudioBuffer<float> widened; // for a plug-in with side-chain inputs
    juce::String lastError;
    double sampleRate = 0.0;
    int blockSize = 0;
    int numChannels = 2;
    bool prepared = false;

    JUCE_DECLARE_NON_COPYABLE (PluginProcessor)
};

} // namespace kavra::rack::host
