#include "quor/core/RackController.h"

namespace quor::core
{
namespace
{
bool isTrackIndex (int track)
{
    return track >= 0 && track < Rack::kTrackCount;
}

void appendSlotEntries (std::vector<SnapshotEntry>& entries, int track, const SlotSelection& slot,
                        const Slot& s)
{
    for (const auto& [id, value] : s.parameters)
        entries.push_back ({ track, slot, id, value, false });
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
    snapshots.capture (c.slot, captureSource ? captureSource() : captureFromModel_());
}

void RackController::apply_ (const SetMorph& c)
{
    for (const auto& w : snapshots.setMorph (c.value))
    {
        // Entries can come from a hand-edited set; a write for a track that does not exist is
        // skipped so that the others still apply.
        if (isTrackIndex (w.track))
            writeParameter_ (w.track, w.slot, w.paramId, w.value);
    }
}

void RackController::writeParameter_ (int track, const SlotSelection& slot,
                                      const std::string& paramId, float value)
{
    if (auto* s = rack.track (track).slotAt (slot))
        s->parameters[paramId] = value;
    if (sink != nullptr)
        sink->setParameterValue (track, slot, paramId, value);
}

std::vector<SnapshotEntry> RackController::captureFromModel_() const
{
    std::vector<SnapshotEntry> entries;
    for (const auto& t : rack.tracks())
    {
        if (t.voice)
            appendSlotEntries (entries, t.index, { SlotKind::Voice, 0 }, *t.voice);
        for (std::size_t j = 0; j < t.fx.size(); ++j)
            appendSlotEntries (entries, t.index, { SlotKind::Fx, static_cast<std::int32_t> (j) },
                               t.fx[j]);
    }
    return entries;
}

} // namespace quor::core
