#include "MacroRows.h"

#include "JucePluginHost.h"
#include "quor/core/Rack.h"
#include "quor/library/BrowseIndex.h"

using quor::core::SlotKind;
using quor::core::SlotSelection;
using quor::core::SnapshotEntry;

namespace quor::hosting
{

MacroPage macroPageFromCard (const quor::library::BrowserCard& card)
{
    MacroPage page;
    page.reserve (card.macros.size());
    for (const auto& macro : card.macros)
        page.push_back ({ macro.paramIndex, macro.label });
    return page;
}

namespace
{

void captureSlot (JucePluginHost& host, quor::core::Track& track, int t, SlotSelection slot,
                  std::vector<SnapshotEntry>& entries)
{
    if (!host.hasPlugin (t, slot))
        return;
    auto* rackSlot = track.slotAt (slot);
    for (const auto& d : host.macroRow (t, slot))
    {
        if (rackSlot != nullptr)
            rackSlot->parameters[d.id] = d.defaultValue;
        entries.push_back (
            { t, slot, d.id, d.defaultValue, host.isDiscreteParameter (t, slot, d.id) });
    }
}

} // namespace

std::vector<SnapshotEntry> captureMacroRows (JucePluginHost& host, quor::core::Rack& rack)
{
    std::vector<SnapshotEntry> entries;
    for (int t = 0; t < quor::core::Rack::kTrackCount; ++t)
    {
        auto& track = rack.track (t);
        if (track.voice.has_value())
            captureSlot (host, track, t, { SlotKind::Voice, 0 }, entries);
        for (int j = 0; j < (int) track.fx.size(); ++j)
            captureSlot (host, track, t, { SlotKind::Fx, j }, entries);
    }
    return entries;
}

} // namespace quor::hosting
