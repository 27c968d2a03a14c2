#pragma once

// A test stand-in for a hosted plug-in: forwards everything to a shared hosted instance, so that
// a test can put it into a graph (which insists on owning its processors) and look at the
// blocks on the way. Subclasses override processBlock and call this one.

#include "quor/testing/BareProcessor.h"

#include <memory>

namespace hosttest
{
class ForwardingInstance : public quor::testing::BareProcessor<juce::AudioPluginInstance>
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
    bool acceptsMidi() const override { return inner->acceptsMidi(); }
    bool producesMidi() const override { return inner->producesMidi(); }

private:
    std::shared_ptr<juce::AudioPluginInstance> inner;
};

} // namespace hosttest
