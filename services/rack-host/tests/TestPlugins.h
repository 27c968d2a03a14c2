#pragma once

// Paths of the VST3 plug-ins built in tests/plugins, and small helpers to load and play them.

#include "hosting/PluginCodeSources.h"
#include "hosting/PluginPathCache.h"
#include "kavra/rack/host/Instantiate.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace testplugins
{

inline juce::File synth()
{
    return juce::File (KAVRA_TEST_PLUGIN_KAVRATESTSYNTH);
}
inline juce::File gain()
{
    return juce::File (KAVRA_TEST_PLUGIN_KAVRATESTGAIN);
}
inline juce::File quad()
{
    return juce::File (KAVRA_TEST_PLUGIN_KAVRATESTQUAD);
}
inline juce::File midiOut()
{
    return juce::File (KAVRA_TEST_PLUGIN_KAVRATESTMIDIOUT);
}

// The build's synth and gain by plug-in key, as a musician who picked them in a chooser would
// have them in the plug-in path cache.
inline std::map<juce::String, juce::String> chosenTestPluginPaths()
{
    return { { "kavra-tests__kavratestsynth", synth().getFullPathName() },
             { "kavra-tests__kavratestgain", gain().getFullPathName() } };
}

// Plug-in code sources in which only the build's synth and gain may load, as chosen by the
// musician: sets that name them at their place in the build tree load them.
inline PluginCodeSources chosenTestPlugins()
{
    return PluginCodeSources (chosenTestPluginPaths(), juce::File(), juce::FileSearchPath());
}

// Writes the build's synth and gain into the plug-in path cache of the current HOME (call it
// with HOME pointing at a test's own folder, before the application reads the cache).
inline void rememberTestPluginsAsChosen()
{
    PluginPathCache cache;
    for (const auto& [key, path] : chosenTestPluginPaths())
        cache.put (key, juce::File (path));
}

// The plug-in formats for the whole run: the main of a test or benchmark program keeps one
// ScopedFormats alive while its cases run, inside JUCE's lifetime (it must die before JUCE shuts
// down), and formats() reaches it from anywhere. Message thread.
class ScopedFormats
{
public:
    ScopedFormats();
    ~ScopedFormats();
    ScopedFormats (const ScopedFormats&) = delete;
    ScopedFormats& operator= (const ScopedFormats&) = delete;

private:
    juce::AudioPluginFormatManager manager;
};

juce::AudioPluginFormatManager& formats();

inline std::shared_ptr<juce::AudioPluginInstance> load (const juce::File& file,
                                                        double rate = 44100.0, int block = 512)
{
    auto result = kavra::rack::host::instantiateStereoVst3 (formats(), file, rate, block);
    EXPECT_TRUE (result.instance != nullptr) << result.error;
    return std::shared_ptr<juce::AudioPluginInstance> (std::move (result.instance));
}

// Sets a hosted parameter by position to a normalised value, as the rack's host does.
inline void setParameter (juce::AudioPluginInstance& instance, int index, float value)
{
    auto* parameter = instance.getParameters()[index];
    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (value);
    parameter->endChangeGesture();
}

inline float peak (const juce::AudioBuffer<float>& buffer, int channel)
{
    return buffer.getMagnitude (channel, 0, buffer.getNumSamples());
}

} // namespace testplugins

namespace testplugins
{

// Collects every line written through juce::Logger while it lives.
class LogCapture final : public juce::Logger
{
public:
    LogCapture() { juce::Logger::setCurrentLogger (this); }
    ~LogCapture() override { juce::Logger::setCurrentLogger (nullptr); }
    void logMessage (const juce::String& message) override { lines.add (message); }
    bool contains (const juce::String& line) const { return lines.contains (line); }
    juce::StringArray lines;
};

inline double nowSeconds()
{
    return juce::Time::getMillisecondCounterHiRes() * 0.001;
}

inline float rms (const juce::AudioBuffer<float>& buffer, int channel)
{
    return buffer.getRMSLevel (channel, 0, buffer.getNumSamples());
}

} // namespace testplugins
