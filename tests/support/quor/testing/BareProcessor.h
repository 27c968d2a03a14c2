#pragma once

// What the processors that tests build answer the same way: one empty program, no tail, no
// editor and no state. Test plug-ins and stand-ins for hosted plug-ins derive from it (over
// juce::AudioProcessor or juce::AudioPluginInstance) and override only what makes them the case
// they are. Header only, so that the test plug-ins can use it without linking test code.

#include <juce_audio_processors/juce_audio_processors.h>

namespace quor::testing
{

template <typename Processor>
class BareProcessor : public Processor
{
public:
    using Processor::Processor;

    double getTailLengthSeconds() const override { return 0.0; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}
};

} // namespace quor::testing
