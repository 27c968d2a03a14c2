#pragma once

// Sets written by hand for the set action tests: a set's slot objects, plug-in states as a set
// holds them (the host's container), and a state the gain plug-in refuses by throwing.

#include "SetActionsFixture.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace actionstest
{
using nlohmann::json;

inline json identity (const juce::File& plugin)
{
    return { { "format", "vst3" }, { "path", plugin.getFullPathName().toStdString() } };
}

inline json gone()
{
    return { { "format", "vst3" }, { "path", "/gone/Gone.vst3" } };
}

inline json voice (const json& id, const std::string& stateRef)
{
    json slot{ { "identity", id }, { "name", "Voice" }, { "target_type", "VstInstrument" } };
    if (!stateRef.empty())
        slot["state_ref"] = stateRef;
    return slot;
}

inline json effect (const json& id, const std::string& stateRef)
{
    return { { "identity", id },
             { "kind", "Fx" },
             { "name", "Effect" },
             { "state_ref", stateRef },
             { "target_type", "VstFx" } };
}

// A plug-in's fresh state as a set holds it (the host's container), optionally at a gain.
inline std::string stateOf (const juce::File& plugin, SlotSelection slot, float p0 = -1.0f)
{
    JucePluginHost scratch;
    std::string name;
    std::vector<quor::core::ParameterDescriptor> descriptors;
    EXPECT_TRUE (scratch.loadSlotVst3 (0, slot, plugin, name, descriptors));
    if (p0 >= 0.0f)
        scratch.setParameterValue (0, slot, "p0", p0);
    juce::MemoryBlock block;
    scratch.slotInstance (0, slot)->getStateInformation (block);
    return { static_cast<const char*> (block.getData()), block.getSize() };
}

// A whole state of the gain plug-in whose own data is one the plug-in refuses by throwing from
// its state restore.
inline std::string throwingGainState()
{
    const auto fresh = stateOf (testplugins::gain(), fx (0));
    auto xml = juce::AudioProcessor::getXmlFromBinary (fresh.data(), (int) fresh.size());
    auto* component = xml != nullptr ? xml->getChildByName ("IComponent") : nullptr;
    if (component == nullptr)
    {
        ADD_FAILURE() << "the host keeps a VST3 state otherwise";
        return {};
    }
    component->deleteAllTextElements();
    component->addTextElement (juce::MemoryBlock ("throw", 5).toBase64Encoding());
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (*xml, block);
    return { static_cast<const char*> (block.getData()), block.getSize() };
}

// The track of the set's project.json with the index.
inline json trackOf (const juce::File& set, int index)
{
    const auto document = projectOf (set);
    for (const auto& element : document.at ("tracks"))
        if (element.at ("index") == index)
            return element;
    return json::object();
}

inline void writeProject (const juce::File& set, const json& tracks)
{
    const json document{ { "schema_version", 1 }, { "tracks", tracks } };
    ASSERT_TRUE (testsupport::writeRaw (set.getChildFile ("project.json"), document.dump (2)));
}

} // namespace actionstest
