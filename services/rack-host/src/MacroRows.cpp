/*
 * Turns a library card's macros into a macro page, and captures the macro row of each loaded slot
 * into one snapshot capture. captureMacroRows walks tracks in index order, voice before effects,
 * and hands each slot to captureSlot, which records the row's values and also writes them into the
 * slot's remembered parameters.
 */
#include "MacroRows.h"

#include "JucePluginHost.h"
#include "quor/core/Rack.h"
#include "quor/library/BrowseIndex.h"

using quor::core::SlotKind;
using quor::core::SlotSelection;
using quor::core::SnapshotCapture;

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

void captureSlot (JucePluginHost& host, quor::core::Slot& rackSlot, int t, SlotSelection slot,
                  SnapshotCapture& capture)
{
    if (!host.hasPlugin (t, slot))
    {
        // A slot that names a plug-in the host holds no instance of is listed as unread; an empty
        // slot adds nothing.
        if (quor::core::namesPlugin (rackSlot))
            capture.unread.push_back ({ t, slot });
        return;
    }
    for (const auto& d : host.macroRow (t, slot))
    {
        // The descriptor's defaultValue is both stored in the model and captured, so model and
        // snapshot agree.
        rackSlot.parameters[d.id] = d.defaultValue;
        capture.entries.push_back (
            { t, slot, d.id, d.defaultValue, host.isDiscreteParameter (t, slot, d.id) });
    }
}

} // namespace

SnapshotCapture captureMacroRows (JucePluginHost& host, quor::core::Rack& rack)
{
    SnapshotCapture capture;
    for (int t = 0; t < quor::core::Rack::kTrackCount; ++t)
    {
        auto& track = rack.track (t);
        if (track.voice.has_value())
            captureSlot (host, *track.voice, t, { SlotKind::Voice, 0 }, capture);
        for (int j = 0; j < (int) track.fx.size(); ++j)
            captureSlot (host, track.fx[(std::size_t) j], t, { SlotKind::Fx, j }, capture);
    }
    return capture;
}

} // namespace quor::hosting
