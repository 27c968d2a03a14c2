#pragma once

// The rail of the rack with the built-in sequencer: the rack pages plus the sequence and
// session workspaces as full pages, which the track aid owns and this model only hands out.
//
// Built after the track aid and destroyed before it; its list never changes. Message thread only.

#include "ui/seams/RailModel.h"

namespace kavra::studio
{
class SeqTrackAux;

class KavraRailModel final : public kavra::rack::ui::RailModel
{
public:
    explicit KavraRailModel (SeqTrackAux& trackAux);

    const std::vector<kavra::rack::ui::RailEntry>& entries() const override { return list; }

    /** The sequence workspace for "sequence", the session workspace for "session", else null. */
    juce::Component* contentFor (const juce::String& id) override;

private:
    SeqTrackAux& aux;
    std::vector<kavra::rack::ui::RailEntry> list;
};
} // namespace kavra::studio
