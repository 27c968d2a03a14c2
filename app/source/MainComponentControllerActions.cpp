// The hardware controllers' actions: the factory profiles' pads, buttons, encoders and faders,
// copied out of the routers' rings and handed to the message thread. Each one selects, steps,
// toggles or moves one macro control of the voice or effect row; a macro move goes through the
// rack controller with relative decoding or soft takeover, so a parameter never jumps.
//
// Every index an action carries is tested before the rack is touched, and nothing here may
// throw: the call arrives from a posted message with nobody to catch it.

#include "MainComponent.h"

namespace
{
using quor::core::SlotKind;
using quor::core::SlotSelection;

namespace act = quor::controller::action_type;
constexpr int kVoiceMacro = act::kVoiceMacro;

// Casting to unsigned turns any negative index into a very large value, so this one comparison
// rejects both -1 and indices at or past kTrackCount.
bool isTrackIndex (int i)
{
    return static_cast<unsigned> (i) < static_cast<unsigned> (quor::core::Rack::kTrackCount);
}
} // namespace

// A voice-macro action addresses the voice slot, and only if the track has a voice. Any other type
// addresses the effect row: the selected effect when an effect is selected, otherwise the first
// effect in the chain. nullopt means there is nothing to move.
std::optional<quor::core::SlotSelection>
    MainComponent::macroSlotFor (const quor::core::Track& track, int actionType)
{
    if (actionType == kVoiceMacro)
    {
        if (!track.voice)
            return std::nullopt;
        return SlotSelection{ SlotKind::Voice, 0 };
    }
    if (track.selection.kind == SlotKind::Fx)
    {
        if (track.selection.fxIndex < 0)
            return std::nullopt;
        return SlotSelection{ SlotKind::Fx, track.selection.fxIndex };
    }
    if (track.fx.empty())
        return std::nullopt;
    return SlotSelection{ SlotKind::Fx, 0 };
}

// Slots form a ring with the voice, if any, at position 0 and effects after it. With a voice and
// two effects (m = 3) and effect 1 selected, c = 2. Forward gives 0, so toVoice is set and -1 is
// returned. Backward from the voice gives (0 + 2) % 3 = 2, which returns effect 1.
int MainComponent::stepSlot (const quor::core::Track& track, bool forward, bool& toVoice)
{
    const int v = track.voice ? 1 : 0;
    const int m = v + static_cast<int> (track.fx.size());
    toVoice = false;
    // With fewer than two slots there is nothing to step to, and callers ignore -1 when toVoice is
    // false.
    if (m < 2)
        return -1;
    const int c = track.selection.kind == SlotKind::Fx ? track.selection.fxIndex + v : 0;
    const int o = forward ? (c + 1) % m : (c + m - 1) % m;
    // A damaged selection (an effect index past the chain) still lands inside the ring.
    const int position = ((o % m) + m) % m;
    toVoice = v == 1 && position == 0;
    return position - v;
}

void MainComponent::handleControllerAction (const quor::app::ControllerRouter::Action& action)
{
    try
    {
        controllerAction_ (action);
    }
    catch (const std::exception& e)
    {
        juce::Logger::writeToLog ("Quor Rack: controller action failed: " +
                                  juce::String (e.what()));
    }
    catch (...)
    {
        juce::Logger::writeToLog ("Quor Rack: controller action failed");
    }
}

void MainComponent::controllerAction_ (const quor::app::ControllerRouter::Action& action)
{
    auto& rack = model.project.project.rack;
    // This is read once, before the switch; mute, solo and track stepping all work from this
    // value.
    const int s = rack.selectedTrack();
    switch (action.actionType)
    {
        case act::kSelectTrack:
            if (isTrackIndex (action.target))
                emit (quor::core::SelectTrack{ action.target });
            return;
        case act::kPreviousTrack:
        case act::kNextTrack:
        {
            // The result is clamped, so "previous" on track 0 yields 0 again, equals s, and emits
            // nothing.
            const int n = juce::jlimit (0, quor::core::Rack::kTrackCount - 1,
                                        s + (action.actionType == act::kNextTrack ? 1 : -1));
            if (n != s)
                emit (quor::core::SelectTrack{ n });
            return;
        }
        case act::kPreviousSlot:
        case act::kNextSlot:
            stepSlotAction_ (action.actionType == act::kNextSlot);
            return;
        case act::kRailEntry:
            railEntryAction_ (action.target);
            return;
        case act::kToggleMute:
            emit (quor::core::ToggleMuteTrack{ s });
            return;
        case act::kToggleSolo:
            emit (quor::core::ToggleSoloTrack{ s });
            return;
        case act::kToggleMidiLock:
            doToggleMidiLock();
            return;
        case act::kPanic:
            doPanic();
            return;
        // Unlisted action types go to macroMove_, where any type other than kVoiceMacro is taken
        // as an effect-row move.
        default:
            macroMove_ (action);
            return;
    }
}

void MainComponent::stepSlotAction_ (bool forward)
{
    const auto& track = selectedTrack_();
    bool toVoice = false;
    const int fxIndex = stepSlot (track, forward, toVoice);
    if (toVoice)
        emit (quor::core::SelectVoiceSlot{});
    else if (fxIndex >= 0)
        emit (quor::core::SelectFxSlot{ fxIndex });
}

void MainComponent::railEntryAction_ (int target)
{
    if (rail == nullptr)
        return;
    // target counts only the non-bottom entries, so target 2 is the third top entry. A target past
    // them matches nothing and does nothing.
    int position = 0;
    for (const auto& entry : rail->entries())
    {
        if (entry.bottom)
            continue;
        if (position++ == target)
        {
            const auto id = entry.id; // activating may replace the rail's panels
            activateRailEntry (id);
            return;
        }
    }
}

void MainComponent::macroMove_ (const quor::app::ControllerRouter::Action& action)
{
    auto& rack = model.project.project.rack;
    // A MIDI-locked track takes precedence over the selected one, so the controller keeps driving
    // it after the selection changes.
    const int l = model.midiLockTrack >= 0 ? model.midiLockTrack : rack.selectedTrack();
    if (!isTrackIndex (l))
        return;
    auto& track = rack.track (l);
    const auto slot = macroSlotFor (track, action.actionType);
    if (!slot)
        return;

    const auto row = knobRow_ (l, *slot);
    // target is a column in the slot's knob row; a column the row does not have is ignored.
    if (action.target < 0 || action.target >= static_cast<int> (row.size()))
        return;
    const auto& d = row[static_cast<size_t> (action.target)];

    // A parameter the slot has not stored yet starts from its descriptor's default.
    float current = d.defaultValue;
    if (const auto* s = track.slotAt (*slot))
        if (const auto found = s->parameters.find (d.id); found != s->parameters.end())
            current = found->second;

    float next = 0.0f;
    if (action.valueMode != 0)
    {
        const auto delta = quor::controller::decodeRelative (
            static_cast<quor::controller::ValueMode> (action.valueMode), action.value);
        if (delta == 0)
            return;
        next = juce::jlimit (0.0f, 1.0f, current + static_cast<float> (delta) / 127.0f);
    }
    else
    {
        // Absolute controls keep a takeover state for each device and binding pair. An empty
        // result from applyTakeover means the knob has not caught up with the current value yet,
        // so nothing is set.
        auto& state = takeover[{ action.deviceIndex, action.bindingIndex }];
        const auto value = quor::controller::applyTakeover (
            state, quor::controller::ParameterTargetIdentity{ l, *slot, d.id }, action.value,
            current);
        if (!value)
            return;
        next = *value;
    }
    // The new value goes through the rack controller first; only then are the row's morphed values
    // pushed.
    model.controller.apply (quor::core::SetParameter{ l, *slot, d.id, next });
    pushMorphedRowValues();
}
