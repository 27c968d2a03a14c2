/*
 * Builds the rail list once: the rack's entries, with the two workspace entries placed after the
 * "perform" entry. contentFor looks up the id in the same table, whose function pointer fetches
 * the workspace from the track aid.
 */
#include "studio/KavraRailModel.h"

#include "studio/SeqTrackAux.h"

#include <algorithm>

namespace kavra::studio
{
namespace
{
using kavra::rack::ui::RailEntry;
using kavra::rack::ui::RailIcon;

// The sequencer's full pages in rail order, each with the track aid's workspace it shows. They
// follow the rack's Perform entry.
struct WorkspaceItem
{
    RailEntry entry;
    // The non-capturing lambdas in the table convert to this plain function pointer.
    TrackWorkspace& (*workspace) (SeqTrackAux&);
};

const WorkspaceItem kWorkspaces[] = {
    { { "sequence", "Sequence", RailIcon::stepCells, false, false, true },
      [] (SeqTrackAux& aux) -> TrackWorkspace& { return aux.sequenceWorkspace(); } },
    { { "session", "Session", RailIcon::grid, false, false, true },
      [] (SeqTrackAux& aux) -> TrackWorkspace& { return aux.sessionWorkspace(); } },
};
// The id of the rack entry that rackRailWith places the workspace entries after.
const juce::String kWorkspacesFollow{ "perform" };

std::vector<RailEntry> workspaceEntries()
{
    std::vector<RailEntry> entries;
    for (const auto& item : kWorkspaces)
        entries.push_back (item.entry);
    return entries;
}
} // namespace

KavraRailModel::KavraRailModel (SeqTrackAux& trackAux)
    : aux (trackAux)
    , list (kavra::rack::ui::rackRailWith (workspaceEntries(), kWorkspacesFollow))
{
}

juce::Component* KavraRailModel::contentFor (const juce::String& id)
{
    const auto found =
        std::find_if (std::begin (kWorkspaces), std::end (kWorkspaces),
                      [&id] (const WorkspaceItem& item) { return item.entry.id == id; });
    // An id not in the table, including every rack page's id, gives null. Otherwise the result is
    // the address of a workspace the track aid owns, so no ownership passes to the caller.
    return found == std::end (kWorkspaces) ? nullptr : &found->workspace (aux);
}
} // namespace kavra::studio
