// An instrument whose only output bus is four discrete channels and that accepts no other
// layout: a stereo chain cannot take it, so the host must refuse it.

#include <juce_audio_processors/juce_audio_processors.h>

namespace
{

class TestQuad final : public juce::AudioProcessor
{
public:
    TestQuad()
        : AudioProcessor (
              BusesProperties().withOutput ("Output", juce::AudioChannelSet::discreteChannels (4)))
    {
        addParameter (new juce::AudioParameterFloat (juce::ParameterID{ "level", 1 }, "Level",
                                                     juce::NormalisableRange<float> (0.0f, 1.0f),
                                                     0.5f));
    }

    const juce::String getName() const override { return "KavraTestQuad"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}

    bool isBusesLayoutSupported (const BusesLayout& layout) const override
    {
        return layout.inputBuses.isEmpty() && layout.outputBuses.size() == 1 &&
               layout.getMainOutputChannels() == 4;
    }

    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
    {
        buffer.clear();
    }

    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TestQuad)
};

} // namespace

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new TestQuad();
}
