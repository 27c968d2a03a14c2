/*
 * Applies rack commands and slot edits to the rack model: std::visit sends each alternative to its
 * own apply_ or edit_ overload. Every parameter write, whether direct or from morphing, goes
 * through writeParameter_. It asks the optional sink whether the slot is played, stores the value
 * in the slot and forwards it. Edits that replace, move or remove slots also update the snapshots,
 * so that captured entries stay with the plug-in they were read from. Selecting a slot resets the
 * track's page to 0.
 */
#include "quor/core/RackController.h"

#include <algorithm>

namespace quor::core
{
namespace
{
bool isTrackIndex (int track)
{
    // A plain test that never throws, for morph entries that may name tracks the rack does not
    // have.
    return track >= 0 && track < Rack::kTrackCount;
}

bool isInChain (const Track& track, int index)
{
    return index >= 0 && static_cast<std::size_t> (index) < track.fx.size();
}

void selectSlot (Track& track, SlotSelection selection)
{
    track.selection = selection;
    track.selectedPage = 0;
}
} // namespace

RackController::RackController (Rack& r, IParameterSink* s)
    : rack (r)
    , sink (s)
{
}

void RackController::apply (const RackCommand& command)
{
    std::visit ([this] (const auto& c) { apply_ (c); }, command);
}

void RackController::apply (const SlotEdit& edit)
{
    std::visit ([this] (const auto& e) { edit_ (e); }, edit);
}

void RackController::apply_ (const SelectTrack& c)
{
    rack.setSelectedTrack (c.track);
}

void RackController::apply_ (const SelectVoiceSlot&)
{
    auto& t = rack.track (rack.selectedTrack());
    t.selection = { SlotKind::Voice, 0 };
    t.selectedPage = 0;
}

void RackController::apply_ (const CycleFxSlot&)
{
    rack.track (rack.selectedTrack()).cycleFx();
}

void RackController::apply_ (const SelectFxSlot& c)
{
    auto& t = rack.track (rack.selectedTrack());
    // An index outside the chain is ignored, and the current selection and page stay as they were.
    if (c.index < 0 || static_cast<std::size_t> (c.index) >= t.fx.size())
        return;
    t.selection = { SlotKind::Fx, c.index };
    t.selectedPage = 0;
}

void RackController::apply_ (const SelectPage& c)
{
    rack.track (rack.selectedTrack()).selectedPage = c.page;
}

void RackController::apply_ (const SetParameter& c)
{
    rack.track (c.track); // throws before anything is told when the track does not exist
    writeParameter_ (c.track, c.slot, c.paramId, c.value);
}

void RackController::apply_ (const SetBypass& c)
{
    // When slotAt gives null for a slot the track does not hold, the command does nothing.
    if (auto* slot = rack.track (c.track).slotAt (c.slot))
        slot->bypassed = c.bypassed;
}

void RackController::apply_ (const ToggleMuteTrack& c)
{
    auto& t = rack.track (c.track);
    t.muted = !t.muted;
}

void RackController::apply_ (const ToggleSoloTrack& c)
{
    auto& t = rack.track (c.track);
    t.soloed = !t.soloed;
}

void RackController::apply_ (const CaptureSnapshot& c)
{
    // A captureSource, when set, replaces reading values from the model. The new capture is merged
    // with what this snapshot side already holds before it is stored.
    auto captured = captureSource ? captureSource() : captureFromModel_();
    snapshots.capture (c.slot, mergeCapture (snapshots.side (c.slot), std::move (captured)));
}

void RackController::apply_ (const SetMorph& c)
{
    // Each write that setMorph returns goes through writeParameter_, so slots the sink does not
    // play are left untouched.
    for (const auto& w : snapshots.setMorph (c.value))
    {
        // Entries can come from a hand-edited set; a write for a track that does not exist is
        // skipped so that the others still apply.
        if (isTrackIndex (w.track))
            writeParameter_ (w.track, w.slot, w.paramId, w.value);
    }
}

void RackController::edit_ (const PutSlot& e)
{
    auto& t = rack.track (e.track);
    // Runs before the slot is overwritten, so `held` is still the old content. For a voice, `held`
    // is null when the track has no voice, and the entries are then always forgotten. An fx index
    // outside the chain forgets nothing and puts nothing.
    if (e.slot.kind == SlotKind::Voice || isInChain (t, e.slot.fxIndex))
        forgetUnlessSamePlugin_ (e.track, e.slot, t.slotAt (e.slot), e.content);

    if (e.slot.kind == SlotKind::Voice)
    {
        t.voice = e.content;
        // The kind is forced to match where the content lands, whatever the content carried.
        t.voice->kind = SlotKind::Voice;
        selectSlot (t, { SlotKind::Voice, 0 });
    }
    else if (isInChain (t, e.slot.fxIndex))
    {
        auto& slot = t.fx[static_cast<std::size_t> (e.slot.fxIndex)];
        slot = e.content;
        slot.kind = SlotKind::Fx;
    }
}

void RackController::edit_ (const AppendFxSlot& e)
{
    auto& t = rack.track (e.track);
    // A full chain ignores the append, leaving the selection unchanged.
    if (t.chainIsFull())
        return;
    t.fx.push_back (e.content);
    t.fx.back().kind = SlotKind::Fx;
    const SlotSelection appended{ SlotKind::Fx, static_cast<std::int32_t> (t.fx.size()) - 1 };
    // With no held slot, whatever the snapshots keep for the new index is always forgotten.
    forgetUnlessSamePlugin_ (e.track, appended, nullptr, e.content);
    selectSlot (t, appended);
}

void RackController::edit_ (const MoveFxSlot& e)
{
    auto& t = rack.track (e.track);
    if (!isInChain (t, e.from) || !isInChain (t, e.to) || e.from == e.to)
        return;
    t.moveFx (e.from, e.to);
    // Snapshot entries are renumbered along with the chain, so they keep pointing at the same
    // plug-in.
    snapshots.followFxMove (e.track, e.from, e.to);
    selectSlot (t, { SlotKind::Fx, e.to });
}

void RackController::edit_ (const RemoveFxSlot& e)
{
    auto& t = rack.track (e.track);
    if (!isInChain (t, e.index))
        return;
    t.fx.erase (t.fx.begin() + e.index);
    snapshots.followFxRemoval (e.track, e.index);
    const auto left = static_cast<std::int32_t> (t.fx.size());
    // With three effects, removing index 2 selects 1 and removing index 0 selects the new 0;
    // removing the only effect selects the voice.
    selectSlot (t, left == 0 ? SlotSelection{ SlotKind::Voice, 0 }
                             : SlotSelection{ SlotKind::Fx, std::min (left - 1, e.index) });
}

void RackController::edit_ (const RemoveVoice& e)
{
    auto& t = rack.track (e.track);
    if (!t.voice)
        return;
    t.voice.reset();
    snapshots.forgetSlot (e.track, { SlotKind::Voice, 0 });
    selectSlot (t, { SlotKind::Voice, 0 });
}

void RackController::edit_ (const StoreSlotValues& e)
{
    if (auto* slot = rack.track (e.track).slotAt (e.slot))
        for (const auto& [id, value] : e.values)
            slot->parameters[id] = value;
}

void RackController::edit_ (const NameSlotPreset& e)
{
    if (auto* slot = rack.track (e.track).slotAt (e.slot))
        slot->presetName = e.presetName;
}

// The entries captured from a plug-in would move another one by its parameter positions.
void RackController::forgetUnlessSamePlugin_ (int track, SlotSelection selection, const Slot* held,
                                              const Slot& put)
{
    // Without a samePlugin test, or with no held slot, the entries are always forgotten.
    if (held != nullptr && samePlugin && samePlugin (*held, put))
        return;
    snapshots.forgetSlot (track, selection);
}

void RackController::writeParameter_ (int track, const SlotSelection& slot,
                                      const std::string& paramId, float value)
{
    // A slot that nothing plays keeps the values the set holds for it, exactly as read.
    if (sink != nullptr && !sink->playsSlot (track, slot))
        return;
    // The playsSlot check comes first, so a slot that is not played is changed in neither the
    // model nor the sink. With no sink, only the model is written.
    if (auto* s = rack.track (track).slotAt (slot))
        s->parameters[paramId] = value;
    if (sink != nullptr)
        sink->setParameterValue (track, slot, paramId, value);
}

SnapshotCapture RackController::captureFromModel_() const
{
    SnapshotCapture capture;
    // Walks all sixteen tracks; on each it reads the voice first, then the effects in chain order.
    for (const auto& t : rack.tracks())
    {
        if (t.voice)
            captureSlotFromModel_ (capture, t.index, { SlotKind::Voice, 0 }, *t.voice);
        for (std::size_t j = 0; j < t.fx.size(); ++j)
            captureSlotFromModel_ (capture, t.index,
                                   { SlotKind::Fx, static_cast<std::int32_t> (j) }, t.fx[j]);
    }
    return capture;
}

// A slot the sink does not play holds the values the set was saved with, which morph writes
// never reach: they are not what the musician hears, so they are not captured.
void RackController::captureSlotFromModel_ (SnapshotCapture& capture, int track,
                                            SlotSelection selection, const Slot& slot) const
{
    if (sink != nullptr && !sink->playsSlot (track, selection))
    {
        // A slot that is not played is recorded as unread only when namesPlugin holds for it; any
        // other such slot leaves no trace in the capture.
        if (namesPlugin (slot))
            capture.unread.push_back ({ track, selection });
        return;
    }
    for (const auto& [id, value] : slot.parameters)
        capture.entries.push_back ({ track, selection, id, value, false });
}

} // namespace quor::core
