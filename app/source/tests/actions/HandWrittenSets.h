#pragma once

// Sets written by hand for the set action tests: a set's slot objects and plug-in states as a
// set holds them (the host's container). A state the gain plug-in refuses by throwing is
// testplugins::throwingGainState.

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
