// The audio engine against real devices: a JACK server with the dummy backend (started by the
// test script) gives a running callback without a sound card. Tests that need it skip, saying
// why, when no JACK server can be reached.

#include "JuceAudioEngine.h"
#include "JucePluginHost.h"
#include "TestPlugins.h"
#include "quor/core/Rack.h"

#include <cstdlib>

using quor::core::SlotKind;

namespace
{

bool jackServerReachable()
{
    std::unique_ptr<juce::AudioIODeviceType> jack (
        juce::AudioIODeviceType::createAudioIODeviceType_JACK());
    if (jack == nullptr)
        return false;
    jack->scanForDevices();
    return !jack->getDeviceNames (false).isEmpty();
}

bool waitForBlocks (JuceAudioEngine& engine, std::uint64_t target, int timeoutMs = 3000)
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

    const auto reason = log.lines.joinIntoString ("\n");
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
        if (!jackServerReachable())
            GTEST_SKIP() << "no JACK server is running (scripts/test-services.sh starts one)";
    }
};

TEST_F (AudioEngineOnJack, OpensTheDefaultDeviceAndItsCallbackRuns)
{
    JuceAudioEngine engine;
    EXPECT_EQ (engine.tempo(), 120.0);
    engine.start();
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
    engine.start();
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
    engine.start();
    JucePluginHost host;
    quor::core::Rack rack;
    loadVoice (host, rack, 3);
    engine.rebuildGraph (host, rack);
    const auto before = engine.currentGraph();

    engine.setOutputDevice (engine.outputDeviceName(), host, rack);
    EXPECT_NE (engine.currentGraph(), before);
    ASSERT_EQ (engine.currentGraph()->tracks[3].chain.size(), 1u);
    EXPECT_TRUE (waitForBlocks (engine, engine.masterProcessor()->blockCount() + 5));
    EXPECT_EQ (host.slotInstance (3, { SlotKind::Voice, 0 })->getSampleRate(),
               engine.audioDeviceManager().getCurrentAudioDevice()->getCurrentSampleRate());
}
