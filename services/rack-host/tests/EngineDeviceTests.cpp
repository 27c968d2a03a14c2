// The audio engine against real devices: a JACK server with the dummy backend (started by the
// test script) gives a running callback without a sound card. Tests that need it skip, saying
// why, when no JACK server can be reached.

#include "JackProbe.h"
#include "JackServer.h"
#include "JuceAudioEngine.h"
#include "JucePluginHost.h"
#include "TestPlugins.h"
#include "hosting/ControllerProfiles.h"
#include "quor/core/Rack.h"
#include "quor/testing/MessagePump.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

using quor::core::SlotKind;

namespace
{

using hosttest::jackServerReachable;
using hosttest::startOnJack;

bool waitForBlocks (JuceAudioEngine& engine, std::uint64_t target,
                    int timeoutMs = hosttest::jackCallbackWaitMs)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (engine.masterProcessor()->blockCount() < target)
    {
        if (juce::Time::getMillisecondCounter() > deadline)
            return false;
        juce::Thread::sleep (2);
    }
    return true;
}

void loadVoice (JucePluginHost& host, quor::core::Rack& rack, int track)
{
    std::string name;
    std::vector<quor::core::ParameterDescriptor> descriptors;
    rack.track (track).voice = quor::core::Slot{};
    rack.track (track).voice->targetType = quor::core::TargetType::VstInstrument;
    ASSERT_TRUE (
        host.loadSlotVst3 (track, { SlotKind::Voice, 0 }, testplugins::synth(), name, descriptors));
}

} // namespace

TEST (AudioEngineWithoutDevice, RunsSilentAndSaysWhy)
{
    // Points the JACK client at a server that does not exist; ALSA has no card here either.
    const juce::String absent = "kavra-absent-" + juce::String (juce::Random().nextInt (1 << 30));
    setenv ("JACK_DEFAULT_SERVER", absent.toRawUTF8(), 1);
    testplugins::LogCapture log;
    JuceAudioEngine engine;
    engine.start();
    auto* master = engine.masterProcessor();
    engine.start(); // a second start does nothing
    unsetenv ("JACK_DEFAULT_SERVER");
    EXPECT_EQ (engine.masterProcessor(), master);

    if (engine.audioDeviceManager().getCurrentAudioDevice() != nullptr)
        GTEST_SKIP() << "a device opened without JACK (a sound card is present)";

    const auto reason = log.text();
    EXPECT_TRUE (reason.contains ("Quor Rack: audio device init failed: ")) << reason;
    EXPECT_FALSE (engine.isAudioRunning());
    EXPECT_TRUE (engine.inputPairs().empty());
    juce::Thread::sleep (50);
    EXPECT_EQ (engine.masterProcessor()->blockCount(), 0u);

    // Nothing plays, so a replaced graph is freed at once.
    JucePluginHost host;
    quor::core::Rack rack;
    loadVoice (host, rack, 0);
    engine.rebuildGraph (host, rack);
    std::weak_ptr<juce::AudioPluginInstance> voice = host.slotInstance (0, { SlotKind::Voice, 0 });
    host.removeVoiceSlot (0);
    engine.rebuildGraph (host, rack);
    EXPECT_EQ (engine.retiredGraphCount(), 0u);
    EXPECT_TRUE (voice.expired());
}

class AudioEngineOnJack : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (jackServerReachable())
            return;
        // The test script sets this when it started a server: then a missing server is a
        // failure, not a reason to skip.
        if (hosttest::jackServerPromised())
            FAIL() << "the JACK server started for the tests is not reachable";
        GTEST_SKIP() << "no JACK server is running (scripts/test-services.sh starts one)";
    }
};

TEST_F (AudioEngineOnJack, OpensTheDefaultDeviceAndItsCallbackRuns)
{
    JuceAudioEngine engine;
    EXPECT_EQ (engine.tempo(), 120.0);
    ASSERT_TRUE (startOnJack (engine)) << "the JACK device did not open";
    auto* master = engine.masterProcessor();
    ASSERT_NE (master, nullptr);
    engine.start(); // a second start does nothing
    EXPECT_EQ (engine.masterProcessor(), master);

    auto* device = engine.audioDeviceManager().getCurrentAudioDevice();
    ASSERT_NE (device, nullptr);
    EXPECT_TRUE (engine.isAudioRunning());
    EXPECT_FALSE (engine.outputDeviceName().empty());
    EXPECT_TRUE (waitForBlocks (engine, 10)) << "the block counter did not advance";
    EXPECT_EQ (master->preparedSampleRate(), device->getCurrentSampleRate());

    engine.setTempo (90.0);
    EXPECT_EQ (engine.tempo(), 90.0);
}

TEST_F (AudioEngineOnJack, ReplacedGraphsLiveUntilTheAudioThreadHasMovedOn)
{
    JuceAudioEngine engine;
    ASSERT_TRUE (startOnJack (engine)) << "the JACK device did not open";
    ASSERT_TRUE (waitForBlocks (engine, 2));
    JucePluginHost host;
    quor::core::Rack rack;
    loadVoice (host, rack, 0);

    engine.rebuildGraph (host, rack);
    auto voice = host.slotInstance (0, { SlotKind::Voice, 0 });
    EXPECT_EQ (voice->getSampleRate(), engine.masterProcessor()->preparedSampleRate());
    std::weak_ptr<juce::AudioPluginInstance> watched = voice;
    voice.reset();
    host.removeVoiceSlot (0);

    engine.rebuildGraph (host, rack);
    EXPECT_EQ (engine.retiredGraphCount(), 1u);
    EXPECT_FALSE (watched.expired()) << "the audio thread may still be rendering it";

    ASSERT_TRUE (waitForBlocks (engine, engine.masterProcessor()->blockCount() + 3));
    engine.rebuildGraph (host, rack);
    EXPECT_TRUE (watched.expired());
}

TEST_F (AudioEngineOnJack, ADeviceChangeReleasesTheGraphAndPreparesEveryInstanceAgain)
{
    JuceAudioEngine engine;
    ASSERT_TRUE (startOnJack (engine)) << "the JACK device did not open";
    JucePluginHost host;
    quor::core::Rack rack;
    loadVoice (host, rack, 3);
    engine.rebuildGraph (host, rack);
    const auto before = engine.currentGraph();

    const auto output = engine.outputDeviceName();
    const auto change = [&] { engine.setOutputDevice (output, host, rack); };
    change();
    EXPECT_NE (engine.currentGraph(), before);
    ASSERT_EQ (engine.currentGraph()->tracks[3].chain.size(), 1u);
    EXPECT_TRUE (waitForBlocks (engine, engine.masterProcessor()->blockCount() + 5));
    // A server too busy to take the client leaves the engine running silent: the change is
    // made again, and a device that never opens is a failure to report, not one to read.
    ASSERT_TRUE (hosttest::reopenOnJack (engine, change)) << "the JACK device did not open";
    auto* device = engine.audioDeviceManager().getCurrentAudioDevice();
    EXPECT_EQ (host.slotInstance (3, { SlotKind::Voice, 0 })->getSampleRate(),
               device->getCurrentSampleRate());
}

TEST (AudioEngineMidi, InputsAreRoutedByRoleAndFollowDevicesComingAndGoing)
{
    // Device lists as JUCE reports them; this machine has no MIDI hardware.
    const juce::MidiDeviceInfo miniLab ("Minilab3 MIDI", "test:minilab");
    const juce::MidiDeviceInfo keys ("Plain Keys", "test:keys");
    JuceAudioEngine engine;
    engine.start();
    auto* master = engine.masterProcessor();

    engine.refreshMidiInputs ({ miniLab, keys });
    using List = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ (engine.midiInputList(),
               (List{ { "Minilab3 MIDI", "test:minilab" }, { "Plain Keys", "test:keys" } }));
    auto controller = engine.routerFor ("test:minilab");
    auto plain = engine.routerFor ("test:keys");
    ASSERT_NE (controller, nullptr);
    ASSERT_NE (plain, nullptr);
    EXPECT_EQ (controller->getProfile(), &quor::app::miniLab3Profile());
    EXPECT_EQ (plain->getProfile(), nullptr) << "no profile: everything falls through";
    EXPECT_EQ (controller->getFallThrough(), &master->keyboardCollector());
    const auto firstNumber = controller->getDeviceIndex();
    EXPECT_EQ (plain->getDeviceIndex(), firstNumber + 1);

    std::vector<quor::app::ControllerRouter::Action> received;
    engine.setControllerAction ([&received] (const auto& action) { received.push_back (action); });
    quor::app::ControllerRouter::Action action;
    action.value = 99;
    controller->enqueue (action, true);
    controller->flush();
    plain->enqueue (action, true);
    plain->flush();
    EXPECT_EQ (received.size(), 2u) << "every router got the handler";

    // Switched to the sequencer role: its router goes, the other input is routed afresh.
    engine.setDeviceRoleLookup ([] (const std::string& id) { return id == "test:minilab"; });
    engine.applyDeviceRoles();
    EXPECT_EQ (engine.routerFor ("test:minilab"), nullptr);
    ASSERT_NE (engine.routerFor ("test:keys"), nullptr);
    EXPECT_GT (engine.routerFor ("test:keys")->getDeviceIndex(), plain->getDeviceIndex());

    // Unplugged and plugged in again: forgotten, then known and routed by its role again.
    engine.setDeviceRoleLookup ({});
    engine.refreshMidiInputs ({ keys });
    EXPECT_EQ (engine.midiInputList(), (List{ { "Plain Keys", "test:keys" } }));
    EXPECT_EQ (engine.routerFor ("test:minilab"), nullptr);
    engine.refreshMidiInputs ({ keys, miniLab });
    EXPECT_EQ (engine.midiInputList().size(), 2u);
    auto again = engine.routerFor ("test:minilab");
    ASSERT_NE (again, nullptr);
    EXPECT_GT (again->getDeviceIndex(), firstNumber + 1) << "a new router number";
    EXPECT_EQ (again->getProfile(), &quor::app::miniLab3Profile());
}

TEST (AudioEngineInputPairs, PairsTheChannelsAndEndsOddCountsInMono)
{
    using Pairs = std::vector<std::pair<std::string, int>>;
    const auto pairsOf = [] (int count)
    {
        Pairs result;
        for (const auto& p : JuceAudioEngine::pairsForChannelCount (count))
            result.emplace_back (p.label, p.baseChannel);
        return result;
    };
    EXPECT_EQ (pairsOf (0), Pairs{});
    EXPECT_EQ (pairsOf (1), (Pairs{ { "In 1 (mono)", 0 } }));
    EXPECT_EQ (pairsOf (2), (Pairs{ { "In 1/2", 0 } }));
    EXPECT_EQ (pairsOf (5), (Pairs{ { "In 1/2", 0 }, { "In 3/4", 2 }, { "In 5 (mono)", 4 } }));
}

TEST_F (AudioEngineOnJack, TheRackCanBeEditedWhileTheDevicePlaysIt)
{
    // The message thread rebuilds, retunes and re-routes while the audio thread renders; run
    // under ThreadSanitizer this checks the hand-over of graphs and settings.
    JuceAudioEngine engine;
    ASSERT_TRUE (startOnJack (engine)) << "the JACK device did not open";
    JucePluginHost host;
    quor::core::Rack rack;
    for (int t = 0; t < 4; ++t)
    {
        loadVoice (host, rack, t);
        std::string name;
        std::vector<quor::core::ParameterDescriptor> descriptors;
        rack.track (t).fx.push_back (quor::core::Slot{});
        rack.track (t).fx.back().kind = SlotKind::Fx;
        ASSERT_TRUE (
            host.loadSlotVst3 (t, { SlotKind::Fx, 0 }, testplugins::gain(), name, descriptors));
    }
    engine.rebuildGraph (host, rack);
    const auto start = engine.masterProcessor()->blockCount();

    for (int i = 0; i < 200; ++i)
    {
        auto& track = rack.track (i % 4);
        track.fx[0].bypassed = !track.fx[0].bypassed;
        track.muted = i % 3 == 0;
        engine.setMuteSolo (rack);
        engine.setMidiKeyboardTarget (i % 5);
        engine.setTempo (100.0 + i);
        host.setParameterValue (i % 4, { SlotKind::Voice, 0 }, "p0", (float) (i % 10) / 10.0f);
        if (i % 20 == 0)
            engine.playTestNote();
        if (i % 50 == 0)
            engine.panic();
        engine.rebuildGraph (host, rack);
        juce::Thread::sleep (1);
    }
    EXPECT_TRUE (waitForBlocks (engine, start + 20));
    engine.releaseGraph();
}

namespace
{

// Connects the probe's tone to the inputs of the one engine that has opened an input, and that
// engine's outputs to the probe's recorder. (The engine connects the dummy server's capture
// ports, which carry silence, itself; a loaded server may refuse that, and the tone does not
// depend on it.) New ports show a little after they are made, so this retries for two seconds.
bool connectToTheEngine (hosttest::JackProbe& probe)
{
    for (int attempt = 0; attempt < 40; ++attempt, juce::Thread::sleep (50))
    {
        auto ins = probe.portsMatching ("^JUCEJack[^:]*:in_[12]$", JackPortIsInput);
        if (ins.size() != 2)
            continue;
        std::sort (ins.begin(), ins.end());
        const auto client = ins[0].substr (0, ins[0].find (':'));
        auto connected = true;
        for (int ch = 0; ch < 2; ++ch)
        {
            const auto index = std::to_string (ch + 1);
            connected = connected &&
                        probe.connect (probe.portName ("tone_" + index), ins[(size_t) ch]) &&
                        probe.connect (client + ":out_" + index, probe.portName ("rec_" + index));
        }
        if (connected)
            return true;
    }
    return false;
}

struct LiveInputCase
{
    const char* label;
    juce::File effect;
    const char* gainId;
    float gainValue; // normalised
    double expectedGain;
};

} // namespace

TEST_F (AudioEngineOnJack, NoInputIsChosenUntilOneOpensAndALiveInputTrackPassesItsSignal)
{
    const LiveInputCase cases[] = {
        { "DPF gain at 0.5", testplugins::dpfGain(), "p0", 0.25f, 0.5 },
        { "JUCE gain at 0.5", testplugins::gain(), "p0", 0.25f, 0.5 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        JuceAudioEngine engine;
        ASSERT_TRUE (startOnJack (engine)) << "the JACK device did not open";
        EXPECT_EQ (engine.inputDeviceName(), "") << "the device opened with no inputs";
        EXPECT_TRUE (engine.inputPairs().empty());
        // Each listing scans with a client of its own, which a busy server may refuse.
        std::vector<std::string> devices;
        hosttest::retryWhileJackIsBusy (
            [&]
            {
                devices = engine.inputDevices();
                return std::find (devices.begin(), devices.end(), "system") != devices.end();
            });
        ASSERT_NE (std::find (devices.begin(), devices.end(), "system"), devices.end());

        JucePluginHost host;
        quor::core::Rack rack;
        auto& track = rack.track (2);
        track.voice = quor::core::Slot{};
        track.voice->targetType = quor::core::TargetType::AudioInput;
        track.voice->inputChannelBase = 0;
        track.voice->inputDevice = "system";
        track.fx.push_back (quor::core::Slot{});
        track.fx.back().kind = SlotKind::Fx;
        std::string name;
        std::vector<quor::core::ParameterDescriptor> descriptors;
        ASSERT_TRUE (host.loadSlotVst3 (2, { SlotKind::Fx, 0 }, c.effect, name, descriptors));
        host.setParameterValue (2, { SlotKind::Fx, 0 }, c.gainId, c.gainValue);

        // Opening an input opens a new JACK client; a heavily loaded server without realtime
        // priority now and then refuses a client that replaces one of the same name. Such a
        // refusal leaves no device at all, and the choice is simply made again.
        const auto choose = [&] { engine.setInputDevice ("system", host, rack); };
        choose();
        ASSERT_TRUE (hosttest::reopenOnJack (engine, choose)) << "the input did not open";
        EXPECT_EQ (engine.inputDeviceName(), "system");
        const auto pairs = engine.inputPairs();
        ASSERT_FALSE (pairs.empty());
        EXPECT_EQ (pairs[0].label, "In 1/2");
        EXPECT_EQ (pairs[0].baseChannel, 0);

        // The dummy server's capture ports carry silence; the probe's tone joins them at the
        // engine's inputs, and the probe records what the engine plays.
        constexpr float amplitude = 0.25f;
        hosttest::JackProbe probe ("kavra-live-input-probe", 440.0, amplitude);
        ASSERT_TRUE (probe.isOpen());
        ASSERT_TRUE (connectToTheEngine (probe)) << "the engine's inputs did not open";
        // JUCE takes up new connections of its ports on the message thread.
        const auto until = engine.masterProcessor()->blockCount() + 20;
        ASSERT_TRUE (quor::testing::pumpMessagesUntil (
            [&] { return engine.masterProcessor()->blockCount() >= until; },
            hosttest::jackCallbackWaitMs));
        probe.record (0.5);

        // Within half a decibel: the gain's 0.5 is 6 dB, and a server without realtime
        // priority on a loaded machine drops the odd block.
        const auto expected = amplitude / std::sqrt (2.0) * c.expectedGain;
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_NEAR (20.0 * std::log10 (probe.rms (ch) / expected), 0.0, 0.5)
                << "channel " << ch << " rms " << probe.rms (ch);
    }
}
