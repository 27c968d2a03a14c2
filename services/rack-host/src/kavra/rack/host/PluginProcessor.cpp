/*
 * Wraps one hosted plug-in so it can be played alone. prepare records the rate, the block size and
 * a width of one or two channels. loadPlugin drops any current instance and builds a new one
 * through instantiateStereoVst3. process hands each block, with the notes queued since the last
 * block, to that instance. loadPlugin refuses until prepare has succeeded. The widened buffer lets
 * a plug-in with side-chain inputs take more channels than the caller's buffer holds.
 */
#include "kavra/rack/host/PluginProcessor.h"

#include <algorithm>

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
    // Both values must be positive: prepare (0.0, 512, 2) leaves prepared false, and loadPlugin
    // then fails.
    prepared = sampleRate > 0.0 && blockSize > 0;
    pendingMidi.clear();
    // A plug-in that is already loaded is set up again at the new rate and block size.
    if (instance != nullptr && prepared)
        configureInstance();
}

void PluginProcessor::configureInstance()
{
    // The counts are read after arrangeStereoBuses, so they include any side-chain inputs it kept
    // enabled.
    const auto ins = instance->getTotalNumInputChannels();
    const auto outs = instance->getTotalNumOutputChannels();
    instance->setPlayConfigDetails (ins, outs, sampleRate, blockSize);
    instance->prepareToPlay (sampleRate, blockSize);
    // A stereo main input plus a stereo side-chain gives 4 inputs, so widened gets 4 channels and
    // a 2-channel buffer goes through processWidened.
    widened.setSize (std::max (ins, outs), blockSize);
}

bool PluginProcessor::loadPlugin (const juce::File& file)
{
    lastError = {};
    if (!prepared)
    {
        lastError = "prepare() must be called before loadPlugin()";
        return false;
    }

    // The old instance goes first, so a failed load leaves none and process outputs silence.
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
    if (instance == nullptr)
        buffer.clear();
    else if (const auto width = widened.getNumChannels(); width > buffer.getNumChannels())
        processWidened (buffer, width);
    else
        instance->processBlock (buffer, pendingMidi);
    // Queued MIDI reaches only the next block processed.
    pendingMidi.clear();
}

// A plug-in with side-chain inputs reads them after its main channels: it gets a buffer that
// wide, the caller's channels first and silence after them.
void PluginProcessor::processWidened (juce::AudioBuffer<float>& buffer, int width)
{
    const auto samples = buffer.getNumSamples();
    widened.setSize (width, samples, false, false, true);
    widened.clear();
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        widened.copyFrom (c, 0, buffer, c, 0, samples);
    instance->processBlock (widened, pendingMidi);
    // Only the caller's channels are copied back; whatever the plug-in wrote past them is dropped.
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        buffer.copyFrom (c, 0, widened, c, 0, samples);
}

void PluginProcessor::release()
{
    if (instance != nullptr)
        instance->releaseResources();
    instance.reset();
    pendingMidi.clear();
}

} // namespace kavra::rack::host
