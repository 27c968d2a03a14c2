/*
 * Builds a rack of real test plug-ins offline and drives the master processor one block at a time.
 * Tests edit the rack with loadVoice, addEffect or setLiveInput, which record the slot in `rack`
 * and, for plug-ins, load it into `host`. They then call publish to build a graph from both and
 * hand it to the master, and call render to run blocks. prepare must run before publish, because
 * the graph takes the master's rate and prepared block size; SetUp prepares with two device
 * inputs.
 */
#pragma once

// A rack rendered offline through the master processor: real test plug-ins in a real host, the
// graph built as the engine builds it, blocks driven by hand instead of by a device.

#include "JucePluginHost.h"
#include "TestPlugins.h"
#include "quor/core/Rack.h"
#include "quor/host/GraphBuilder.h"
#include "quor/host/MasterProcessor.h"

// Stands in for the built-in sequencer: hands the master the messages queued for the next block.
class ScriptedSequencer final : public quor::host::InProcessSequencerSource
{
public:
    ScriptedSequencer() { next.ensureSize (8192); }

    void produceBlock (juce::MidiBuffer& midi, int numSamples, double) override
    {
        ++calls;
        // Each queued event lands in this block whatever its position: one queued at 600 in a
        // 512-sample block is moved to sample 511.
        for (const auto event : next)
            midi.addEvent (event.data, event.numBytes,
                           std::min (event.samplePosition, numSamples - 1));
        // Cleared so that each queued message plays in exactly one block.
        next.clear();
    }

    void noteOn (int channel, int note, int position = 0)
    {
        next.addEvent (juce::MidiMessage::noteOn (channel, note, 1.0f), position);
    }

    void noteOff (int channel, int note, int position = 0)
    {
        next.addEvent (juce::MidiMessage::noteOff (channel, note), position);
    }

    juce::MidiBuffer next;
    // Counts produceBlock calls, one for each block the master asked the sequencer for.
    int calls = 0;
};

class OfflineRack : public ::testing::Test
{
protected:
    static constexpr double kRate = 44100.0;
    static constexpr int kBlock = 512;

    void SetUp() override { prepare (2); }

    // The master keeps only a raw pointer, and `graph` is the last member, so it is destroyed
    // first; unpublishing here leaves the master pointing at nothing by then.
    void TearDown() override { master.publishGraph (nullptr); }

    // Prepares the master as a device starting at `newRate` and `block` would (released
    // first, as JUCE's player does on every start).
    void prepare (int deviceInputs, int block = kBlock, double newRate = kRate)
    {
        // Kept for publish and for tests that convert seconds to blocks.
        rate = newRate;
        master.releaseResources();
        master.setPlayConfigDetails (deviceInputs, 2, rate, block);
        master.prepareToPlay (rate, block);
        master.setSequencerSource (&sequencer);
    }

    void loadVoice (int track, const juce::File& file)
    {
        quor::core::Slot slot;
        slot.kind = quor::core::SlotKind::Voice;
        slot.targetType = quor::core::TargetType::VstInstrument;
        slot.identityFormat = "vst3";
        slot.identityPath = file.getFullPathName().toStdString();
        // The slot is recorded in `rack` first, since buildGraph reads the rack alongside the
        // host's loaded instances.
        rack.track (track).voice = slot;
        load (track, { quor::core::SlotKind::Voice, 0 }, file);
    }

    void addEffect (int track, const juce::File& file)
    {
        quor::core::Slot slot;
        slot.kind = quor::core::SlotKind::Fx;
        slot.targetType = quor::core::TargetType::VstFx;
        slot.identityFormat = "vst3";
        slot.identityPath = file.getFullPathName().toStdString();
        auto& chain = rack.track (track).fx;
        chain.push_back (slot);
        // The new slot's index is its place in the chain: a track's second effect loads at index
        // 1.
        load (track, { quor::core::SlotKind::Fx, (int) chain.size() - 1 }, file);
    }

    void setLiveInput (int track, int base)
    {
        quor::core::Slot slot;
        slot.kind = quor::core::SlotKind::Voice;
        slot.targetType = quor::core::TargetType::AudioInput;
        slot.inputChannelBase = base;
        // No plug-in is loaded; the slot only records the first device channel it reads.
        rack.track (track).voice = slot;
    }

    void load (int track, quor::core::SlotSelection slot, const juce::File& file)
    {
        std::string name;
        std::vector<quor::core::ParameterDescriptor> descriptors;
        // A failed ASSERT here returns only from this helper, so callers keep running after a
        // failed load.
        ASSERT_TRUE (host.loadSlotVst3 (track, slot, file, name, descriptors));
    }

    void publish()
    {
        // The current graph, the rate, the master's prepared block size and its tempo play head
        // all go to buildGraph.
        graph = quor::host::buildGraph (
            host, rack, graph.get(), { rate, master.preparedBlockSize(), &master.tempoPlayHead() });
        master.publishGraph (graph.get());
    }

    void setVoiceParameter (int track, const std::string& id, float value)
    {
        host.setParameterValue (track, { quor::core::SlotKind::Voice, 0 }, id, value);
    }

    void keyboardNote (int note, int channel = 1)
    {
        keyboardMessage (juce::MidiMessage::noteOn (channel, note, 1.0f));
    }

    void keyboardNoteOff (int note, int channel = 1)
    {
        keyboardMessage (juce::MidiMessage::noteOff (channel, note));
    }

    void keyboardMessage (juce::MidiMessage message)
    {
        // The collector places queued messages by their time stamps, so each one is stamped at the
        // moment it is sent.
        message.setTimeStamp (testplugins::nowSeconds());
        master.keyboardCollector().addMessageToQueue (message);
    }

    juce::AudioBuffer<float> render (int channels = 2, int samples = kBlock)
    {
        juce::AudioBuffer<float> buffer (channels, samples);
        // The buffer is the master's input as well as its output, so clearing it makes the device
        // inputs read silence.
        buffer.clear();
        // No MIDI comes from the device; notes reach the master only through the sequencer and the
        // keyboard collector.
        juce::MidiBuffer ignored;
        master.processBlock (buffer, ignored);
        return buffer;
    }

    double rate = kRate;
    JucePluginHost host;
    quor::core::Rack rack;
    quor::host::MasterProcessor master;
    ScriptedSequencer sequencer;
    // Owns the published graph, because the master holds only a raw pointer to it.
    quor::host::GraphPtr graph;
};
