#include "studio/KavraRailModel.h"

#include "studio/SeqTrackAux.h"

namespace kavra::studio
{
using kavra::rack::ui::RailIcon;

KavraRailModel::KavraRailModel (SeqTrackAux& trackAux)
    : aux (trackAux)
    , list (kavra::rack::ui::rackRailWith (
          {
              { "sequence", "Sequence", RailIcon::stepCells, false, false, true },
              { "session", "Session", RailIcon::grid, false, false, true },
          },
          "perform"))
{
}

juce::Component* KavraRailModel::contentFor (const juce::String& id)
{
    if (id == "sequence")
        return &aux.sequenceWorkspace();
    if (id == "session")
        return &aux.sessionWorkspace();
    return nullptr;
}
} // namespace kavra::studio
