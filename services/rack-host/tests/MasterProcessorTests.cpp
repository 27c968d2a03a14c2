#include "RackFixture.h"

#include <array>

using quor::core::SlotKind;
using quor::host::MasterProcessor;
using testplugins::peak;
using testplugins::rms;

namespace
{
constexpr float kSilent = 1.0e-6f;
constexpr float kAudible = 0.05f;
constexpr int kPan = 4;   // synth parameter positions
constexpr int kLevel = 0; // gain effect: 0..2, so 0.5 normalised is unity
} // namespace

TEST_F (OfflineRack, KeyboardNoteOnTheTargetTrackPlaysAStereoBlock)
{
    loadVoice (3, testplugins::synth());
    publish();
    master.setKeyboardTarget (3);
    keyboardNote (60);
    render(); // the collector may place the note late in the first block

    const auto block = render();
    EXPECT_GT (peak (block, 0), kAudible);
    EXPECT_GT (peak (block, 1), kAudible);
}

TEST_F (OfflineRack, TheEffectScalesTheLevelAndBypassTakesItOut)
{
    loadVoice (0, testplugins::synth());
    addEffect (0, testplugins::gain());
    publish();
    sequencer.noteOn (1, 69);
    render();
    const auto unity = rms (render(), 0);
    ASSERT_GT (unity, kAudible);

    host.setParameterValue (0, { SlotKind::Fx, 0 }, "p" + std::to_string (kLevel), 0.25f);
    EXPECT_NEAR (rms (render(), 0) / unity, 0.5f, 0.03f);

    rack.track (0).fx[0].bypassed = true;
    publish();
    EXPECT_NEAR (rms (render(), 0) / unity, 1.0f, 0.03f);
}

TEST_F (OfflineRack, MuteAndSoloDecideWhichTracksAreHeard)
{
    // Track 0 is panned hard left and track 1 hard right, so each output side is one track.
    loadVoice (0, testplugins::synth());
    loadVoice (1, testplugins::synth());
    setVoiceParameter (0, "p" + std::to_string (kPan), 0.0f);
    setVoiceParameter (1, "p" + std::to_string (kPan), 1.0f);
    publish();
    sequencer.noteOn (1, 60);
    sequencer.noteOn (2, 64);
    render();

    struct Case
    {
        const char* name;
        std::uint32_t mute, solo;
        bool leftHeard, rightHeard;
    };
    const Case cases[] = {
        { "nothing set", 0b00, 0b00, true, true },
        { "track 0 muted", 0b01, 0b00, false, true },
        { "track 0 soloed", 0b00, 0b01, true, false },
        { "both soloed, track 1 muted", 0b10, 0b11, true, false },
        { "track 0 soloed and muted", 0b01, 0b01, false, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        master.setMuteSoloWord (MasterProcessor::makeMuteSoloWord (c.mute, c.solo));
        const auto block = render();
        EXPECT_EQ (peak (block, 0) > kAudible, c.leftHeard);
        EXPECT_EQ (peak (block, 1) > kAudible, c.rightHeard);
    }
}

TEST_F (OfflineRack, PanicSilencesEveryMidiTrackOnce)
{
    loadVoice (0, testplugins::synth());
    loadVoice (7, testplugins::synth());
    publish();
    sequencer.noteOn (1, 60);
    sequencer.noteOn (8, 67);
    ASSERT_GT (peak (render(), 0), kAudible);

    master.raisePanic();
    master.raisePanic(); // however often raised, one block sends it
    EXPECT_LT (peak (render(), 0), kSilent);
    EXPECT_LT (peak (render(), 0), kSilent);

    sequencer.noteOn (1, 60);
    EXPECT_GT (peak (render(), 0), kAudible);
}

TEST_F (OfflineRack, MovingTheKeyboardTargetReleasesTheOldTrack)
{
    loadVoice (2, testplugins::synth());
    loadVoice (5, testplugins::synth());
    setVoiceParameter (2, "p" + std::to_string (kPan), 0.0f);
    setVoiceParameter (5, "p" + std::to_string (kPan), 1.0f);
    publish();

    master.setKeyboardTarget (2);
    keyboardNote (60);
    render(); // the collector may place the note late in the first block
    auto block = render();
    EXPECT_GT (peak (block, 0), kAudible);
    EXPECT_LT (peak (block, 1), kSilent);

    master.setKeyboardTarget (5);
    keyboardNote (64);
    block = render();
    EXPECT_LT (peak (block, 0), kSilent) << "track 2 got the panic set";
    block = render(); // the collector may place the note late in the first block
    EXPECT_LT (peak (block, 0), kSilent);
    EXPECT_GT (peak (block, 1), kAudible);

    for (const int nowhere : { 16, -1 })
    {
        SCOPED_TRACE (nowhere);
        master.raisePanic();
        render();
        master.setKeyboardTarget (nowhere);
        keyboardNote (60);
        block = render();
        EXPECT_LT (peak (block, 0), kSilent);
        EXPECT_LT (peak (block, 1), kSilent);
    }
}

TEST_F (OfflineRack, SequencerChannelsOneToSixteenPlayTracksOneToSixteen)
{
    for (int t = 0; t < 16; ++t)
        loadVoice (t, testplugins::synth());
    publish();

    for (int t = 0; t < 16; ++t)
    {
        SCOPED_TRACE (t);
        master.setMuteSoloWord (MasterProcessor::makeMuteSoloWord (0, 1u << t));
        sequencer.noteOn ((t + 1) % 16 + 1, 60); // another track's channel: not heard
        sequencer.next.addEvent (juce::MidiMessage::midiClock(), 0);
        EXPECT_LT (peak (render(), 0), kSilent);
        sequencer.noteOn (t + 1, 60);
        EXPECT_GT (peak (render(), 0), kAudible);
        master.raisePanic();
        render();
    }
}

TEST_F (OfflineRack, ALiveInputVoiceCopiesItsPairThroughItsEffects)
{
    struct Case
    {
        const char* name;
        int deviceInputs, bufferChannels, base;
        float left, right; // expected levels, input channel c carries (c + 1) / 10
    };
    const Case cases[] = {
        { "stereo pair 3/4", 4, 4, 2, 0.3f, 0.4f },
        { "one-input device feeds both sides", 1, 2, 0, 0.1f, 0.1f },
        { "odd last channel is mono", 3, 3, 2, 0.3f, 0.3f },
        { "pair beyond the inputs is silent", 3, 3, 4, 0.0f, 0.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        prepare (c.deviceInputs);
        setLiveInput (0, c.base);
        publish();

        juce::AudioBuffer<float> buffer (c.bufferChannels, kBlock);
        buffer.clear();
        for (int ch = 0; ch < c.deviceInputs; ++ch)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), (ch + 1) / 10.0f,
                                               kBlock);
        juce::MidiBuffer ignored;
        master.processBlock (buffer, ignored);

        EXPECT_FLOAT_EQ (buffer.getSample (0, kBlock - 1), c.left);
        EXPECT_FLOAT_EQ (buffer.getSample (1, kBlock - 1), c.right);
        for (int ch = 2; ch < c.bufferChannels; ++ch)
            EXPECT_EQ (peak (buffer, ch), 0.0f);
    }

    addEffect (0, testplugins::gain());
    host.setParameterValue (0, { SlotKind::Fx, 0 }, "p0", 0.25f); // half gain
    prepare (2);
    setLiveInput (0, 0);
    publish();
    juce::AudioBuffer<float> buffer (2, kBlock);
    buffer.clear();
    juce::FloatVectorOperations::fill (buffer.getWritePointer (0), 0.8f, kBlock);
    juce::FloatVectorOperations::fill (buffer.getWritePointer (1), 0.4f, kBlock);
    juce::MidiBuffer ignored;
    master.processBlock (buffer, ignored);
    EXPECT_FLOAT_EQ (buffer.getSample (0, 10), 0.4f);
    EXPECT_FLOAT_EQ (buffer.getSample (1, 10), 0.2f);
}

TEST_F (OfflineRack, ABlockLongerThanPreparedIsRenderedWhole)
{
    setLiveInput (0, 0);
    publish();
    const int longBlock = 3 * MasterProcessor::kMinPreparedSamples;
    juce::AudioBuffer<float> buffer (2, longBlock);
    for (int i = 0; i < longBlock; ++i)
    {
        buffer.setSample (0, i, (float) i / (float) longBlock);
        buffer.setSample (1, i, 0.5f);
    }
    juce::MidiBuffer ignored;
    master.processBlock (buffer, ignored);
    for (int i = 0; i < longBlock; i += 997)
    {
        EXPECT_FLOAT_EQ (buffer.getSample (0, i), (float) i / (float) longBlock);
        EXPECT_FLOAT_EQ (buffer.getSample (1, i), 0.5f);
    }
}

TEST_F (OfflineRack, AnEffectsMidiOutputNeverReachesTheNextProcessor)
{
    // The second synth sits in the chain as an effect: it sounds only if the note that the
    // MIDI-writing effect emits every block were handed on to it.
    loadVoice (0, testplugins::synth());
    addEffect (0, testplugins::midiOut());
    addEffect (0, testplugins::synth());
    publish();
    for (int i = 0; i < 3; ++i)
        EXPECT_LT (peak (render(), 0), kSilent);
}

TEST_F (OfflineRack, WithoutAGraphTheBlockIsSilentButMidiIsStillConsumed)
{
    keyboardNote (60);
    sequencer.noteOn (1, 60);
    const auto before = master.blockCount();
    EXPECT_EQ (peak (render(), 0), 0.0f);
    EXPECT_EQ (sequencer.calls, 1);
    EXPECT_EQ (master.blockCount(), before + 1);

    // The note queued while no graph was published is gone by the time one is.
    loadVoice (0, testplugins::synth());
    publish();
    master.setKeyboardTarget (0);
    EXPECT_LT (peak (render(), 0), kSilent);
}

// A dense burst from a sequencer-role device (a DAW's automation over a virtual port), stamped
// before the last block, comes in the block where the built-in sequencer lets a note go: the
// note-off still reaches the voice, and the burst follows over the next blocks. (The whole burst
// used to come into that one block, fill the track's buffer and push the note-off out of it;
// and past 2048 events JUCE's VST3 host drops the rest of a block.)
TEST_F (OfflineRack, ABurstFromASequencerDeviceLeavesRoomForTheBuiltInSequencersNoteOff)
{
    loadVoice (0, testplugins::noteQueue());
    publish();
    sequencer.noteOn (1, 60);
    render();

    const auto stamp = testplugins::nowSeconds() - 0.2;
    for (int i = 0; i < 20000; ++i)
    {
        auto message = juce::MidiMessage::controllerEvent (1, 74, i % 128);
        message.setTimeStamp (stamp);
        master.sequencerCollector().addMessageToQueue (message);
    }
    sequencer.noteOff (1, 60);
    constexpr int blocks = 20000 / quor::host::MasterProcessor::kMidiMessagesPerSource + 1;
    for (int block = 0; block < blocks; ++block)
        render();

    const auto record =
        testplugins::noteQueueRecord (*host.slotInstance (0, { SlotKind::Voice, 0 }));
    EXPECT_EQ (record.held, 0);
    EXPECT_EQ (record.noteEvents, 2);
    juce::MidiBuffer rest;
    master.sequencerCollector().removeNextBlockOfMessages (rest, kBlock);
    EXPECT_TRUE (rest.isEmpty()) << "the burst has come out whole";
}

// Note-queue plug-ins on tracks 0 to 2 hold notes as a musician and the sequencer leave them:
// track 0 twenty sequencer notes on its channel and ten keyboard notes on channel 3, track 1
// seventy sequencer notes (more than one block of a release), track 2 none.
class HeldNotes : public OfflineRack
{
protected:
    static constexpr int kTracks = 3;
    static constexpr int kAllowed = quor::host::SoundingNotes::kReleaseEventsPerBlock;

    void SetUp() override
    {
        OfflineRack::SetUp();
        for (int t = 0; t < kTracks; ++t)
            loadVoice (t, testplugins::noteQueue());
        publish();
    }

    juce::AudioPluginInstance& queue (int track)
    {
        return *host.slotInstance (track, { SlotKind::Voice, 0 });
    }

    testplugins::NoteQueueRecord record (int track)
    {
        return testplugins::noteQueueRecord (queue (track));
    }

    void holdNotes()
    {
        for (int note = 40; note < 60; ++note)
            sequencer.noteOn (1, note);
        for (int note = 60; note < 70; ++note)
            keyboardNote (note, 3);
        render();
        render(); // the collector may place the keys late in the first block
        for (const int from : { 30, 65 })
        {
            for (int note = from; note < from + 35; ++note)
                sequencer.noteOn (2, note);
            render();
        }
    }

    // Every key let go and every sequencer note-off sent, as they come after a release.
    void letGo()
    {
        for (int note = 40; note < 60; ++note)
            sequencer.noteOff (1, note);
        for (int note = 30; note < 100; note += 2) // the sequencer's share of one block
            sequencer.noteOff (2, note);
        for (int note = 60; note < 70; ++note)
            keyboardNoteOff (note, 3);
        render();
        for (int note = 31; note < 100; note += 2)
            sequencer.noteOff (2, note);
        render();
        render();
    }
};

TEST_F (HeldNotes, PanicAndKeyboardMovesReleaseEverySoundingNoteOnceWithinTheQueue)
{
    struct Expected
    {
        int noteOffs, allOffs, stillHeld;
    };
    struct Case
    {
        const char* name;
        bool panic;
        std::array<Expected, kTracks> tracks;
    };
    const Case cases[] = {
        { "panic", true, { { { 30, 16, 0 }, { 70, 16, 0 }, { 0, 16, 0 } } } },
        { "keyboard moved from track 0 to 2",
          false,
          { { { 30, 16, 0 }, { 0, 0, 70 }, { 0, 0, 0 } } } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        master.setKeyboardTarget (0);
        render();
        holdNotes();
        const std::array<int, kTracks> held{ 30, 70, 0 };
        for (int t = 0; t < kTracks; ++t)
            ASSERT_EQ (record (t).held, held[(size_t) t]);

        if (c.panic)
            master.raisePanic();
        else
            master.setKeyboardTarget (2);
        for (int block = 0; block < 4; ++block)
            render();

        for (int t = 0; t < kTracks; ++t)
        {
            SCOPED_TRACE ("track " + std::to_string (t));
            const auto r = record (t);
            const auto& expected = c.tracks[(size_t) t];
            EXPECT_EQ (r.noteEvents, expected.noteOffs);
            EXPECT_EQ (r.held, expected.stillHeld);
            EXPECT_EQ (r.unmatched, 0) << "a note got more than one note-off";
            EXPECT_EQ (r.overruns, 0);
            EXPECT_LE (r.most, kAllowed);
            EXPECT_EQ (r.soundOff, expected.allOffs);
            EXPECT_EQ (r.notesOff, expected.allOffs);
            EXPECT_EQ (r.soundOffChannels, expected.allOffs == 16 ? 0xffff : 0);
            RecordProperty (std::string (c.panic ? "panic" : "move") + "Track" +
                                std::to_string (t) + "MostEventsPerBlock",
                            r.most);
        }
        if (c.panic)
        {
            EXPECT_LT (peak (render(), 0), kSilent);
        }

        // No note-off reaches a voice that does not sound its note: not the released ones,
        // not the keys let go on the track the keyboard moved to.
        letGo();
        for (int t = 0; t < kTracks; ++t)
        {
            SCOPED_TRACE ("after letting go, track " + std::to_string (t));
            const auto r = record (t);
            EXPECT_EQ (r.unmatched, 0);
            EXPECT_EQ (r.held, 0);
        }
    }
}

TEST_F (HeldNotes, AKeyboardMoveWhileNothingSoundsSendsOnlyTheAllOffs)
{
    master.setKeyboardTarget (0);
    render();
    record (0);
    record (1);
    master.setKeyboardTarget (1);
    render();
    render();
    const auto left = record (0);
    EXPECT_EQ (left.noteEvents, 0);
    EXPECT_EQ (left.soundOff, 16);
    EXPECT_EQ (left.notesOff, 16);
    EXPECT_EQ (left.notesOffChannels, 0xffff) << "one of each on every channel it declares";
    const auto gained = record (1);
    EXPECT_EQ (gained.noteEvents, 0);
    EXPECT_EQ (gained.soundOff + gained.notesOff, 0);
}

TEST_F (HeldNotes, AReplacedVoiceIsNotSentTheNotesOfTheOneBefore)
{
    holdNotes();
    loadVoice (1, testplugins::noteQueue());
    publish();
    master.raisePanic();
    for (int block = 0; block < 3; ++block)
        render();
    const auto r = record (1);
    EXPECT_EQ (r.noteEvents, 0);
    EXPECT_EQ (r.soundOff, 16);
}

TEST (MasterProcessor, PlayHeadStartsAtZeroAndFollowsTheBlocks)
{
    MasterProcessor master;
    auto position = master.tempoPlayHead().getPosition();
    ASSERT_TRUE (position.hasValue());
    EXPECT_EQ (*position->getTimeInSamples(), 0);
    EXPECT_EQ (*position->getTimeInSeconds(), 0.0);
    EXPECT_EQ (*position->getPpqPosition(), 0.0);
    EXPECT_EQ (*position->getBpm(), 120.0);
    EXPECT_TRUE (position->getIsPlaying());

    master.prepareToPlay (48000.0, 480);
    juce::AudioBuffer<float> buffer (2, 480);
    juce::MidiBuffer midi;
    for (int i = 0; i < 100; ++i)
        master.processBlock (buffer, midi);
    position = master.tempoPlayHead().getPosition();
    EXPECT_EQ (*position->getTimeInSamples(), 48000);
    EXPECT_DOUBLE_EQ (*position->getPpqPosition(), 2.0); // one second at 120 BPM
}

TEST (MasterProcessor, AcceptsOnlyAStereoMainOutput)
{
    MasterProcessor master;
    auto layout = master.getBusesLayout();
    EXPECT_TRUE (master.checkBusesLayoutSupported (layout));
    layout.outputBuses.getReference (0) = juce::AudioChannelSet::mono();
    EXPECT_FALSE (master.checkBusesLayoutSupported (layout));
    EXPECT_EQ (master.getName(), "QuorMaster");
}

TEST_F (OfflineRack, ARestartPreparesThePublishedPluginsAtTheNewSettings)
{
    loadVoice (0, testplugins::synth());
    addEffect (0, testplugins::gain());
    publish();
    master.releaseResources();
    master.prepareToPlay (96000.0, 128);
    for (const auto& instance : graph->tracks[0].chain)
    {
        EXPECT_EQ (instance->getSampleRate(), 96000.0);
        EXPECT_EQ (instance->getBlockSize(), 128);
    }
}

TEST (MasterProcessor, KeyboardMidiQueuedBeforeAnyDeviceStartIsKept)
{
    // The collectors are reset when the processor is built, so a test note sent before a
    // device ever started is timed against now, not against the epoch (and then discarded).
    JucePluginHost host;
    quor::core::Rack rack;
    std::string name;
    std::vector<quor::core::ParameterDescriptor> descriptors;
    rack.track (0).voice = quor::core::Slot{};
    ASSERT_TRUE (
        host.loadSlotVst3 (0, { SlotKind::Voice, 0 }, testplugins::synth(), name, descriptors));
    MasterProcessor master;
    const auto graph = quor::host::buildGraph (host, rack, nullptr, {});
    master.publishGraph (graph.get());

    auto note = juce::MidiMessage::noteOn (1, 60, 1.0f);
    note.setTimeStamp (testplugins::nowSeconds());
    master.keyboardCollector().addMessageToQueue (note);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer ignored;
    master.processBlock (buffer, ignored);
    master.processBlock (buffer, ignored);
    EXPECT_GT (peak (buffer, 0), kAudible);
    master.publishGraph (nullptr);
}
