// An effect that leaves the audio alone and, every block, replaces its MIDI with one note-on
// (note 69, velocity 100) that a VST3 host receives as the plug-in's MIDI output. The hosting
// tests use it to prove that one plug-in's MIDI output never reaches the next in a chain.

#include "TestProcessorBase.h"

namespace
{

class TestMidiOut final : public TestProcessorBase
{
public:
    TestMidiOut()
        : TestProcessorBase (BusesProperties()
                                 .withInput ("Input", juce::AudioChannelSet::stereo())
                                 .withOutput ("Output", juce::AudioChannelSet::stereo()))
    {
    }

    const juce::String getName() const override { return "KavraTestMidiOut"; }

    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer& midi) override
    {
        midi.clear();
        midi.addEvent (juce::MidiMessage::noteOn (1, 69, (juce::uint8) 100), 0);
    }

    bool producesMidi() const override { return true; }

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TestMidiOut)
};

} // namespace

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new TestMidiOut();
}
