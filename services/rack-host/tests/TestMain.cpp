// One JUCE initialiser for the whole test run: plug-in hosting needs the message manager, and
// the thread that runs the tests is the message thread.
#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

namespace
{
juce::AudioPluginFormatManager* sharedFormats = nullptr;
}

namespace testplugins
{
juce::AudioPluginFormatManager& formats()
{
    return *sharedFormats;
}
} // namespace testplugins

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    juce::AudioPluginFormatManager formats;
    formats.addDefaultFormats();
    sharedFormats = &formats;
    ::testing::InitGoogleTest (&argc, argv);
    const auto result = RUN_ALL_TESTS();
    sharedFormats = nullptr;
    return result;
}
