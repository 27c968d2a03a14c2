// An instrument that tells when its code runs: as soon as the library is loaded (before any
// plug-in factory is asked for anything) it appends the full path of its own shared library, one
// line, to the file named by the environment variable KAVRA_TEST_LOAD_MARKER (nothing when the
// variable is unset). Tests read that file to see whether, and from where, the host ran the
// code of a bundle. Otherwise silent: stereo out, no parameters, no state.

#include "TestProcessorBase.h"

#include <cstdio>
#include <cstdlib>

#include <dlfcn.h>

namespace
{

void markLoaded()
{
    const char* marker = std::getenv ("KAVRA_TEST_LOAD_MARKER");
    Dl_info self{};
    if (marker == nullptr || ::dladdr (reinterpret_cast<void*> (&markLoaded), &self) == 0)
        return;
    if (std::FILE* out = std::fopen (marker, "a"))
    {
        std::fprintf (out, "%s\n", self.dli_fname != nullptr ? self.dli_fname : "?");
        std::fclose (out);
    }
}

// Runs when the dynamic loader maps the library.
[[maybe_unused]] const bool markedAtLoad = (markLoaded(), true);

class TestMarker final : public TestProcessorBase
{
public:
    TestMarker()
        : TestProcessorBase (
              BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo()))
    {
    }

    const juce::String getName() const override { return "KavraTestMarker"; }

    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
    {
        buffer.clear();
    }

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TestMarker)
};

} // namespace

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new TestMarker();
}
