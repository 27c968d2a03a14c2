#pragma once

#include "hosting/ControllerRouter.h"
#include "quor/host/GraphBuilder.h"
#include "quor/host/GraphConfig.h"
#include "quor/host/MasterProcessor.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace quor::core
{
class Rack;
}
class JucePluginHost;

// Owns the audio and MIDI devices: opens the default output, drives the master processor
// through an AudioProcessorPlayer, enables every MIDI input and routes it by role (sequencer
// devices to the sequencer collector, keyboard devices through a controller router that turns
// a factory controller's bindings into actions and hands the rest to the keyboard collector),
// carries the interface's per-track settings to the audio thread, and builds and publishes the
// processing graph.
//
// Message thread only. The engine takes no lock of its own; everything the audio thread sees
// goes through the master processor's atomics and collectors. A published graph is never
// changed; a replaced one is kept until the audio thread can no longer hold it, and freed here.
class JuceAudioEngine
{
public:
    struct InputPair
    {
        std::string label;
        int baseChannel = 0; // zero-based left channel
    };

    using RoleLookup = std::function<bool (const std::string& identifier)>; // true: sequencer
    using ControllerAction = quor::app::ControllerRouter::Handler;

    JuceAudioEngine();
    ~JuceAudioEngine();

    // Opens the default device (no inputs, two outputs), attaches the master processor and
    // routes every MIDI input. Without a device it logs why and runs silent. Only the first
    // call does anything.
    void start();
    bool isStarted() const noexcept { return master != nullptr; }

    // --- MIDI inputs
    void refreshMidiInputs();
    // The same against a given device list (what juce::MidiInput::getAvailableDevices reports);
    // public so that tests can play devices arriving and leaving.
    void refreshMidiInputs (const juce::Array<juce::MidiDeviceInfo>& available);
    std::vector<std::pair<std::string, std::string>> midiInputList() const; // (name, identifier)
    void setDeviceRoleLookup (RoleLookup lookup);
    void applyDeviceRoles();
    // Stores the interface's handler and gives every router a copy; later routers get one too.
    void setControllerAction (ControllerAction action);
    // The router of a keyboard-role input, or null (sequencer role, unknown device).
    std::shared_ptr<quor::app::ControllerRouter> routerFor (const std::string& identifier) const;

    // --- Per-track settings for the audio thread (no effect before start)
    void setMidiKeyboardTarget (int track);
    void setMuteSolo (const quor::core::Rack& rack);
    void setTempo (double bpm);
    double tempo() const;
    void setInProcessSequencer (quor::host::InProcessSequencerSource* source);

    // --- Notes and panic
    void playTestNote();
    void panic();
    void sendNow (const juce::MidiMessage& message);

    // --- Devices
    // The chosen input device while its inputs are open, else empty: the device opens with
    // none, so no input counts as chosen until the user (or a loaded set) picks one.
    std::string inputDeviceName() const;
    std::string outputDeviceName() const;
    std::vector<std::string> inputDevices();
    std::vector<std::string> outputDevices();
    // The open input's channels in pairs; empty while no input is open.
    std::vector<InputPair> inputPairs() const;
    // The pairs of a device with `channelCount` inputs: "In 1/2" (base 0), "In 3/4" (base 2), ...
    // and, for an odd count, a last "In N (mono)".
    static std::vector<InputPair> pairsForChannelCount (int channelCount);
    void setInputDevice (const std::string& name, const JucePluginHost& host,
                         const quor::core::Rack& rack);
    void setOutputDevice (const std::string& name, const JucePluginHost& host,
                          const quor::core::Rack& rack);

    // --- Processing graph
    // Every instance enters a graph set up for the running device's rate and block size, and
    // is set up again after every device change. A plug-in that throws as the graph is built is
    // left out of it, and the rest plays: returns what was left out (also logged).
    std::vector<quor::host::LeftOut> rebuildGraph (const JucePluginHost& host,
                                                   const quor::core::Rack& rack);
    void releaseGraph();
    // When the running device's rate or block size no longer matches what the master processor
    // was prepared for (JACK changes its period without restarting its clients), prepares the
    // master and every instance of the graph again; does nothing otherwise. Polled once a
    // second; public so that tests can call it after changing the device.
    void followDeviceSettings();

    // --- Inspection (tests, status bar)
    quor::host::MasterProcessor* masterProcessor() noexcept { return master.get(); }
    juce::AudioDeviceManager& audioDeviceManager() noexcept { return deviceManager; }
    quor::host::GraphPtr currentGraph() const { return current; }
    size_t retiredGraphCount() const noexcept { return retired.size(); }
    bool isAudioRunning() const;

private:
    struct Retired
    {
        quor::host::GraphPtr graph;
        std::uint64_t blockCounter = 0;
    };

    class AutoOff final : public juce::Timer
    {
    public:
        void timerCallback() override;
        std::function<void()> callback;
    };

    class DeviceListWatcher final : public juce::Timer
    {
    public:
        explicit DeviceListWatcher (JuceAudioEngine& e)
            : engine (e)
        {
        }
        void timerCallback() override
        {
            engine.refreshMidiInputs();
            engine.followDeviceSettings();
        }

    private:
        JuceAudioEngine& engine;
    };

    void routeMidiDevice (const std::string& identifier);
    void dropRouter (const std::string& identifier);
    void detachCollectors (const std::string& identifier);
    std::string deviceNameFor (const std::string& identifier) const;
    void queueKeyboardMessage (juce::MidiMessage message);
    using SetupEdit = std::function<void (juce::AudioDeviceManager::AudioDeviceSetup&)>;
    void changeDevice (const SetupEdit& edit, const JucePluginHost& host,
                       const quor::core::Rack& rack);
    void publish (quor::host::GraphPtr graph);
    void reclaim();
    std::uint64_t blockCount() const;
    void waitForAudioToLeave (const quor::host::GraphConfig& next);

    juce::AudioDeviceManager deviceManager;
    juce::AudioProcessorPlayer player{ false };
    std::vector<juce::MidiDeviceInfo> knownInputs;
    RoleLookup roleLookup;
    std::map<std::string, std::shared_ptr<quor::app::ControllerRouter>> routers;
    ControllerAction controllerAction;
    int nextRouterNumber = 1;
    DeviceListWatcher deviceListWatcher{ *this };
    AutoOff autoOff;
    std::unique_ptr<quor::host::MasterProcessor> master;
    quor::host::GraphPtr current;
    std::vector<Retired> retired;

    JUCE_DECLARE_NON_COPYABLE (JuceAudioEngine)
};
