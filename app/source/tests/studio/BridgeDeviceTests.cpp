// The sequencer bridge in a running audio callback: the audio engine on the JACK dummy server
// (started by scripts/test-services.sh) calls it from its own thread while this thread, as the
// interface would, posts events, requests tempo and reads snapshots.

#include "JackServer.h"
#include "JuceAudioEngine.h"
#include "JucePluginHost.h"
#include "TestPlugins.h"
#include "quor/core/Rack.h"
#include "studio/SeqToRackSource.h"

#include <functional>

namespace
{

using hosttest::jackServerReachable;

class BridgeOnJack : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!jackServerReachable())
        {
            if (hosttest::jackServerPromised())
                FAIL() << "the JACK server started for the tests is not reachable";
            GTEST_SKIP() << "no JACK server is running (scripts/test-services.sh starts one)";
        }
        std::string name;
        std::vector<quor::core::ParameterDescriptor> descriptors;
        for (const auto t : { 0, 15 })
        {
            rack.track (t).voice = quor::core::Slot{};
            rack.track (t).voice->targetType = quor::core::TargetType::VstInstrument;
            ASSERT_TRUE (host.loadSlotVst3 (t, { quor::core::SlotKind::Voice, 0 },
                                            testplugins::synth(), name, descriptors));
        }
        ASSERT_TRUE (hosttest::startOnJack (engine)) << "the JACK device did not open";
        ASSERT_TRUE (engine.isAudioRunning());
        engine.rebuildGraph (host, rack);
        engine.setInProcessSequencer (&bridge);
    }

    void TearDown() override { engine.setInProcessSequencer (nullptr); }

    // Reads snapshots on this thread until one satisfies `done`.
    bool waitFor (const std::function<bool (const quor::EngineSnapshot&)>& done,
                  int timeoutMs = hosttest::jackCallbackWaitMs)
    {
        const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
        while (!done (bridge.readSnapshot()))
        {
            if (juce::Time::getMillisecondCounter() > deadline)
                return false;
            juce::Thread::sleep (5);
        }
        return true;
    }

    // The bridge outlives the engine that calls it.
    kavra::studio::SeqToRackSource bridge;
    JucePluginHost host;
    quor::core::Rack rack;
    JuceAudioEngine engine;
};

} // namespace

TEST_F (BridgeOnJack, PlaysInTheCallbackWhileTheInterfacePostsAndReads)
{
    for (const auto t : { 0, 15 })
    {
        bridge.post ({ quor::event::Button, t, 0.0f });
        bridge.post ({ quor::event::ToggleStep, 0, 0.0f });
    }
    bridge.requestTempo (240);
    bridge.post ({ quor::event::Play, 0, 0.0f });

    // Two beats at 240 bpm is half a second of callbacks.
    EXPECT_TRUE (waitFor ([] (const auto& s) { return s.playing == 1 && s.beatPosition >= 2.0; }))
        << "the transport did not run in the callback";
    const auto& playing = bridge.readSnapshot();
    EXPECT_DOUBLE_EQ (playing.tempo, 240.0);
    EXPECT_EQ (playing.tracks[0].isStep, 1);

    // A burst larger than one block's share is applied over the next callbacks, in order.
    for (int i = 0; i < 200; ++i)
        bridge.post ({ quor::event::Button, i % 16, 0.0f });
    bridge.post ({ quor::event::Button, 9, 0.0f });
    EXPECT_TRUE (waitFor ([] (const auto& s) { return s.selectedTrack == 9; }));
    EXPECT_EQ (bridge.waitingEvents(), 0);

    bridge.post ({ quor::event::Stop, 0, 0.0f });
    EXPECT_TRUE (waitFor ([] (const auto& s) { return s.playing == 0 && s.beatPosition == 0.0; }))
        << "the stop did not reach the engine";
}
