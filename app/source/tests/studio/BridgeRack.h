#pragma once

// The sequencer bridge playing a real rack offline: the master processor with the test
// instrument on all sixteen tracks, blocks driven by hand instead of by a device. Each voice can
// sit behind a forwarder (to record the MIDI it is given, or to mark plug-in time).

#include "ForwardingInstance.h"
#include "TestPlugins.h"
#include "quor/host/MasterProcessor.h"
#include "studio/SeqToRackSource.h"

#include <functional>
#include <memory>
#include <vector>

namespace bridgetest
{

using ForwardingInstance = hosttest::ForwardingInstance;

// One note message as a track's voice received it.
struct Received
{
    int track = 0;
    std::uint64_t sample = 0; // block index x block size + offset
    int channel = 0;
    bool on = false;
    int note = 0;
    int velocity = 0;

    bool operator== (const Received&) const = default;
};

inline std::ostream& operator<< (std::ostream& os, const Received& r)
{
    return os << "{track " << r.track << " sample " << r.sample << " ch " << r.channel
              << (r.on ? " on " : " off ") << r.note << " vel " << r.velocity << "}";
}

// Records the note messages a voice is given (message thread test code, not real-time).
class RecordingInstance final : public ForwardingInstance
{
public:
    RecordingInstance (std::shared_ptr<juce::AudioPluginInstance> i, int trackIndex,
                       std::vector<Received>& sink, const std::uint64_t& blockStart)
        : ForwardingInstance (std::move (i))
        , track (trackIndex)
        , received (sink)
        , start (blockStart)
    {
    }

    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override
    {
        for (const auto event : midi)
        {
            const auto m = event.getMessage();
            if (m.isNoteOnOrOff())
                received.push_back ({ track, start + (std::uint64_t) event.samplePosition,
                                      m.getChannel(), m.isNoteOn(), m.getNoteNumber(),
                                      m.isNoteOn() ? (int) m.getVelocity() : 0 });
        }
        ForwardingInstance::processBlock (buffer, midi);
    }

private:
    int track;
    std::vector<Received>& received;
    const std::uint64_t& start;
};

using Wrap = std::function<std::shared_ptr<juce::AudioPluginInstance> (
    int track, std::shared_ptr<juce::AudioPluginInstance>)>;

class BridgeRack
{
public:
    static constexpr double kRate = 48000.0;
    static constexpr int kTracks = quor::host::MasterProcessor::kNumTracks;

    // Loads the test instrument on every track, each behind wrap when one is given, and attaches
    // a fresh bridge. With attachBridge false the rack plays without a sequencer.
    explicit BridgeRack (int blockSize, const Wrap& wrap = {}, bool attachBridge = true)
        : block (blockSize)
        , bridge (std::make_unique<kavra::studio::SeqToRackSource>())
    {
        master.setPlayConfigDetails (0, 2, kRate, block);
        master.prepareToPlay (kRate, block);
        for (int t = 0; t < kTracks; ++t)
        {
            auto instance = testplugins::load (testplugins::synth(), kRate, block);
            auto& track = graph.tracks[(std::size_t) t];
            track.chain.push_back (wrap ? wrap (t, instance) : instance);
            track.voiceTakesMidi = true;
        }
        master.publishGraph (&graph);
        if (attachBridge)
            master.setSequencerSource (bridge.get());
        buffer.setSize (2, block);
    }

    ~BridgeRack()
    {
        master.setSequencerSource (nullptr);
        master.publishGraph (nullptr);
    }

    // Records what every track's voice receives into `received`.
    static std::unique_ptr<BridgeRack> recording (int blockSize, std::vector<Received>& received,
                                                  std::uint64_t& blockStart)
    {
        return std::make_unique<BridgeRack> (
            blockSize,
            [&received, &blockStart] (int t, std::shared_ptr<juce::AudioPluginInstance> i) {
                return std::make_shared<RecordingInstance> (std::move (i), t, received, blockStart);
            });
    }

    void renderBlock()
    {
        buffer.clear();
        master.processBlock (buffer, ignored);
    }

    // Posts what turns a step on: select the track, toggle the step on its live page.
    void turnStepOn (int track, int step)
    {
        bridge->post ({ quor::event::Button, track, 0.0f });
        bridge->post ({ quor::event::ToggleStep, step, 0.0f });
    }

    int block;
    quor::host::MasterProcessor master;
    quor::host::GraphConfig graph;
    std::unique_ptr<kavra::studio::SeqToRackSource> bridge;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer ignored;
};

} // namespace bridgetest
