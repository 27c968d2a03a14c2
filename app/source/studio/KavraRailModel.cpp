#include "studio/KavraRailModel.h"

#include "studio/SeqTrackAux.h"

namespace kavra::studio
{
using kavra::rack::ui::RailIcon;

KavraRailModel::KavraRailModel (SeqTrackAux& trackAux)
    : aux (trackAux)
    , list{
        { "perform", "Perform", RailIcon::grid, false, false, true },
        { "sequence", "Sequence", RailIcon::stepCells, false, false, true },
        { "session", "Session", RailIcon::grid, false, false, true },
        { "browse", "Browse", RailIcon::search, false, false, false },
        { "edit", "Edit", RailIcon::sliders, false, false, false },
        { "set", "Set", RailIcon::folder, false, false, false },
        { "setup", "Setup", RailIcon::gear, false, false, true },
        { "full", "Full", RailIcon::fullScreen, true, false, false },
        { "test", "Test", RailIcon::play, true, false, false },
        { "panic", "Panic", RailIcon::stop, true, true, false },
    }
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
