#pragma once

// What every test plug-in answers the same way: one empty program, no tail, no state unless it
// saves one, and no editor unless it shows one (as a generic editor); MIDI in, none out, and
// nothing to prepare. Each plug-in overrides only what makes it the awkward case it is.

#include "quor/testing/BareProcessor.h"

class TestProcessorBase : public quor::testing::BareProcessor<juce::AudioProcessor>
{
public:
    using BareProcessor::BareProcessor;

    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
};
