#pragma once

// Paths of the VST3 plug-ins built in tests/plugins, and small helpers to load and play them.

#include "kavra/rack/host/Instantiate.h"

#include <gtest/gtest.h>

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
