#include "kavra/rack/host/PluginProcessor.h"

namespace kavra::rack::host
{

PluginProcessor::PluginProcessor()
{
    formatManager.addDefaultFormats();
}

PluginProcessor::~PluginProcessor()
{
    release();
}

void PluginProcessor::prepare (double newSampleRate, int newBlockSize, int channels)
{
    sampleRate = newSampleRate;
    blockSize = newBlockSize;
    numChannels = channels < 2 ? 1 : 2;
    prepared = sampleRate > 0.0 && blockSize > 0;
    pendingMidi.clear();
    if (instance != nullptr && prepared)
        configureInstance();
}

void PluginProcessor::configureInstance()
{
    instance->setPlayConfigDetails (instance->getTotalNumInputChannels(),
                                    instance->getTotalNumOutputChannels(), sampleRate, blockSize);
    instance->prepareToPlay (sampleRate, blockSize);
}

bool PluginProcessor::loadPlugin (const juce::File& file)
{
    lastError = {};
    if (!prepared)
    {
        lastError = "prepare() must be called before loadPlugin()";
        return false;
    }

    release();
    auto result = instantiateStereoVst3 (formatManager, file, sampleRate, blockSize);
    if (result.instance == nullptr)
    {
        lastError = result.error;
        return false;
    }
    instance = std::move (result.instance);
    configureInstance();
    return true;
}

juce::String PluginProcessor::pluginName() const
{
    return instance != nullptr ? instance->getName() : juce::String();
}

void PluginProcessor::noteOn (int channel, int note, float velocity, int sampleOffset)
{
    pendingMidi.addEvent (juce::MidiMessage::noteOn (channel, note, velocity),
                          std::max (0, sampleOffset));
}

void PluginProcessor::noteOff (int channel, int note, int sampleOffset)
{
    pendingMidi.addEvent (juce::MidiMessage::noteOff (channel, note), std::max (0, sampleOffset));
}

void PluginProcessor::panic()
{
    for (int channel = 1; channel <= 16; ++channel)
    {
        pendingMidi.addEvent (juce::MidiMessage::allNotesOff (channel), 0);
        pendingMidi.addEvent (juce::MidiMessage::allSoundOff (channel), 0);
    }
}

void PluginProcessor::process (juce::AudioBuffer<float>& buffer)
{
    if (instance != nullptr)
        instance->processBlock (buffer, pendingMidi);
    else
        buffer.clear();
    pendingMidi.clear();
}

void PluginProcessor::release()
{
    if (instance != nullptr)
        instance->releaseResources();
    instance.reset();
    pendingMidi.clear();
}

} // namespace kavra::rack::host
