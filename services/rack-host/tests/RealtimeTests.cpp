// Proves that the master processor's own code neither allocates nor locks on the audio thread.
//
// This executable replaces malloc and friends and pthread_mutex_lock. While a block runs with
// `watching` set, every allocation, free and mutex lock on that thread is recorded, except
// inside a plug-in call: each hosted instance is wrapped in a Shielded forwarder that marks the
// plug-in's own code (JUCE's VST3 hosting and the plug-in itself), which is not ours to judge.
// The two MIDI collectors lock inside; their locks are recognised by address.
// With KAVRA_RT_TRACE set, the first allocation of ours prints its call stack.

#include "RackFixture.h"
#include "RealtimeHooks.h"

using realtime::hooksReady;
using realtime::isCollectorLock;
using realtime::record;
using realtime::Shielded;
using realtime::watching;

namespace
{

// Notes on and off on all sixteen channels, every block.
class BusySequencer final : public quor::host::InProcessSequencerSource
{
public:
    void produceBlock (juce::MidiBuffer& midi, int numSamples, double) override
    {
        for (int channel = 1; channel <= 16; ++channel)
        {
            midi.addEvent (juce::MidiMessage::noteOff (channel, note), 0);
            midi.addEvent (juce::MidiMessage::noteOn (channel, nextNote(), 0.8f), numSamples / 2);
        }
        note = nextNote();
    }

private:
    int nextNote() const { return 48 + (note - 47) % 24; }
    int note = 48;
};

} // namespace

TEST (RealtimeHooks, SeeAllocationsAndLocksOnTheWatchedThread)
{
    ASSERT_TRUE (hooksReady());
    const auto before = record.allocations.load();
    const auto locksBefore = record.lockCount.load();
    std::mutex m;
    watching = true;
    auto* volatile p = std::malloc (16);
    m.lock();
    watching = false;
    m.unlock();
    std::free (p);
    EXPECT_EQ (record.allocations.load(), before + 1);
    EXPECT_EQ (record.lockCount.load(), locksBefore + 1);
}

class RealtimeRack : public OfflineRack
{
protected:
    static constexpr int kTracks = 16;
    static constexpr int kRtBlock = 64;
    static constexpr int kBlocks = 10000;
};

TEST_F (RealtimeRack, TenThousandBlocksOfSixteenBusyTracksAllocateAndLockNothingOfOurs)
{
    for (int t = 0; t < kTracks; ++t)
    {
        loadVoice (t, testplugins::synth());
        addEffect (t, testplugins::gain());
        addEffect (t, testplugins::gain());
    }
    prepare (0, kRtBlock);
    publish();

    // The same instances, each behind a forwarder that marks plug-in time.
    auto shielded = std::make_shared<quor::host::GraphConfig> (*graph);
    for (auto& track : shielded->tracks)
        for (auto& instance : track.chain)
            instance = std::make_shared<Shielded> (instance);
    master.publishGraph (shielded.get());

    BusySequencer busy;
    master.setSequencerSource (&busy);
    juce::AudioBuffer<float> buffer (2, kRtBlock);
    juce::MidiBuffer ignored;
    record.allocations = 0;
    record.frees = 0;
    record.lockCount = 0;

    for (int block = 0; block < kBlocks; ++block)
    {
        // Message-thread traffic between blocks: keyboard notes, target moves, mute, panic.
        if (block % 50 == 0)
        {
            auto note = juce::MidiMessage::noteOn (1, 60 + block % 12, 0.7f);
            note.setTimeStamp (testplugins::nowSeconds());
            master.keyboardCollector().addMessageToQueue (note);
            master.setKeyboardTarget ((block / 50) % kTracks);
            master.setMuteSoloWord (
                quor::host::MasterProcessor::makeMuteSoloWord ((std::uint32_t) block & 0xff, 0));
        }
        if (block % 1000 == 999)
            master.raisePanic();

        buffer.clear();
        watching = true;
        master.processBlock (buffer, ignored);
        watching = false;
    }

    EXPECT_EQ (record.allocations.load(), 0) << "heap allocations in the master processor";
    EXPECT_EQ (record.frees.load(), 0) << "frees in the master processor";
    int collectorLocks = 0;
    const auto locks = std::min (record.lockCount.load(), (int) record.locks.size());
    for (int i = 0; i < locks; ++i)
    {
        if (isCollectorLock (record.locks[(size_t) i], master))
            ++collectorLocks;
        else
            ADD_FAILURE() << "a lock outside the MIDI collectors";
    }
    // An empty collector's block takes no lock; the keyboard's notes are taken under its lock.
    EXPECT_GE (collectorLocks, kBlocks / 50) << "the keyboard's notes were taken";
    EXPECT_LE (collectorLocks, 2 * kBlocks) << "a collector locks at most once a block";
    RecordProperty ("PluginAllocations", (int) record.pluginAllocations.load());
    master.publishGraph (graph.get());
    master.setSequencerSource (&sequencer);
}

// The test plug-ins themselves, wrapper included, as the soak plays them: a block that carries
// notes and a parameter change allocates nothing anywhere on the audio thread. (JUCE 7.0.5's
// VST3 wrapper copied each input bus's channel mapping every block; the effect showed it.)
TEST (RealtimeTestPlugins, PlayingAndAutomatedBlocksAllocateNothingInsideThePlugIn)
{
    ASSERT_TRUE (hooksReady());
    constexpr int kRate = 48000;
    constexpr int kRtBlock = 128;
    for (const auto& file : { testplugins::synth(), testplugins::gain() })
    {
        SCOPED_TRACE (file.getFileName());
        auto instance = testplugins::load (file, kRate, kRtBlock);
        ASSERT_NE (instance, nullptr);
        juce::AudioBuffer<float> buffer (2, kRtBlock);
        juce::MidiBuffer midi;
        midi.ensureSize (1024);
        const auto play = [&] (int block)
        {
            midi.clear();
            midi.addEvent (juce::MidiMessage::noteOff (1, 48 + (block + 11) % 12), 0);
            midi.addEvent (juce::MidiMessage::noteOn (1, 48 + block % 12, 0.8f), kRtBlock / 2);
            testplugins::setParameter (*instance, 0, (float) (block % 10) / 10.0f);
            buffer.clear();
            buffer.setSample (0, 0, 0.5f);
            watching = true;
            instance->processBlock (buffer, midi);
            watching = false;
        };
        for (int block = 0; block < 8; ++block) // first blocks may size the plug-in's buffers
            play (block);
        const auto before = record.allocations.load();
        for (int block = 0; block < 1000; ++block)
            play (block);
        EXPECT_EQ (record.allocations.load() - before, 0)
            << "allocations in the plug-in or its wrapper during 1000 blocks";
        instance->releaseResources();
    }
}
