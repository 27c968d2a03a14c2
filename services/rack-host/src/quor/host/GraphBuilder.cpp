#include "quor/host/GraphBuilder.h"

#include "JucePluginHost.h"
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
    if (instance == nullptr || !fitsStereoChain (*instance, track, role))
        return nullptr;
    return instance;
}

void appendEffects (TrackRender& render, const JucePluginHost& host, const quor::core::Track& track)
{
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
    if (!track.voice.has_value())
        return render;

    if (track.voice->targetType == TargetType::AudioInput)
    {
        if (track.voice->inputChannelBase < 0)
            return render;
        render.inputChannelBase = track.voice->inputChannelBase;
        appendEffects (render, host, track);
        return render;
    }

    auto voice = usable (host, track.index, { SlotKind::Voice, 0 }, "voice");
    if (voice == nullptr)
        return render;
    render.voiceMidiChannels = declaredMidiChannels (*voice);
    render.chain.push_back (std::move (voice));
    render.voiceTakesMidi = true;
    appendEffects (render, host, track);
    return render;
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
                                            const quor::core::Rack& rack)
{
    auto graph = std::make_shared<GraphConfig>();
    for (int i = 0; i < GraphConfig::kNumTracks; ++i)
        graph->tracks[(size_t) i] = renderFor (host, rack.track (i));
    return graph;
}

void prepareNewcomers (const GraphConfig& graph, const GraphConfig* previous,
                       const GraphPreparation& preparation)
{
    const auto before = instancesOf (previous);
    for (auto* instance : instancesOf (&graph))
    {
        if (std::find (before.begin(), before.end(), instance) != before.end())
            continue;
        prepareInstance (*instance, preparation.sampleRate, preparation.blockSize);
        if (preparation.playHead != nullptr)
            instance->setPlayHead (preparation.playHead);
    }
}

GraphPtr buildGraph (const JucePluginHost& host, const quor::core::Rack& rack,
                     const GraphConfig* previous, const GraphPreparation& preparation)
{
    auto graph = assembleGraph (host, rack);
    prepareNewcomers (*graph, previous, preparation);
    return graph;
}

} // namespace quor::host
