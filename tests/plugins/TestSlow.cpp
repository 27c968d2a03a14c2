// A well-behaved effect that takes a while to load: its processor needs 400 ms to be made.
// The refresh tests stop a plug-in scan while it loads, to prove that a stopped scan never
// counts a good plug-in as crashed.

#include "TestProcessorBase.h"

#include <chrono>
#include <thread>

namespace
{

class TestSlow final : public TestProcessorBase
{
public:
    TestSlow()
        : TestProcessorBase (BusesProperties()
                                 .withInput ("Input", juce::AudioChannelSet::stereo())
                                 .withOutput ("Output", juce::AudioChannelSet::stereo()))
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (400));
    }

    const juce::String getName() const override { return "KavraTestSlow"; }
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TestSlow)
};

} // namespace

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new TestSlow();
}
