// A small effect for the hosting tests: the output is the input times "gain" (0..2, at 1 by
// default), with its polarity flipped while "invert" is on. Allocation-free while processing.

#include "TestProcessorBase.h"

#include <cstring>
#include <stdexcept>

namespace
{

class TestGain final : public TestProcessorBase
{
public:
    TestGain()
        : TestProcessorBase (BusesProperties()
                                 .withInput ("Input", juce::AudioChannelSet::stereo())
                                 .withOutput ("Output", juce::AudioChannelSet::stereo()))
    {
        addParameter (gain = new juce::AudioParameterFloat (
                          juce::ParameterID{ "gain", 1 }, "Gain",
                          juce::NormalisableRange<float> (0.0f, 2.0f), 1.0f));
        addParameter (invert = new juce::AudioParameterBool (juce::ParameterID{ "invert", 1 },
                                                             "Invert", false));
    }

    const juce::String getName() const override { return "KavraTestGain"; }
    void prepareToPlay (double, int) override
    {
        if (refusesToPlay)
            throw std::runtime_error ("KavraTestGain cannot play with this state");
    }
    void releaseResources() override {}

    bool isBusesLayoutSupported (const BusesLayout& layout) const override
    {
        const auto out = layout.getMainOutputChannelSet();
        return out == layout.getMainInputChannelSet() &&
               (out == juce::AudioChannelSet::stereo() || out == juce::AudioChannelSet::mono());
    }

    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
    {
        buffer.applyGain (gain->get() * (invert->get() ? -1.0f : 1.0f));
    }

    bool acceptsMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override
    {
        return new juce::GenericAudioProcessorEditor (*this);
    }
    bool hasEditor() const override { return true; }

    void getStateInformation (juce::MemoryBlock& dest) override
    {
        juce::MemoryOutputStream out (dest, false);
        out.writeFloat (gain->get());
        out.writeBool (invert->get());
    }

    // A state that starts with "throw" is refused by throwing, as a plug-in may refuse a state
    // it cannot take: a host must come through it. One that starts with "unprepared" is taken,
    // but the plug-in then throws whenever it is set up to play. No state this plug-in writes
    // starts so.
    void setStateInformation (const void* data, int size) override
    {
        if (size >= 5 && std::memcmp (data, "throw", 5) == 0)
            throw std::runtime_error ("KavraTestGain refuses this state");
        refusesToPlay = size >= 10 && std::memcmp (data, "unprepared", 10) == 0;
        if (refusesToPlay)
            return;
        juce::MemoryInputStream in (data, (size_t) size, false);
        if (size < 5)
            return;
        *gain = in.readFloat();
        *invert = in.readBool();
    }

private:
    juce::AudioParameterFloat* gain = nullptr;
    juce::AudioParameterBool* invert = nullptr;
    bool refusesToPlay = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TestGain)
};

} // namespace

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new TestGain();
}
