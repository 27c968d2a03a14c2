/*
 * Checks how buildGraph turns a rack into per-track chains and how JuceAudioEngine swaps graphs. A
 * track with no playable voice and no paired live input gets an empty chain and input base -1, and
 * bypassed effects stay out of the chain. A build given the previous graph prepares only the
 * instances that graph did not hold. With no device running, the engine prepares at 44100 Hz and
 * 512 samples and frees each replaced graph straight away.
 */
#include "JuceAudioEngine.h"
#include "RackFixture.h"

using quor::core::SlotKind;
using quor::core::TargetType;

namespace
{
quor::host::GraphPtr buildAt (const JucePluginHost& host, const quor::core::Rack& rack,
                              const quor::host::GraphConfig* previous, double rate)
{
    // Blocks are 256 samples. The last member stays null here; the Host Checker test fills it with
    // the master's tempo play head.
    return quor::host::buildGraph (host, rack, previous, { rate, 256, nullptr });
}
} // namespace

class GraphBuild : public OfflineRack
{
};

TEST_F (GraphBuild, ATrackSoundsOnlyThroughItsVoice)
{
    addEffect (0, testplugins::gain()); // effects, no voice
    loadVoice (1, testplugins::synth());
    addEffect (1, testplugins::gain());
    host.removeVoiceSlot (1); // a voice whose plug-in is missing
    setLiveInput (2, -1);     // a live input with no pair
    addEffect (2, testplugins::gain());
    setLiveInput (3, 0);
    addEffect (3, testplugins::gain());
    addEffect (3, testplugins::gain());
    // With the first effect of track 3 bypassed, only the second reaches the chain, so the check
    // below expects Fx index 1.
    rack.track (3).fx[0].bypassed = true;
    loadVoice (4, testplugins::synth());
    addEffect (4, testplugins::gain());

    const auto graph = buildAt (host, rack, nullptr, 44100.0);
    // None of these three tracks sounds: track 0 has effects but no voice, track 1 lost its voice
    // plug-in, and track 2's live input has pair -1.
    for (int t : { 0, 1, 2 })
    {
        SCOPED_TRACE (t);
        EXPECT_TRUE (graph->tracks[(size_t) t].chain.empty());
        EXPECT_EQ (graph->tracks[(size_t) t].inputChannelBase, -1);
    }
    const auto& live = graph->tracks[3];
    EXPECT_EQ (live.inputChannelBase, 0);
    EXPECT_FALSE (live.voiceTakesMidi);
    ASSERT_EQ (live.chain.size(), 1u);
    EXPECT_EQ (live.chain[0], host.slotInstance (3, { SlotKind::Fx, 1 }));

    const auto& played = graph->tracks[4];
    EXPECT_TRUE (played.voiceTakesMidi);
    ASSERT_EQ (played.chain.size(), 2u);
    EXPECT_EQ (played.chain[0], host.slotInstance (4, { SlotKind::Voice, 0 }));
}

TEST_F (GraphBuild, OnlyInstancesNewToTheGraphArePrepared)
{
    loadVoice (0, testplugins::synth());
    addEffect (0, testplugins::gain());
    rack.track (0).fx[0].bypassed = true;
    // The effect is bypassed, so this build leaves it at the 44100 Hz it already had and prepares
    // only the voice, at 48000.
    const auto first = buildAt (host, rack, nullptr, 48000.0);
    auto voice = host.slotInstance (0, { SlotKind::Voice, 0 });
    auto effect = host.slotInstance (0, { SlotKind::Fx, 0 });
    EXPECT_EQ (voice->getSampleRate(), 48000.0);
    EXPECT_EQ (effect->getSampleRate(), 44100.0) << "bypassed: not in the graph, not prepared";

    rack.track (0).fx[0].bypassed = false;
    // With the first graph passed as previous, only the returning effect counts as new, so only it
    // is prepared at 96000 Hz.
    const auto second = buildAt (host, rack, first.get(), 96000.0);
    EXPECT_EQ (voice->getSampleRate(), 48000.0) << "carried over untouched";
    EXPECT_EQ (effect->getSampleRate(), 96000.0) << "back in the graph: prepared again";
    EXPECT_EQ (second->tracks[0].chain.size(), 2u);
}

TEST (AudioEngineGraph, WithoutAudioRunningReplacedGraphsAreFreedAtOnce)
{
    JucePluginHost host;
    quor::core::Rack rack;
    JuceAudioEngine engine; // not started: no master processor, no device
    std::string name;
    std::vector<quor::core::ParameterDescriptor> descriptors;
    rack.track (0).voice = quor::core::Slot{};
    rack.track (0).voice->targetType = TargetType::VstInstrument;
    ASSERT_TRUE (
        host.loadSlotVst3 (0, { SlotKind::Voice, 0 }, testplugins::synth(), name, descriptors));

    testplugins::LogCapture log;
    engine.rebuildGraph (host, rack);
    EXPECT_TRUE (log.contains ("Quor Rack: multi-track graph rebuilt"));
    std::weak_ptr<juce::AudioPluginInstance> voice = host.slotInstance (0, { SlotKind::Voice, 0 });
    EXPECT_EQ (voice.lock()->getSampleRate(), 44100.0);
    EXPECT_EQ (voice.lock()->getBlockSize(), 512);

    // The host drops its reference, and only the published graph's shared pointer keeps the voice
    // alive.
    host.removeVoiceSlot (0);
    EXPECT_FALSE (voice.expired()) << "the published graph still plays it";
    engine.rebuildGraph (host, rack);
    engine.rebuildGraph (host, rack);
    // No retired graph is left after the rebuilds, so the old graph, which was the voice's last
    // owner, is already gone.
    EXPECT_EQ (engine.retiredGraphCount(), 0u);
    EXPECT_TRUE (voice.expired());

    engine.releaseGraph();
    ASSERT_NE (engine.currentGraph(), nullptr);
    EXPECT_TRUE (engine.currentGraph()->tracks[0].chain.empty());
}
