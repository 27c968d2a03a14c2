/*
 * Table-driven checks of three rules the perform page relies on. The first picks which effect
 * index the FX knob row shows for a track's selection. The second decides whether a track's voice
 * is a plug-in instrument that takes the keyboard. The third picks the note that replaces the
 * knobs of a slot no plug-in plays. Each test builds minimal Track or Slot values with the helpers
 * below and runs every case under a SCOPED_TRACE, so a failure names its case.
 */
#include "ui/PerformRules.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

namespace
{
using quor::core::SlotKind;
using quor::core::TargetType;

// Builds a default slot that differs only in its target type, so each case isolates the type.
quor::core::Slot slotOf (TargetType type)
{
    quor::core::Slot slot;
    slot.targetType = type;
    return slot;
}

// Builds a track with the given number of identical VstFx effect slots and the given selection,
// leaving the voice unset; callers pass zero or more effects.
quor::core::Track trackWith (int effects, quor::core::SlotSelection selection)
{
    quor::core::Track track;
    track.fx.assign ((size_t) effects, slotOf (TargetType::VstFx));
    track.selection = selection;
    return track;
}
} // namespace

TEST (PerformRules, TheEffectRowFollowsTheSelectionElseTheFirstEffect)
{
    struct Case
    {
        const char* name;
        int effects;
        quor::core::SlotSelection selection;
        int row;
    };
    // With the voice selected, the row is effect 0 if the chain has any effect, else -1, whatever
    // fxIndex holds. With an effect selected, the index passes through unless it is negative. For
    // example, {Fx, 5} on a two-effect chain gives 5, and {Fx, 0} on an empty chain gives 0.
    const Case cases[] = {
        { "no chain, voice selected", 0, { SlotKind::Voice, 0 }, -1 },
        { "chain, voice selected", 2, { SlotKind::Voice, 0 }, 0 },
        { "voice selected, stale fx index", 2, { SlotKind::Voice, 1 }, 0 },
        { "first effect selected", 2, { SlotKind::Fx, 0 }, 0 },
        { "second effect selected", 2, { SlotKind::Fx, 1 }, 1 },
        // A set from an older or damaged file may hold any index: a negative one shows no row,
        // one past the chain is passed on and the host finds no row for it.
        { "index -1", 2, { SlotKind::Fx, -1 }, -1 },
        { "index -2", 2, { SlotKind::Fx, -2 }, -1 },
        { "lowest index", 2, { SlotKind::Fx, INT32_MIN }, -1 },
        { "index past the chain", 2, { SlotKind::Fx, 5 }, 5 },
        { "effect selected, empty chain", 0, { SlotKind::Fx, 0 }, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Every case goes through trackWith, so only the effect count and the selection vary
        // between rows.
        EXPECT_EQ (quor::ui::effectRowIndex (trackWith (c.effects, c.selection)), c.row);
    }
}

TEST (PerformRules, OnlyAPluginInstrumentVoiceTakesTheKeyboard)
{
    struct Case
    {
        std::optional<TargetType> voice;
        bool instrument;
    };
    // Only VstInstrument and AuInstrument count as an instrument voice; an absent voice and every
    // other listed target type give false.
    const Case cases[] = {
        { std::nullopt, false },
        { TargetType::VstInstrument, true },
        { TargetType::AuInstrument, true },
        { TargetType::Empty, false },
        { TargetType::Dummy, false },
        { TargetType::VstFx, false },
        { TargetType::AuFx, false },
        { TargetType::ExternalMidi, false },
        { TargetType::AudioInput, false },
        { TargetType::InternalMirror, false },
        { TargetType::SceneLane, false },
    };
    for (const auto& c : cases)
    {
        // Labels the trace with the type's text form, or with "no voice" for the unset case.
        SCOPED_TRACE (c.voice ? quor::core::targetTypeToText (*c.voice) : "no voice");
        quor::core::Track track;
        // Leaving voice unset exercises the no-voice branch of hasInstrumentVoice.
        if (c.voice)
            track.voice = slotOf (*c.voice);
        EXPECT_EQ (quor::ui::hasInstrumentVoice (track), c.instrument);
    }
}

// What stands in for the knobs of a slot no plug-in plays names the slot's plug-in as not
// found only when the slot names one.
TEST (PerformRules, TheNoteInPlaceOfKnobsSaysWhyThereAreNone)
{
    // A VstFx slot with a name and a plug-in path, standing for a slot whose plug-in was not
    // found.
    const auto named = []
    {
        auto slot = slotOf (TargetType::VstFx);
        slot.name = "Echo";
        slot.identityPath = "/nowhere/Echo.vst3";
        return slot;
    }();
    // The same slot with its name cleared, to show the not-found note drops the name prefix.
    auto unnamed = named;
    unnamed.name.clear();
    const auto dash = juce::String::fromUTF8 (" \xe2\x80\x94 ");
    // The tail shared by both not-found notes.
    const auto kept = dash + "the slot keeps its sound until you load a plug-in into it";
    struct Case
    {
        const char* name;
        std::optional<quor::core::Slot> slot;
        juce::String note;
    };
    // Covers a null slot, an Empty target, a live input, and a plug-in slot with and without a
    // name.
    const Case cases[] = {
        { "no slot", std::nullopt, "Nothing in this slot" + dash + "load a plug-in into it" },
        { "names no plug-in", slotOf (TargetType::Empty),
          "No plug-in in this slot" + dash + "load one to get its knobs" },
        { "live input", slotOf (TargetType::AudioInput), "Live input" + dash + "no knobs to turn" },
        { "plug-in not found", named, "Echo: plug-in not found" + kept },
        { "unnamed, not found", unnamed, "Plug-in not found" + kept },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Passes a pointer to the slot, or nullptr for the no-slot case, since noKnobsNote takes a
        // pointer.
        EXPECT_EQ (quor::ui::noKnobsNote (c.slot ? &*c.slot : nullptr), c.note);
    }
}
