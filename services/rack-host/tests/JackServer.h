#pragma once

// Whether a JACK server answers, for the tests that need a running audio device: they skip
// without one, unless the test script promised one (KAVRA_EXPECT_JACK), when they fail.
//
// A server without realtime priority on a busy machine now and then refuses a client for a
// moment ("Cannot open ... client", "Unable to connect to JACK server"), most often while other
// clients open and close. So every connection a test makes to a promised server is tried again
// for a few seconds before the test fails: the server check, the engine's device and the
// test's own client (JackProbe).
//
// Test thread (the message thread of the test program) only.

#include "JuceAudioEngine.h"
#include "quor/testing/Waiting.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <thread>

namespace hosttest
{
// How long a busy server is given before a connection counts as failed, and before a callback
// that it drives counts as stopped (on a loaded machine it now and then stalls for tens of
// seconds): the limit of every wait for a server.
inline constexpr std::chrono::seconds jackRetryTime = quor::testing::loadedMachineWait;
inline constexpr int jackCallbackWaitMs =
    static_cast<int> (std::chrono::milliseconds (quor::testing::loadedMachineWait).count());

inline bool jackServerPromised()
{
    return std::getenv ("KAVRA_EXPECT_JACK") != nullptr;
}

// Calls `attempt` until it returns true, pausing between tries, for at most `limit`; true once
// it did. Tried once only when no server was promised: nothing would come of waiting.
inline bool retryWhileJackIsBusy (const std::function<bool()>& attempt,
                                  std::chrono::milliseconds limit = jackRetryTime)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;)
    {
        if (attempt())
            return true;
        if (!jackServerPromised() || std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (200));
    }
}

inline bool jackServerAnswersOnce()
{
    std::unique_ptr<juce::AudioIODeviceType> jack (
        juce::AudioIODeviceType::createAudioIODeviceType_JACK());
    if (jack == nullptr)
        return false;
    jack->scanForDevices();
    return !jack->getDeviceNames (false).isEmpty();
}

inline bool jackServerReachable()
{
    return retryWhileJackIsBusy (jackServerAnswersOnce);
}

// After a device change that the server may have refused (JUCE then runs without a device):
// while no device is open, scans the devices again, since a refused scan leaves JUCE's list of
// names empty and no device that it does not list can open, and repeats `open`. True once a
// device is open.
inline bool reopenOnJack (JuceAudioEngine& engine, const std::function<void()>& open)
{
    auto& devices = engine.audioDeviceManager();
    return retryWhileJackIsBusy (
        [&devices, &open]
        {
            if (devices.getCurrentAudioDevice() != nullptr)
                return true;
            for (auto* type : devices.getAvailableDeviceTypes())
                type->scanForDevices();
            open();
            return devices.getCurrentAudioDevice() != nullptr;
        });
}

// Whether the engine's callback runs: a few blocks within `ms`.
inline bool callbackRuns (JuceAudioEngine& engine, int ms)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (ms);
    const auto first = engine.masterProcessor()->blockCount();
    while (engine.masterProcessor()->blockCount() < first + 2)
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }
    return true;
}

// Starts the engine on the default device, opened again while the server refuses it or, having
// let its client in, does not run its callback. True once the callback runs.
inline bool startOnJack (JuceAudioEngine& engine)
{
    engine.start();
    auto& devices = engine.audioDeviceManager();
    return retryWhileJackIsBusy (
        [&engine, &devices]
        {
            if (devices.getCurrentAudioDevice() != nullptr && callbackRuns (engine, 3000))
                return true;
            devices.closeAudioDevice();
            for (auto* type : devices.getAvailableDeviceTypes())
                type->scanForDevices();
            devices.initialiseWithDefaultDevices (0, 2);
            return false;
        });
}

} // namespace hosttest
