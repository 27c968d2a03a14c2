#pragma once

#include "quor/host/GraphConfig.h"
#include "quor/host/InProcessSequencerSource.h"
#include "quor/host/MidiCollector.h"
#include "quor/host/TempoPlayHead.h"
#include "quor/host/VoiceMidi.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstdint>

namespace quor::host
{

// The one processor the audio device drives. Each block it gathers MIDI from the sequencer and
// keyboard collectors and the in-process sequencer, splits it onto the sixteen tracks, runs each
// track's chain of the published graph in a private stereo buffer, applies mute and solo and
// sums the audible tracks into the first two output channels.
//
// What always holds:
// - The message thread reaches the audio thread only through the atomic setters below and the
//   keyboard collector; a published graph is never changed, and the audio thread reads it
//   through a raw pointer (no reference counting, no frees on the audio thread).
// - No plug-in meets a block longer than the prepared block size, the size its instances were
//   set up for: a longer block from the device is rendered in parts of that size, each with
//   its own MIDI, play-head position and block count.
// - processBlock allocates nothing, takes no lock of its own and never throws in steady state:
//   every buffer is sized in the constructor and prepareToPlay (at least 4096 samples) and no
//   part is longer. Each collector hands a block at most kMidiBytesPerSource, and each voice at
//   most kMidiMessagesPerSource (the keyboard collector feeds one track; the sequencer collector
//   counts each channel, that is each track, for itself), and keeps the rest for the next
//   blocks, so the sources never outgrow a buffer's reserve nor what a VST3 voice is handed;
//   a collector with something queued locks inside, for the length of what it hands over (a
//   producer holds that lock only for a few fixed steps), and an empty one does not lock.
// - Every processor gets a buffer with every input channel it was told about: a plug-in with a
//   side-chain input runs in a wider buffer and reads silence there.
// - A voice gets its track's MIDI in the order it came, whatever the sources (VoiceMidi).
// - A panic, and the keyboard leaving a track, release what the track's voice holds and no
//   more: each track keeps a SoundingNotes table of the notes its voice was sent on and not yet
//   off and of the channels where its sustain pedal is down. A pedal-up goes out on each of
//   those channels, note-offs for those notes only, on their own channels, then All Sound Off
//   and All Notes Off on each channel the voice declares; at most
//   SoundingNotes::kReleaseEventsPerBlock events a block, the rest in the following blocks,
//   which hand the voice the release in place of the track's own MIDI. A note-off for a note
//   the voice does not sound never reaches it, and no message reaches it on a channel it does
//   not declare: those are folded onto the channels it has. A block without a graph forgets what
//   sounds (the engine publishes none while it replaces every plug-in), and so does a device
//   restart (the plug-ins are prepared again and hold no notes).
class MasterProcessor final : public juce::AudioProcessor
{
public:
    static constexpr int kNumTracks = GraphConfig::kNumTracks;
    static constexpr int kMaxInputChannels = 32;
    static constexpr int kMinPreparedSamples = 4096;
    // The most MIDI one source (sequencer side, keyboard side, a plug-in's output) may carry
    // into one block: about 3600 three-byte messages, far beyond what MIDI hardware delivers.
    static constexpr int kMidiBytesPerSource = 32768;
    // The sequencer side also carries the most the in-process sequencer adds to one block (each
    // message a 32-bit time, a 16-bit size and three bytes), so that source never meets a full
    // buffer however busy the devices are.
    static constexpr int kSequencerMidiBytes =
        kMidiBytesPerSource + InProcessSequencerSource::kMaxMessagesPerBlock * (4 + 2 + 3);
    // A track's MIDI holds both sides.
    static constexpr int kTrackMidiBytes = kSequencerMidiBytes + kMidiBytesPerSource;
    // JUCE 7.0.5's VST3 host hands a plug-in at most 2048 events a block, the most Steinberg's
    // host checker allows, and silently drops the rest, note-offs among them. The two
    // collectors share what the in-process sequencer leaves of that, so no voice meets more:
    // each hands a voice at most this many messages a block.
    static constexpr int kVst3EventsPerBlock = 2048;
    static constexpr int kMidiMessagesPerSource =
        (kVst3EventsPerBlock - InProcessSequencerSource::kMaxMessagesPerBlock) / 2;

    MasterProcessor();
    ~MasterProcessor() override;

    // --- Message thread: each is one atomic store the next block picks up.
    void publishGraph (const GraphConfig* graph) noexcept { graph_.store (graph); }
    void setKeyboardTarget (int track) noexcept { keyboardTarget.store (track); }
    void setMuteSoloWord (std::uint64_t word) noexcept { muteSolo.store (word); }
    void raisePanic() noexcept { panicFlag.store (true); }
    void setSequencerSource (InProcessSequencerSource* source) noexcept
    {
        sequencerSource.store (source);
    }

    // --- Any thread.
    const GraphConfig* publishedGraph() const noexcept { return graph_.load(); }
    std::uint64_t blockCount() const noexcept { return blockCounter.load(); }
    int keyboardTargetTrack() const noexcept { return keyboardTarget.load(); }
    std::uint64_t muteSoloWord() const noexcept { return muteSolo.load(); }
    double preparedSampleRate() const noexcept { return sampleRate.load(); }
    int preparedBlockSize() const noexcept { return blockSize.load(); }
    TempoPlayHead& tempoPlayHead() noexcept { return playHead; }

    // MIDI devices attach these as their input callbacks (sequencer role, keyboard role).
    MidiCollector& sequencerCollector() noexcept { return sequencerIn; }
    MidiCollector& keyboardCollector() noexcept { return keyboardIn; }

    // Word layout of setMuteSoloWord: bit 32 + t mutes track t, bit t solos it.
    static std::uint64_t makeMuteSoloWord (std::uint32_t muteMask, std::uint32_t soloMask) noexcept
    {
        return ((std::uint64_t) muteMask << 32) | soloMask;
    }

    // --- juce::AudioProcessor. prepareToPlay and releaseResources run while no block runs;
    // prepareToPlay sets up every instance of the published graph for the new settings.
    const juce::String getName() const override { return "QuorMaster"; }
    void prepareToPlay (double sampleRate, int blockSize) override;
    void releaseResources() override;
    bool isBusesLayoutSupported (const BusesLayout& layout) const override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using AudioProcessor::processBlock;

    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

private:
    struct BlockState
    {
        const GraphConfig* graph = nullptr;
        bool panic = false;
        int target = 0;
        int previousTarget = 0;
        std::uint32_t muteMask = 0;
        std::uint32_t soloMask = 0;
    };

    void renderPart (juce::AudioBuffer<float>& buffer, int start, int numSamples) noexcept;
    BlockState beginBlock (int numSamples) noexcept;
    void copyInput (const juce::AudioBuffer<float>& buffer, int start, int numSamples) noexcept;
    void gatherMidi (int numSamples) noexcept;
    void renderTrack (int track, const TrackRender& render, const BlockState& block,
                      juce::AudioBuffer<float>& output, int start, int numSamples) noexcept;
    void fillFromInput (juce::AudioBuffer<float>& scratch, int base, int numSamples) noexcept;
    void runChain (const TrackRender& render, juce::AudioBuffer<float>& scratch,
                   juce::MidiBuffer& firstMidi) noexcept;
    void processWithSideChains (juce::AudioPluginInstance& instance,
                                juce::AudioBuffer<float>& scratch, juce::MidiBuffer& midi,
                                int width) noexcept;
    juce::MidiBuffer& freshEmptyMidi() noexcept;
    int usableInputChannels (const juce::AudioBuffer<float>& buffer) const noexcept;
    void prepareGraphInstances (double rate, int size);
    void reserveMidi();

    std::atomic<const GraphConfig*> graph_{ nullptr };
    std::atomic<std::uint64_t> blockCounter{ 0 };
    std::atomic<int> keyboardTarget{ 0 };
    std::atomic<std::uint64_t> muteSolo{ 0 };
    std::atomic<bool> panicFlag{ false };
    std::atomic<double> sampleRate{ 44100.0 };
    std::atomic<int> blockSize{ 512 };

    std::array<juce::AudioBuffer<float>, kNumTracks> trackScratch;
    juce::AudioBuffer<float> sideChainScratch; // for a plug-in with side-chain inputs
    juce::AudioBuffer<float> inputCopy;
    int inputChannelsThisBlock = 0;
    int previousKeyboardTarget = 0;

    juce::MidiBuffer emptyMidi;
    VoiceMidi voiceMidi;

    MidiCollector sequencerIn{ kMidiBytesPerSource, kMidiMessagesPerSource,
                               MidiCollector::ShareBy::channel };
    MidiCollector keyboardIn{ kMidiBytesPerSource, kMidiMessagesPerSource };
    std::atomic<InProcessSequencerSource*> sequencerSource{ nullptr };
    juce::MidiBuffer sequencerMidi;
    juce::MidiBuffer keyboardMidi;

    TempoPlayHead playHead;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MasterProcessor)
};

} // namespace quor::host
