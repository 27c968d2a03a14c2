// A well-behaved effect that takes a while to load: its processor needs 400 ms to be made
// (KAVRA_TEST_LOAD_MS when defined). The refresh tests stop a plug-in scan while it loads, to
// prove that a stopped scan never counts a good plug-in as crashed, and scan a slower one to
// prove that a load under the time limit counts as a load.

#include "TestProcessorBase.h"

#include <chrono>
#include <thread>

#ifndef KAVRA_TEST_LOAD_MS
#define KAVRA_TEST_LOAD_MS 400
#endif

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
        std::this_thread::sleep_for (std::chrono::milliseconds (KAVRA_TEST_LOAD_MS));
    }

    const juce::String getName() const override { return JucePlugin_Name; }
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TestSlow)
};

} // namespace

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new TestSlow();
}
