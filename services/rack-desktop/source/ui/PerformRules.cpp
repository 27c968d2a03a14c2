/*
 * Pure helpers over a track and its slots, shared by the perform page and its owner: which effect
 * row to show, whether the voice is an instrument, and the note shown in place of knobs.
 */
#include "ui/PerformRules.h"

#include "kavra/rack/host/LogSafe.h"

namespace quor::ui
{

int effectRowIndex (const core::Track& track)
{
    if (track.selection.kind == core::SlotKind::Fx)
        return track.selection.fxIndex >= 0 ? track.selection.fxIndex : -1;
    return track.fx.empty() ? -1 : 0;
}

bool hasInstrumentVoice (const core::Track& track)
{
    using core::TargetType;
    return track.voice.has_value() && (track.voice->targetType == TargetType::VstInstrument ||
                                       track.voice->targetType == TargetType::AuInstrument);
}

bool pluginNotFound (const core::Slot& slot, bool loaded)
{
    return !loaded && !slot.identityPath.empty();
}

juce::String noKnobsNote (const core::Slot* slot)
{
    // The separator is built with fromUTF8 because the literal holds multi-byte UTF-8.
    const auto dash = juce::String::fromUTF8 (" \xe2\x80\x94 ");
    if (slot == nullptr)
        return "Nothing in this slot" + dash + "load a plug-in into it";
    if (slot->targetType == core::TargetType::AudioInput)
        return "Live input" + dash + "no knobs to turn";
    // With loaded set to false, the test only asks whether the slot has an identity path; a slot
    // without one is treated as empty.
    if (!pluginNotFound (*slot, false))
        return "No plug-in in this slot" + dash + "load one to get its knobs";
    const auto cause = slot->unloadedCause.empty()
                           ? juce::String ("plug-in not found")
                           : juce::String::fromUTF8 (slot->unloadedCause.c_str());
    // Without a name, the cause is shown with its first letter capitalised. With a name, the name
    // passes through logSafe and the cause follows it.
    const auto missing = slot->name.empty()
                             ? cause.substring (0, 1).toUpperCase() + cause.substring (1)
                             : kavra::rack::host::logSafe (slot->name) + ": " + cause;
    return missing + dash + "the slot keeps its sound until you load a plug-in into it";
}

} // namespace quor::ui
