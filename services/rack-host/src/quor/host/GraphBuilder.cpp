/*
 * Builds the audio thread's GraphConfig from the rack model and prepares the instances it newly
 * names. assembleGraph calls renderFor once per track. renderFor picks the voice plug-in or a
 * live-input pair, then appends the unbypassed effects, each screened through usable and
 * fitsStereoChain. prepareNewcomers then prepares only the instances that the previous graph does
 * not name, and removes each one whose plug-in throws. Every failure goes through noteLeftOut,
 * which logs it and records it when a list is given.
 */
#include "quor/host/GraphBuilder.h"

#include "JucePluginHost.h"
#include "kavra/rack/host/FailureText.h"
#include "quor/core/Rack.h"
#include "quor/host/InstanceLifetime.h"
#include "quor/host/Vst3Component.h"

#include <algorithm>

using quor::core::SlotKind;
using quor::core::TargetType;

namespace quor::host
{
namespace
{

using Instance = std::shared_ptr<juce::AudioPluginInstance>;

bool fitsStereoChain (const juce::AudioPluginInstance& instance, int track, const char* role)
{
    // Only bus 0 counts as the main input, and a plug-in with no input bus counts as 0. Total
    // inputs may reach kMaxChainChannels: a stereo main input plus 13 side-chain channels is 15
    // and passes, while 3 outputs fail.
    const auto mainInputs =
        instance.getBusCount (true) > 0 ? instance.getChannelCountOfBus (true, 0) : 0;
    if (mainInputs <= 2 && instance.getTotalNumOutputChannels() <= 2 &&
        instance.getTotalNumInputChannels() <= GraphConfig::kMaxChainChannels)
        return true;
    juce::Logger::writeToLog ("Quor Rack: track " + juce::String (track + 1) + " excluded " + role +
                              " " + instance.getName() + " from the graph " +
                              juce::String::fromUTF8 ("\xe2\x80\x94") + " needs >2 channels");
    return false;
}

Instance usable (const JucePluginHost& host, int track, quor::core::SlotSelection slot,
                 const char* role)
{
    auto instance = host.slotInstance (track, slot);
    // A slot with no instance yields null without a log line; only a too-wide instance is logged.
    if (instance == nullptr || !fitsStereoChain (*instance, track, role))
        return nullptr;
    return instance;
}

void appendEffects (TrackRender& render, const JucePluginHost& host, const quor::core::Track& track)
{
    // j is the slot index handed to the host, so skipping a bypassed slot does not shift the slots
    // after it.
    for (size_t j = 0; j < track.fx.size(); ++j)
    {
        if (track.fx[j].bypassed)
            continue;
        if (auto instance = usable (host, track.index, { SlotKind::Fx, (int) j }, "fx"))
            render.chain.push_back (std::move (instance));
    }
}

TrackRender renderFor (const JucePluginHost& host, const quor::core::Track& track)
{
    TrackRender render;
    // Without a voice the track stays empty, so its effects are not appended either.
    if (!track.voice.has_value())
        return render;

    if (track.voice->targetType == TargetType::AudioInput)
    {
        // A negative base means no input pair, and the track stays silent, effects included.
        if (track.voice->inputChannelBase < 0)
            return render;
        render.inputChannelBase = track.voice->inputChannelBase;
        appendEffects (render, host, track);
        return render;
    }

    auto voice = usable (host, track.index, { SlotKind::Voice, 0 }, "voice");
    if (voice == nullptr)
        return render;
    // The channels are read here on the message thread, so the audio thread never has to ask the
    // plug-in.
    render.voiceMidiChannels = declaredMidiChannels (*voice);
    render.chain.push_back (std::move (voice));
    // This marks chain[0] as the voice, and prepareNewcomers relies on that to silence the whole
    // track when the voice fails.
    render.voiceTakesMidi = true;
    appendEffects (render, host, track);
    return render;
}

void noteLeftOut (LeftOut left, std::vector<LeftOut>* leftOut)
{
    // The log counts tracks from 1, while LeftOut keeps them counted from 0.
    juce::Logger::writeToLog (
        "Quor Rack: track " + juce::String (left.track + 1) + " left " +
        (left.instance != nullptr ? left.instance->getName() : juce::String ("its plug-ins")) +
        " out of the graph: it threw (" + left.what + ")");
    if (leftOut != nullptr)
        leftOut->push_back (std::move (left));
}

// Sets the instance up to play; false when its plug-in threw (noted).
bool prepared (juce::AudioPluginInstance& instance, const GraphPreparation& preparation, int track,
               std::vector<LeftOut>* leftOut)
{
    try
    {
        prepareInstance (instance, preparation.sampleRate, preparation.blockSize);
    }
    catch (...)
    {
        noteLeftOut (
            { track, &instance, kavra::rack::host::exceptionText (std::current_exception()) },
            leftOut);
        return false;
    }
    // The play head is set only on an instance that prepared without throwing.
    if (preparation.playHead != nullptr)
        instance.setPlayHead (preparation.playHead);
    return true;
}

} // namespace

std::vector<juce::AudioPluginInstance*> instancesOf (const GraphConfig* graph)
{
    std::vector<juce::AudioPluginInstance*> instances;
    if (graph == nullptr)
        return instances;
    for (const auto& track : graph->tracks)
        for (const auto& instance : track.chain)
            instances.push_back (instance.get());
    return instances;
}

std::shared_ptr<GraphConfig> assembleGraph (const JucePluginHost& host,
                                            const quor::core::Rack& rack,
                                            std::vector<LeftOut>* leftOut)
{
    auto graph = std::make_shared<GraphConfig>();
    for (int i = 0; i < GraphConfig::kNumTracks; ++i)
    {
        try
        {
            graph->tracks[(size_t) i] = renderFor (host, rack.track (i));
        }
        catch (...)
        {
            // Any partial result is discarded, so this track plays silence while the remaining
            // tracks are still built.
            graph->tracks[(size_t) i] = {};
            noteLeftOut (
                { i, nullptr, kavra::rack::host::exceptionText (std::current_exception()) },
                leftOut);
        }
    }
    return graph;
}

void prepareNewcomers (GraphConfig& graph, const GraphConfig* previous,
                       const GraphPreparation& preparation, std::vector<LeftOut>* leftOut)
{
    // Membership is tested by raw pointer, so an instance carried over from previous keeps running
    // without being prepared again.
    const auto before = instancesOf (previous);
    for (int i = 0; i < GraphConfig::kNumTracks; ++i)
    {
        auto& render = graph.tracks[(size_t) i];
        // j advances only when the instance stays, because an erase moves the next instance into
        // slot j. With a chain of voice, A, B where A throws, A is erased and B is checked at
        // index 1. If the voice throws, render is reset, its chain becomes empty and the loop
        // ends.
        for (std::size_t j = 0; j < render.chain.size();)
        {
            auto* instance = render.chain[j].get();
            if (std::find (before.begin(), before.end(), instance) != before.end() ||
                prepared (*instance, preparation, i, leftOut))
                ++j;
            else if (j == 0 && render.voiceTakesMidi)
                render = {}; // the track sounds only through its voice
            else
                render.chain.erase (render.chain.begin() + (std::ptrdiff_t) j);
        }
    }
}

GraphPtr buildGraph (const JucePluginHost& host, const quor::core::Rack& rack,
                     const GraphConfig* previous, const GraphPreparation& preparation,
                     std::vector<LeftOut>* leftOut)
{
    auto graph = assembleGraph (host, rack, leftOut);
    prepareNewcomers (*graph, previous, preparation, leftOut);
    return graph;
}

} // namespace quor::host
