#include "quor/host/MasterProcessor.h"

#include "quor/host/InstanceLifetime.h"

#include <algorithm>

namespace quor::host
{
namespace
{

// JUCE stores each MIDI event as a 32-bit time, a 16-bit size and the message bytes.
constexpr int kEventHeaderBytes = (int) (sizeof (juce::int32) + sizeof (juce::uint16));

// Appends one event unless that would take the buffer past its reserve, so that the audio
// thread never grows it. Returns whether the event was added.
bool appendWithinReserve (juce::MidiBuffer& dest, int reserveBytes,
                          const juce::MidiMessageMetadata& event, int position) noexcept
{
    if (dest.data.size() + kEventHeaderBytes + event.numBytes > reserveBytes)
        return false;
    dest.addEvent (event.data, event.numBytes, position);
    return true;
}

// The MIDI channel (1 to 16) of a channel-voice message, 0 for system messages. Reads the
// status byte directly: building a juce::MidiMessage could allocate for long messages.
int channelOf (const juce::MidiMessageMetadata& event) noexcept
{
    if (event.numBytes < 1)
        return 0;
    const auto status = event.data[0];
    return (status >= 0x80 && status < 0xf0) ? (status & 0x0f) + 1 : 0;
}

// A channel message for a channel beyond the ones the voice declares, moved onto them (channel c
// to 1 + (c - 1) mod declared) in `folded`; any other message as it is. A VST3 plug-in is sent
// nothing on a channel it did not declare: the sequencer's channel of track t is t + 1, and a
// keyboard may play on any channel.
const juce::uint8* foldOntoDeclaredChannels (const juce::MidiMessageMetadata& event, int declared,
                                             std::array<juce::uint8, 3>& folded) noexcept
{
    const auto channel = channelOf (event);
    if (declared <= 0 || channel <= declared || event.numBytes > (int) folded.size())
        return event.data;
    std::copy (event.data, event.data + event.numBytes, folded.begin());
    folded[0] = (juce::uint8) ((folded[0] & 0xf0) | ((channel - 1) % declared));
    return folded.data();
}

// Where an event of the track's MIDI (which only its voice reads) lies. The mda instruments of
// Steinberg's VST 3 SDK, a widely used collection, lose every note event whose sample offset is a
// non-zero multiple of 16: such a note-on never sounds, and such a note-off leaves its note held
// until the plug-in is reloaded (they take no All Notes Off either). An event there goes one sample
// earlier instead (21 µs at 48 kHz, never heard); every event of that sample moves with it, so
// their order holds.
int voicePositionOf (int samplePosition) noexcept
{
    constexpr int lostEvery = 16;
    return samplePosition > 0 && samplePosition % lostEvery == 0 ? samplePosition - 1
                                                                 : samplePosition;
}

// Clears `copy` and fills it with the events of `midi` that come before the one whose bytes
// start at `stop`.
void copyEventsBefore (const juce::MidiBuffer& midi, const juce::uint8* stop,
                       juce::MidiBuffer& copy) noexcept
{
    copy.clear();
    for (const auto event : midi)
    {
        if (event.data == stop)
            return;
        copy.addEvent (event.data, event.numBytes, event.samplePosition);
    }
}

template <typename Fn>
void forEachInstance (const GraphConfig* graph, Fn&& fn)
{
    if (graph == nullptr)
        return;
    for (const auto& track : graph->tracks)
        for (const auto& instance : track.chain)
            if (instance != nullptr)
                fn (*instance);
}

} // namespace

MasterProcessor::MasterProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::discreteChannels (32), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
{
    // Sized here as well as in prepareToPlay, so that a block can never meet an unsized buffer
    // and MIDI queued before the first device start is timed at a valid rate.
    for (auto& scratch : trackScratch)
        scratch.setSize (2, kMinPreparedSamples);
    sideChainScratch.setSize (GraphConfig::kMaxChainChannels, kMinPreparedSamples);
    inputCopy.setSize (kMaxInputChannels, kMinPreparedSamples);
    reserveMidi();
    sequencerIn.reset (sampleRate.load());
    keyboardIn.reset (sampleRate.load());
}

MasterProcessor::~MasterProcessor() = default;

void MasterProcessor::reserveMidi()
{
    for (auto& midi : trackMidi)
        midi.ensureSize ((size_t) kTrackMidiBytes);
    sequencerMidi.ensureSize ((size_t) kSequencerMidiBytes);
    keyboardMidi.ensureSize ((size_t) kMidiBytesPerSource);
    emptyMidi.ensureSize ((size_t) kMidiBytesPerSource);
    voiceMidi.ensureSize ((size_t) kTrackMidiBytes);
    // A plug-in's MIDI output lands in the buffer it was given: room for as much as any source.
    releaseMidi.ensureSize ((size_t) std::max (SoundingNotes::kReleaseBytes, kMidiBytesPerSource));
}

void MasterProcessor::prepareToPlay (double newSampleRate, int newBlockSize)
{
    sampleRate.store (newSampleRate);
    blockSize.store (newBlockSize);

    const auto samples = std::max (newBlockSize, kMinPreparedSamples);
    for (auto& scratch : trackScratch)
        scratch.setSize (2, samples, false, false, true);
    sideChainScratch.setSize (GraphConfig::kMaxChainChannels, samples, false, false, true);
    inputCopy.setSize (kMaxInputChannels, samples, false, false, true);

    reserveMidi();
    sequencerIn.reset (newSampleRate);
    keyboardIn.reset (newSampleRate);

    playHead.sampleRate.store (newSampleRate);
    playHead.samplePosition.store (0);

    // A device restart prepares the processor again; the plug-ins of the graph that is
    // already published must follow the new rate and block size before the next block, and
    // come back holding no notes.
    prepareGraphInstances (newSampleRate, newBlockSize);
    forgetSoundingNotes();
}

void MasterProcessor::forgetSoundingNotes() noexcept
{
    for (auto& notes : soundingNotes)
        notes.follow (nullptr);
}

void MasterProcessor::prepareGraphInstances (double rate, int size)
{
    forEachInstance (graph_.load(), [rate, size] (juce::AudioPluginInstance& instance)
                     { prepareInstance (instance, rate, size); });
}

void MasterProcessor::releaseResources()
{
    forEachInstance (graph_.load(),
                     [] (juce::AudioPluginInstance& instance) { instance.releaseResources(); });
}

bool MasterProcessor::isBusesLayoutSupported (const BusesLayout& layout) const
{
    return layout.getMainOutputChannelSet() == juce::AudioChannelSet::stereo();
}

//==============================================================================
void MasterProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // A device can hand over more samples than it announced (JACK changes its period without
    // telling its clients again): such a block is rendered in parts of the prepared size, so
    // that no plug-in ever meets a block longer than it was set up for.
    const auto total = buffer.getNumSamples();
    const auto part = std::max (1, blockSize.load (std::memory_order_relaxed));
    int start = 0;
    do
    {
        const auto length = std::min (part, total - start);
        renderPart (buffer, start, length);
        start += length;
    } while (start < total);
}

void MasterProcessor::renderPart (juce::AudioBuffer<float>& buffer, int start,
                                  int numSamples) noexcept
{
    const auto block = beginBlock (numSamples);

    copyInput (buffer, start, numSamples);
    buffer.clear (start, numSamples);
    gatherMidi (numSamples);

    if (block.graph == nullptr)
    {
        forgetSoundingNotes();
        return;
    }

    distributeMidi (block.target);
    for (int t = 0; t < kNumTracks; ++t)
        renderTrack (t, block.graph->tracks[(size_t) t], block, buffer, start, numSamples);
}

MasterProcessor::BlockState MasterProcessor::beginBlock (int numSamples) noexcept
{
    BlockState block;
    // The counter advances right after the graph is loaded: the engine frees a retired graph
    // only once the counter has moved two past its retirement, and relies on this order.
    block.graph = graph_.load (std::memory_order_acquire);
    blockCounter.fetch_add (1, std::memory_order_acq_rel);
    block.panic = panicFlag.exchange (false, std::memory_order_acq_rel);
    block.target = keyboardTarget.load (std::memory_order_acquire);
    block.previousTarget = previousKeyboardTarget;
    previousKeyboardTarget = block.target;
    const auto word = muteSolo.load (std::memory_order_acquire);
    block.muteMask = (std::uint32_t) (word >> 32);
    block.soloMask = (std::uint32_t) (word & 0xffffffffu);
    playHead.samplePosition.fetch_add (numSamples);
    return block;
}

int MasterProcessor::usableInputChannels (const juce::AudioBuffer<float>& buffer) const noexcept
{
    // The player hands over max(inputs, outputs) channels; only the processor's real inputs
    // carry input, the rest are output channels it has cleared.
    return std::min ({ buffer.getNumChannels(), getTotalNumInputChannels(), kMaxInputChannels });
}

void MasterProcessor::copyInput (const juce::AudioBuffer<float>& buffer, int start,
                                 int numSamples) noexcept
{
    // A part is never longer than the prepared size, so this keeps the allocated memory.
    inputCopy.setSize (kMaxInputChannels, numSamples, false, false, true);
    inputChannelsThisBlock = usableInputChannels (buffer);
    for (int c = 0; c < inputChannelsThisBlock; ++c)
        inputCopy.copyFrom (c, 0, buffer, c, start, numSamples);
}

void MasterProcessor::gatherMidi (int numSamples) noexcept
{
    emptyMidi.clear();
    sequencerMidi.clear();
    keyboardMidi.clear();
    if (numSamples <= 0)
        return;

    sequencerIn.removeNextBlockOfMessages (sequencerMidi, numSamples);
    if (auto* source = sequencerSource.load (std::memory_order_acquire))
        source->produceBlock (sequencerMidi, numSamples, sampleRate.load());
    keyboardIn.removeNextBlockOfMessages (keyboardMidi, numSamples);
}

void MasterProcessor::distributeMidi (int target) noexcept
{
    for (auto& midi : trackMidi)
        midi.clear();

    for (const auto event : sequencerMidi)
        if (const auto channel = channelOf (event); channel > 0)
            appendWithinReserve (trackMidi[(size_t) channel - 1], kTrackMidiBytes, event,
                                 voicePositionOf (event.samplePosition));

    if (target < 0 || target >= kNumTracks)
        return;
    for (const auto event : keyboardMidi)
        appendWithinReserve (trackMidi[(size_t) target], kTrackMidiBytes, event,
                             voicePositionOf (event.samplePosition));
}

void MasterProcessor::renderTrack (int t, const TrackRender& render, const BlockState& block,
                                   juce::AudioBuffer<float>& output, int start,
                                   int numSamples) noexcept
{
    const auto base = render.inputChannelBase;
    const auto takesMidi = base < 0 && render.voiceTakesMidi && !render.chain.empty();
    soundingNotes[(size_t) t].follow (takesMidi ? render.chain.front().get() : nullptr);
    if (render.chain.empty() && base < 0)
        return;

    const auto bit = 1u << t;
    const auto muted = (block.muteMask & bit) != 0;
    const auto audible = block.soloMask == 0 ? !muted : ((block.soloMask & bit) != 0 && !muted);

    auto& scratch = trackScratch[(size_t) t];
    scratch.setSize (2, numSamples, false, false, true);
    scratch.clear();

    if (base >= 0)
    {
        fillFromInput (scratch, base, numSamples);
        runChain (render, scratch, freshEmptyMidi());
    }
    else if (takesMidi)
    {
        runChain (render, scratch, voiceMidiFor (t, render, block));
    }
    else
    {
        runChain (render, scratch, freshEmptyMidi());
    }

    const auto outputs = output.getNumChannels();
    if (!audible || outputs < 1)
        return;
    output.addFrom (0, start, scratch, 0, 0, numSamples);
    if (outputs >= 2)
        output.addFrom (1, start, scratch, 1, 0, numSamples);
}

void MasterProcessor::fillFromInput (juce::AudioBuffer<float>& scratch, int base,
                                     int numSamples) noexcept
{
    const auto inputs = inputChannelsThisBlock;
    if (base + 1 < inputs)
    {
        scratch.copyFrom (0, 0, inputCopy, base, 0, numSamples);
        scratch.copyFrom (1, 0, inputCopy, base + 1, 0, numSamples);
    }
    else if (base < inputs)
    {
        scratch.copyFrom (0, 0, inputCopy, base, 0, numSamples);
        scratch.copyFrom (1, 0, inputCopy, base, 0, numSamples);
    }
}

void MasterProcessor::runChain (const TrackRender& render, juce::AudioBuffer<float>& scratch,
                                juce::MidiBuffer& firstMidi) noexcept
{
    // Every processor after the first gets an empty buffer, cleared before each call: a
    // VST3 plug-in's MIDI output lands in the buffer it was given, and must not reach the next.
    auto* midi = &firstMidi;
    for (const auto& instance : render.chain)
    {
        process (*instance, scratch, *midi);
        midi = &freshEmptyMidi();
    }
}

void MasterProcessor::process (juce::AudioPluginInstance& instance,
                               juce::AudioBuffer<float>& scratch, juce::MidiBuffer& midi) noexcept
{
    const auto width =
        std::max (instance.getTotalNumInputChannels(), instance.getTotalNumOutputChannels());
    if (width <= 2)
        instance.processBlock (scratch, midi);
    else
        processWithSideChains (instance, scratch, midi,
                               std::min (width, GraphConfig::kMaxChainChannels));
}

void MasterProcessor::processWithSideChains (juce::AudioPluginInstance& instance,
                                             juce::AudioBuffer<float>& scratch,
                                             juce::MidiBuffer& midi, int width) noexcept
{
    // The plug-in reads its side-chain inputs after the stereo pair: it runs in a buffer that
    // wide, silent after the pair, whose pair then goes back to the track. No part is longer
    // than the prepared size, so the buffer keeps its memory.
    const auto samples = scratch.getNumSamples();
    sideChainScratch.setSize (width, samples, false, false, true);
    sideChainScratch.clear();
    for (int c = 0; c < 2; ++c)
        sideChainScratch.copyFrom (c, 0, scratch, c, 0, samples);
    instance.processBlock (sideChainScratch, midi);
    for (int c = 0; c < 2; ++c)
        scratch.copyFrom (c, 0, sideChainScratch, c, 0, samples);
}

juce::MidiBuffer& MasterProcessor::freshEmptyMidi() noexcept
{
    emptyMidi.clear();
    return emptyMidi;
}

juce::MidiBuffer& MasterProcessor::voiceMidiFor (int t, const TrackRender& render,
                                                 const BlockState& block) noexcept
{
    auto& notes = soundingNotes[(size_t) t];
    const auto lostKeyboard = block.target != block.previousTarget && t == block.previousTarget;
    if (block.panic || lostKeyboard)
        notes.beginRelease (render.voiceMidiChannels);
    if (!notes.releasing())
        return passedTrackMidi (t, render.voiceMidiChannels);

    // The track's own MIDI of a release block is dropped: the release is all the voice gets,
    // so a block never carries more than one release share.
    notes.writeRelease (releaseMidi);
    return releaseMidi;
}

juce::MidiBuffer& MasterProcessor::passedTrackMidi (int t, int declaredChannels) noexcept
{
    // Most blocks pass every message as it is: the voice then gets the track's own buffer, and
    // the copy is made only from the first message that is dropped or moved to another channel.
    auto& notes = soundingNotes[(size_t) t];
    auto& midi = trackMidi[(size_t) t];
    bool copying = false;
    std::array<juce::uint8, 3> folded{};
    for (const auto event : midi)
    {
        const auto* data = foldOntoDeclaredChannels (event, declaredChannels, folded);
        const auto passes = notes.pass (data, event.numBytes);
        if (!copying && passes && data == event.data)
            continue;
        if (!copying)
        {
            copyEventsBefore (midi, event.data, voiceMidi);
            copying = true;
        }
        // What passes is a subset of the track's MIDI, the same sizes: it fits the reserve.
        if (passes)
            voiceMidi.addEvent (data, event.numBytes, event.samplePosition);
    }
    return copying ? voiceMidi : midi;
}

} // namespace quor::host
