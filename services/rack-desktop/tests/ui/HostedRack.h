#pragma once

// A rack with real plug-ins behind it for view tests: the test instrument and effect built in
// tests/plugins, loaded by the live plug-in host into the slots of a quor::core::Rack, as the
// application loads them. Tests read the effect of knob movements on the plug-ins themselves.

#include "JucePluginHost.h"

#include "quor/core/Rack.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace hostedrack
{

using quor::core::SlotKind;
using quor::core::SlotSelection;

inline const SlotSelection kVoice{ SlotKind::Voice, 0 };
inline SlotSelection fx (int index)
{
    return { SlotKind::Fx, index };
}

inline juce::File synthFile()
{
    return juce::File (KAVRA_TEST_PLUGIN_KAVRATESTSYNTH);
}
inline juce::File gainFile()
{
    return juce::File (KAVRA_TEST_PLUGIN_KAVRATESTGAIN);
}

struct HostedRack
{
    quor::core::Rack rack;
    JucePluginHost host;

    // Loads the test instrument into the track's voice slot.
    void loadSynth (int track)
    {
        auto& slot = rack.track (track).voice.emplace();
        slot.kind = SlotKind::Voice;
        load (track, kVoice, synthFile(), slot, quor::core::TargetType::VstInstrument);
    }

    // Appends the test effect to the track's chain.
    void appendGain (int track)
    {
        auto& chain = rack.track (track).fx;
        auto& slot = chain.emplace_back();
        slot.kind = SlotKind::Fx;
        load (track, fx ((int) chain.size() - 1), gainFile(), slot, quor::core::TargetType::VstFx);
    }

    // A slot that names a plug-in this machine does not have, as a set made elsewhere holds
    // it: the slot and its values are there, the host holds no instance for it. An effect is
    // appended to the chain.
    quor::core::Slot& putMissing (int track, SlotSelection selection, const std::string& name)
    {
        auto& t = rack.track (track);
        auto& slot = selection.kind == SlotKind::Voice ? t.voice.emplace() : t.fx.emplace_back();
        slot.kind = selection.kind;
        slot.name = name;
        slot.targetType = selection.kind == SlotKind::Voice ? quor::core::TargetType::VstInstrument
                                                            : quor::core::TargetType::VstFx;
        slot.identityFormat = "vst3";
        slot.identityPath = "/nowhere/" + name + ".vst3";
        slot.stateRef = name + ".vststate";
        slot.parameters = { { "p0", 0.25f }, { "p5", 0.75f } };
        return slot;
    }

    void load (int track, SlotSelection selection, const juce::File& file, quor::core::Slot& slot,
               quor::core::TargetType type)
    {
        std::string name;
        std::vector<quor::core::ParameterDescriptor> descriptors;
        ASSERT_TRUE (host.loadSlotVst3 (track, selection, file, name, descriptors))
            << file.getFullPathName();
        slot.name = name;
        slot.targetType = type;
        slot.identityFormat = "vst3";
        slot.identityPath = file.getFullPathName().toStdString();
    }

    // The plug-in's parameter behind a row id ("p0", "p1", ...) of a slot.
    juce::AudioProcessorParameter& parameter (int track, SlotSelection slot, const std::string& id)
    {
        const auto* loaded = host.loaded (track, slot);
        EXPECT_NE (loaded, nullptr);
        return *loaded->paramsByIndexId.at (id);
    }

    float value (int track, SlotSelection slot, const std::string& id)
    {
        return parameter (track, slot, id).getValue();
    }
};

} // namespace hostedrack
