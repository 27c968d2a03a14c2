#pragma once

// Whether a JACK server answers, for the tests that need a running audio device: they skip
// without one, unless the test script promised one (KAVRA_EXPECT_JACK), when they fail.

#include <juce_audio_devices/juce_audio_devices.h>

#include <memory>

namespace hosttest
{
inline bool jackServerReachable()
{
    std::unique_ptr<juce::AudioIODeviceType> jack (
        juce::AudioIODeviceType::createAudioIODeviceType_JACK());
    if (jack == nullptr)
        return false;
    jack->scanForDevices();
    return !jack->getDeviceNames (false).isEmpty();
}
} // namespace hosttest
