#include "quor/host/MasterProcessor.h"

#include "kavra/rack/host/HeldSound.h"
#include "quor/host/InstanceLifetime.h"

#include <algorithm>

namespace quor::host
{
namespace
{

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
    // A plug-in's MIDI output lands in the buffer it was given: the voice's holds as much as all
    // sources together, the others' as much as any one.
    voiceMidi.reserve (kTrackMidiBytes);
    sequencerMidi.ensureSize ((size_t) kSequencerMidiBytes);
    keyboardMidi.ensureSize ((size_t) kMidiBytesPerSource);
    emptyMidi.ensureSize ((size_t) kMidiBytesPerSource);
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
    voiceMidi.forget();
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
        voiceMidi.forget();
        return;
    }

    const auto lostKeyboard = block.target != block.previousTarget ? block.previousTarget : -1;
    voiceMidi.beginBlock (*block.graph, block.panic, lostKeyboard);
    voiceMidi.route (sequencerMidi, keyboardMidi, block.target);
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

    // One reading of the clock places both collectors' messages.
    const auto nowMs = juce::Time::getMillisecondCounterHiRes();
    sequencerIn.removeNextBlockOfMessages (sequencerMidi, numSamples, nowMs);
    if (auto* source = sequencerSource.load (std::memory_order_acquire))
        source->produceBlock (sequencerMidi, numSamples, sampleRate.load());
    keyboardIn.removeNextBlockOfMessages (keyboardMidi, numSamples, nowMs);
}

void MasterProcessor::renderTrack (int t, const TrackRender& render, const BlockState& block,
                                   juce::AudioBuffer<float>& output, int start,
                                   int numSamples) noexcept
{
    const auto base = render.inputChannelBase;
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
    else
    {
        runChain (render, scratch,
                  render.voiceTakesMidi ? voiceMidi.forVoice (t) : freshEmptyMidi());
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
        const auto width =
            std::max (instance->getTotalNumInputChannels(), instance->getTotalNumOutputChannels());
        // What the plug-in reports inside its block is how it was played, never an edit.
        const kavra::rack::host::BlockInProgress block (*instance);
        if (width <= 2)
            instance->processBlock (scratch, *midi);
        else
            processWithSideChains (*instance, scratch, *midi,
                                   std::min (width, GraphConfig::kMaxChainChannels));
        midi = &freshEmptyMidi();
    }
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

} // namespace quor::host
