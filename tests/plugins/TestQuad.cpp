// An instrument whose only output bus is four discrete channels and that accepts no other
// layout: a stereo chain cannot take it, so the host must refuse it.

#include "TestProcessorBase.h"

namespace
{

class TestQuad final : public TestProcessorBase
{
public:
    TestQuad()
        : TestProcessorBase (
              BusesProperties().withOutput ("Output", juce::AudioChannelSet::discreteChannels (4)))
    {
        addParameter (new juce::AudioParameterFloat (juce::ParameterID{ "level", 1 }, "Level",
                                                     juce::NormalisableRange<float> (0.0f, 1.0f),
                                                     0.5f));
    }

    const juce::String getName() const override { return "KavraTestQuad"; }

    bool isBusesLayoutSupported (const BusesLayout& layout) const override
    {
        return layout.inputBuses.isEmpty() && layout.outputBuses.size() == 1 &&
               layout.getMainOutputChannels() == 4;
    }

    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
    {
        buffer.clear();
    }

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TestQuad)
};

} // namespace

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new TestQuad();
}
