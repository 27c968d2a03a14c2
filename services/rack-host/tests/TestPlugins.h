#pragma once

// Paths of the VST3 plug-ins built in tests/plugins, and small helpers to load and play them.

#include "kavra/rack/host/Instantiate.h"

#include <gtest/gtest.h>

#include <memory>

namespace testplugins
{

inline juce::File synth() { return juce::File (KAVRA_TEST_PLUGIN_KAVRATESTSYNTH); }
inline juce::File gain() { return juce::File (KAVRA_TEST_PLUGIN_KAVRATESTGAIN); }
inline juce::File quad() { return juce::File (KAVRA_TEST_PLUGIN_KAVRATESTQUAD); }

// One format manager for the run, owned by the test main (it must die before JUCE shuts down).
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
