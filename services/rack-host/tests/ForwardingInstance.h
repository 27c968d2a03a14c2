#pragma once

// A test stand-in for a hosted plug-in: forwards everything to a shared hosted instance, so that
// a test can put it into a graph (which insists on owning its processors) and look at the
// blocks on the way. Subclasses override processBlock and call this one.

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace hosttest
{
class ForwardingInstance : public juce::AudioPluginInstance
{
public:
    explicit ForwardingInstance (std::shared_ptr<juce::AudioPluginInstance> i)
        : inner (std::move (i))
    {
    }

    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override
    {
        inner->processBlock (buffer, midi);
    }
    using AudioPluginInstance::processBlock;

    void fillInPluginDescription (juce::PluginDescription& d) const override
    {
        inner->fillInPluginDescription (d);
    }
    const juce::String getName() const override { return inner->getName(); }
    void prepareToPlay (double rate, int block) override { inner->prepareToPlay (rate, block); }
    void releaseResources() override { inner->releaseResources(); }
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return inner->acceptsMidi(); }
    bool producesMidi() const override { return inner->producesMidi(); }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

private:
    std::shared_ptr<juce::AudioPluginInstance> inner;
};

} // namespace hosttest
