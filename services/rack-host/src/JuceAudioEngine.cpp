/*
 * Connects an audio device manager to a master processor through a player, sends each MIDI input
 * either to a collector or to a per-device controller router, and swaps processing graphs safely
 * while audio runs. start() creates the master, opens the default device and attaches the player;
 * most other methods do nothing until the master exists. MIDI inputs are tracked by identifier in
 * knownInputs, and routeMidiDevice decides each one's path from the role lookup. A new graph is
 * assembled, waits until retired graphs holding its re-prepared instances are done, is prepared,
 * and is published. Each replaced graph is kept with the block count at which it was retired and
 * is freed two blocks later.
 */
#include "JuceAudioEngine.h"

#include "JucePluginHost.h"
#include "hosting/ControllerProfiles.h"
#include "quor/core/Rack.h"
#include "quor/host/GraphBuilder.h"

#include <algorithm>

namespace
{

// Every engine log line gets the same prefix.
void logLine (const juce::String& text)
{
    juce::Logger::writeToLog ("Quor Rack: " + text);
}

// Converts the high-resolution millisecond counter to seconds, so 12,345.6 ms becomes 12.3456 s;
// keyboard messages are stamped on this time base.
double nowInSeconds()
{
    return juce::Time::getMillisecondCounterHiRes() * 0.001;
}

} // namespace

// Stops itself before calling back, so each startTimer gives exactly one callback.
void JuceAudioEngine::AutoOff::timerCallback()
{
    stopTimer();
    if (callback)
        callback();
}

JuceAudioEngine::JuceAudioEngine() = default;

// Order matters: timers stop first, then collectors and routers are removed from every input so
// the device manager cannot call them, then the player leaves the device and drops the processor,
// and the graphs are freed before the master that was handed a raw pointer to the current one.
JuceAudioEngine::~JuceAudioEngine()
{
    autoOff.stopTimer();
    deviceListWatcher.stopTimer();
    if (master != nullptr)
        for (const auto& input : knownInputs)
            detachCollectors (input.identifier.toStdString());
    for (const auto& [identifier, router] : routers)
        deviceManager.removeMidiInputDeviceCallback (identifier, router.get());
    routers.clear();
    deviceManager.removeAudioCallback (&player);
    player.setProcessor (nullptr);
    retired.clear();
    current.reset();
    master.reset();
}

//==============================================================================
void JuceAudioEngine::start()
{
    // A second call does nothing; the master's existence is what marks the engine as started.
    if (master != nullptr)
        return;

    master = std::make_unique<quor::host::MasterProcessor>();

    // Asks for no inputs and two outputs. A failure is only logged: the player, MIDI routing and
    // polling are still set up, and isAudioRunning reports false.
    const auto error = deviceManager.initialiseWithDefaultDevices (0, 2);
    if (error.isNotEmpty())
        logLine ("audio device init failed: " + error);
    else if (deviceManager.getCurrentAudioDevice() == nullptr)
        logLine ("audio device init failed: no audio device could be opened; running silent");

    deviceManager.addAudioCallback (&player);
    player.setProcessor (master.get());

    refreshMidiInputs();
    // JUCE 7 has no device-list notification and its JACK device reports no period change:
    // poll the inputs and the device's settings once a second.
    deviceListWatcher.startTimer (1000);
}

bool JuceAudioEngine::isAudioRunning() const
{
    // Running needs all three: a started engine, an open device, and that device playing.
    auto* device = deviceManager.getCurrentAudioDevice();
    return master != nullptr && device != nullptr && device->isPlaying();
}

//==============================================================================
void JuceAudioEngine::refreshMidiInputs()
{
    refreshMidiInputs (juce::MidiInput::getAvailableDevices());
}

// Two passes over the system list: the first adds identifiers not yet known, the second removes
// known ones that disappeared. Matching is by identifier, so a device whose name changes but whose
// identifier stays the same is not added again.
void JuceAudioEngine::refreshMidiInputs (const juce::Array<juce::MidiDeviceInfo>& available)
{
    const auto isKnown = [this] (const juce::String& id)
    {
        return std::any_of (knownInputs.begin(), knownInputs.end(),
                            [&id] (const auto& known) { return known.identifier == id; });
    };

    for (const auto& device : available)
    {
        if (isKnown (device.identifier))
            continue;
        // If this runs before start(), the device is remembered but routeMidiDevice returns early;
        // applyDeviceRoles can route it later.
        deviceManager.setMidiInputDeviceEnabled (device.identifier, true);
        knownInputs.push_back (device);
        routeMidiDevice (device.identifier.toStdString());
    }

    // Walks backwards so that erasing index i does not shift the entries still to visit.
    for (auto i = (int) knownInputs.size() - 1; i >= 0; --i)
    {
        const auto id = knownInputs[(size_t) i].identifier;
        const auto stillThere = std::any_of (available.begin(), available.end(),
                                             [&id] (const auto& d) { return d.identifier == id; });
        if (stillThere)
            continue;
        // detachCollectors dereferences the master, hence the check.
        if (master != nullptr)
            detachCollectors (id.toStdString());
        dropRouter (id.toStdString());
        // Disabled so that enabling the same identifier on its return opens it again.
        deviceManager.setMidiInputDeviceEnabled (id, false);
        knownInputs.erase (knownInputs.begin() + i);
    }
}

std::vector<std::pair<std::string, std::string>> JuceAudioEngine::midiInputList() const
{
    std::vector<std::pair<std::string, std::string>> list;
    for (const auto& input : knownInputs)
        list.emplace_back (input.name.toStdString(), input.identifier.toStdString());
    return list;
}

void JuceAudioEngine::setDeviceRoleLookup (RoleLookup lookup)
{
    roleLookup = std::move (lookup);
}

// Routes every known input again with the current role lookup, which also replaces each
// keyboard-role router with a fresh one, and then raises panic on the master.
void JuceAudioEngine::applyDeviceRoles()
{
    for (const auto& input : knownInputs)
        routeMidiDevice (input.identifier.toStdString());
    if (master != nullptr)
        master->raisePanic();
}

void JuceAudioEngine::setControllerAction (ControllerAction action)
{
    // Kept so routers made later get the handler too; existing routers are updated here.
    controllerAction = std::move (action);
    for (const auto& [identifier, router] : routers)
        router->setHandler (controllerAction);
}

std::shared_ptr<quor::app::ControllerRouter>
    JuceAudioEngine::routerFor (const std::string& identifier) const
{
    // Null for an unknown device or one in the sequencer role, which has no router.
    const auto it = routers.find (identifier);
    return it != routers.end() ? it->second : nullptr;
}

void JuceAudioEngine::detachCollectors (const std::string& identifier)
{
    // Both collectors are removed whichever was attached. The master must exist.
    deviceManager.removeMidiInputDeviceCallback (identifier, &master->sequencerCollector());
    deviceManager.removeMidiInputDeviceCallback (identifier, &master->keyboardCollector());
}

std::string JuceAudioEngine::deviceNameFor (const std::string& identifier) const
{
    // Checks the known inputs first, which already include a device being routed during a refresh,
    // and then asks the system again. Returns an empty name if neither lists the identifier.
    for (const auto& input : knownInputs)
        if (input.identifier.toStdString() == identifier)
            return input.name.toStdString();
    for (const auto& device : juce::MidiInput::getAvailableDevices())
        if (device.identifier.toStdString() == identifier)
            return device.name.toStdString();
    return {};
}

void JuceAudioEngine::routeMidiDevice (const std::string& identifier)
{
    if (master == nullptr)
        return;

    // Without a lookup, every device takes the keyboard role.
    const auto sequencerRole = roleLookup ? roleLookup (identifier) : false;
    // Everything attached to the device is removed first, so routing again is idempotent and a
    // device never feeds both paths.
    detachCollectors (identifier);
    dropRouter (identifier);

    if (sequencerRole)
    {
        deviceManager.addMidiInputDeviceCallback (identifier, &master->sequencerCollector());
        return;
    }

    // Keyboard role: a router per device. Messages that match the device's factory controller
    // profile become actions; the rest fall through to the keyboard collector.
    auto router = quor::app::ControllerRouter::create (
        nextRouterNumber++, quor::app::matchFactoryProfile (deviceNameFor (identifier)));
    // Each router takes the next number. The map owns the router, and the callback registered with
    // the device manager is only a raw pointer to it.
    router->setFallThrough (&master->keyboardCollector());
    router->setHandler (controllerAction);
    deviceManager.addMidiInputDeviceCallback (identifier, router.get());
    routers[identifier] = std::move (router);
}

void JuceAudioEngine::dropRouter (const std::string& identifier)
{
    const auto it = routers.find (identifier);
    // Unknown identifiers are ignored.
    if (it == routers.end())
        return;
    deviceManager.removeMidiInputDeviceCallback (identifier, it->second.get());
    routers.erase (it);
}

//==============================================================================
void JuceAudioEngine::setMidiKeyboardTarget (int track)
{
    if (master != nullptr)
        master->setKeyboardTarget (track);
}

void JuceAudioEngine::setMuteSolo (const quor::core::Rack& rack)
{
    if (master == nullptr)
        return;
    // Track t sets bit t; for example, tracks 0 and 3 muted give mute = 0b1001 = 9.
    std::uint32_t mute = 0;
    std::uint32_t solo = 0;
    for (int t = 0; t < quor::core::Rack::kTrackCount; ++t)
    {
        if (rack.track (t).muted)
            mute |= 1u << t;
        if (rack.track (t).soloed)
            solo |= 1u << t;
    }
    master->setMuteSoloWord (quor::host::MasterProcessor::makeMuteSoloWord (mute, solo));
}

void JuceAudioEngine::setTempo (double bpm)
{
    if (master != nullptr)
        master->tempoPlayHead().bpm.store (bpm);
}

double JuceAudioEngine::tempo() const
{
    // Reports 120 BPM before start().
    return master != nullptr ? master->tempoPlayHead().bpm.load() : 120.0;
}

void JuceAudioEngine::setInProcessSequencer (quor::host::InProcessSequencerSource* source)
{
    if (master != nullptr)
        master->setSequencerSource (source);
}

//==============================================================================
void JuceAudioEngine::queueKeyboardMessage (juce::MidiMessage message)
{
    if (master == nullptr)
        return;
    // Any existing stamp is replaced with the current time. The message is taken by value, so the
    // caller's copy is not changed.
    message.setTimeStamp (nowInSeconds());
    master->keyboardCollector().addMessageToQueue (message);
}

void JuceAudioEngine::playTestNote()
{
    // Middle C (note 60) at velocity 100 on channel 1. The note-off follows two seconds later.
    queueKeyboardMessage (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100));
    autoOff.callback = [this]
    { queueKeyboardMessage (juce::MidiMessage::noteOff (1, 60, (juce::uint8) 0)); };
    // Restarting the timer resets it, so a second test note within two seconds delays the single
    // pending note-off; panic() cancels it.
    autoOff.startTimer (2000);
}

void JuceAudioEngine::panic()
{
    if (master != nullptr)
        master->raisePanic();
    autoOff.stopTimer();
}

void JuceAudioEngine::sendNow (const juce::MidiMessage& message)
{
    // Goes through the keyboard collector with a fresh stamp, like any keyboard message.
    queueKeyboardMessage (message);
}

//==============================================================================
std::string JuceAudioEngine::inputDeviceName() const
{
    // The device opens with no inputs: until the user chooses one, no input is open, whatever
    // the open device is called. (Naming it would show an input as chosen that a JACK device,
    // for one, never opened, and choosing that name again would change nothing.)
    auto* device = deviceManager.getCurrentAudioDevice();
    const auto name = deviceManager.getAudioDeviceSetup().inputDeviceName;
    // Empty when there is no device, no chosen input name, or no input channels.
    if (device == nullptr || name.isEmpty() || device->getInputChannelNames().isEmpty())
        return {};
    return name.toStdString();
}

std::string JuceAudioEngine::outputDeviceName() const
{
    const auto setup = deviceManager.getAudioDeviceSetup();
    // The name in the setup comes first; the open device's own name is used only when the setup
    // leaves it empty.
    if (setup.outputDeviceName.isNotEmpty())
        return setup.outputDeviceName.toStdString();
    auto* device = deviceManager.getCurrentAudioDevice();
    return device != nullptr ? device->getName().toStdString() : std::string();
}

namespace
{
std::vector<std::string> deviceNames (juce::AudioDeviceManager& manager, bool inputs)
{
    std::vector<std::string> names;
    auto* type = manager.getCurrentDeviceTypeObject();
    if (type == nullptr)
        return names;
    // Rescans on every call, so the lists follow devices as they come and go. Returns nothing when
    // no device type is current.
    type->scanForDevices();
    for (const auto& name : type->getDeviceNames (inputs))
        names.push_back (name.toStdString());
    return names;
}
} // namespace

std::vector<std::string> JuceAudioEngine::inputDevices()
{
    return deviceNames (deviceManager, true);
}

std::vector<std::string> JuceAudioEngine::outputDevices()
{
    return deviceNames (deviceManager, false);
}

std::vector<JuceAudioEngine::InputPair> JuceAudioEngine::inputPairs() const
{
    // Only the pairs of an input that is open: a pair offered before would play silence.
    if (inputDeviceName().empty())
        return {};
    // The device cannot be null here, because inputDeviceName returns empty when it is.
    return pairsForChannelCount (
        deviceManager.getCurrentAudioDevice()->getInputChannelNames().size());
}

std::vector<JuceAudioEngine::InputPair> JuceAudioEngine::pairsForChannelCount (int count)
{
    std::vector<InputPair> pairs;
    // Labels count channels from 1 and the stored index from 0. With 5 channels this gives "In
    // 1/2"→0, "In 3/4"→2 and "In 5 (mono)"→4; with 0 channels it gives nothing.
    for (int i = 1; i < count; i += 2)
        pairs.push_back ({ "In " + std::to_string (i) + "/" + std::to_string (i + 1), i - 1 });
    if (count % 2 == 1)
        pairs.push_back ({ "In " + std::to_string (count) + " (mono)", count - 1 });
    return pairs;
}

void JuceAudioEngine::changeDevice (const SetupEdit& edit, const JucePluginHost& host,
                                    const quor::core::Rack& rack)
{
    // The old graph goes first, so the device restart prepares nothing stale, and the rebuild
    // prepares every instance again at the new device's settings.
    releaseGraph();
    auto setup = deviceManager.getAudioDeviceSetup();
    edit (setup);
    // The edited setup is applied as a chosen device, which restarts the device.
    deviceManager.setAudioDeviceSetup (setup, true);
    rebuildGraph (host, rack);
}

void JuceAudioEngine::setInputDevice (const std::string& name, const JucePluginHost& host,
                                      const quor::core::Rack& rack)
{
    changeDevice (
        [&name] (juce::AudioDeviceManager::AudioDeviceSetup& setup)
        {
            setup.inputDeviceName = name;
            setup.useDefaultInputChannels = false;
            setup.inputChannels.clear();
            // Requests up to 32 input channels on the chosen device.
            setup.inputChannels.setRange (0, 32, true);
        },
        host, rack);
}

void JuceAudioEngine::setOutputDevice (const std::string& name, const JucePluginHost& host,
                                       const quor::core::Rack& rack)
{
    changeDevice (
        [&name] (juce::AudioDeviceManager::AudioDeviceSetup& setup)
        {
            setup.outputDeviceName = name;
            setup.useDefaultOutputChannels = false;
            setup.outputChannels.clear();
            // Requests the first two output channels.
            setup.outputChannels.setRange (0, 2, true);
        },
        host, rack);
}

//==============================================================================
std::uint64_t JuceAudioEngine::blockCount() const
{
    return master != nullptr ? master->blockCount() : 0;
}

std::vector<quor::host::LeftOut> JuceAudioEngine::rebuildGraph (const JucePluginHost& host,
                                                                const quor::core::Rack& rack)
{
    quor::host::GraphPreparation preparation;
    // Before start(), the preparation keeps its defaults and has no play head.
    if (master != nullptr)
    {
        preparation.sampleRate = master->preparedSampleRate();
        preparation.blockSize = master->preparedBlockSize();
        preparation.playHead = &master->tempoPlayHead();
    }

    std::vector<quor::host::LeftOut> leftOut;
    // Slots the graph could not place are collected in leftOut and returned to the caller.
    auto graph = quor::host::assembleGraph (host, rack, &leftOut);
    waitForAudioToLeave (*graph);
    quor::host::prepareNewcomers (*graph, current.get(), preparation, &leftOut);
    logLine ("multi-track graph rebuilt");
    publish (std::move (graph));
    return leftOut;
}

void JuceAudioEngine::waitForAudioToLeave (const quor::host::GraphConfig& next)
{
    // An instance about to be prepared again (it left the current graph and comes back) may
    // still be rendering in a just-retired graph; preparing it then would stall the audio
    // thread on the plug-in's lock. Such a graph is done two blocks after its retirement.
    const auto inCurrent = quor::host::instancesOf (current.get());
    std::uint64_t until = 0;
    // Instances that stay in the current graph are skipped because they are not prepared again.
    // For one that was held by a graph retired at block 100, the wait lasts until the counter
    // reaches 102. If until stays 0, the loop never runs.
    for (auto* instance : quor::host::instancesOf (&next))
    {
        if (std::find (inCurrent.begin(), inCurrent.end(), instance) != inCurrent.end())
            continue;
        for (const auto& r : retired)
        {
            const auto held = quor::host::instancesOf (r.graph.get());
            if (std::find (held.begin(), held.end(), instance) != held.end())
                until = std::max (until, r.blockCounter + 2);
        }
    }
    // Bounded, so that a stalled device cannot hang the interface.
    const auto deadline = juce::Time::getMillisecondCounter() + 1000;
    while (isAudioRunning() && blockCount() < until &&
           juce::Time::getMillisecondCounter() < deadline)
        juce::Thread::sleep (1);
}

void JuceAudioEngine::followDeviceSettings()
{
    auto* device = deviceManager.getCurrentAudioDevice();
    if (master == nullptr || device == nullptr || !device->isPlaying())
        return;
    const auto rate = device->getCurrentSampleRate();
    const auto size = device->getCurrentBufferSizeSamples();
    // Preparing again happens only when the device's rate or block size differs from what the
    // master was prepared with.
    if (rate == master->preparedSampleRate() && size == master->preparedBlockSize())
        return;
    logLine ("audio device now runs at " + juce::String (rate) + " Hz, " + juce::String (size) +
             " samples: preparing again");
    // What the device manager does when a device starts: the player holds its lock while it
    // prepares the master processor, which prepares every instance of the published graph.
    player.audioDeviceAboutToStart (device);
}

void JuceAudioEngine::releaseGraph()
{
    // Publishing an empty graph retires the current one, so its instances stop being rendered.
    publish (std::make_shared<const quor::host::GraphConfig>());
}

void JuceAudioEngine::publish (quor::host::GraphPtr graph)
{
    // The retirement count marks when the audio thread may still have been using the old graph.
    if (current != nullptr)
        retired.push_back ({ current, blockCount() });
    current = std::move (graph);
    if (master != nullptr)
        master->publishGraph (current.get());
    reclaim();
}

void JuceAudioEngine::reclaim()
{
    // With no device running no block can hold a retired graph, and the counter stands still:
    // free them all at once instead of keeping them until audio runs again.
    if (!isAudioRunning())
    {
        retired.clear();
        return;
    }
    const auto now = blockCount();
    // For example, a graph retired at block 100 is freed once the count reaches 102.
    std::erase_if (retired, [now] (const Retired& r) { return r.blockCounter + 2 <= now; });
}
