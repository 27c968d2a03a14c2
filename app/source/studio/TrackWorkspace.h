#pragma once

// What the sequencer's full pages (the sequence and session workspaces) have in common: a
// transport strip along the top, the rack they select tracks in, and the order in which they
// tell the owner about it. Choosing a track selects it in the rack, then calls onSelectTrack;
// whatever changed the rack ends with onRackChanged, so the owner refreshes what follows the
// rack (the audio engine's mutes and keyboard target) at once.
//
// Message thread only; the rack controller and the bridge outlive the page.

#include "studio/TransportStrip.h"

#include "quor/core/RackController.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace kavra::studio
{
class TrackWorkspace : public juce::Component
{
public:
    std::function<void (int track)> onSelectTrack;
    std::function<void()> onRackChanged;

    TransportStrip& transportStrip() { return strip; }

protected:
    TrackWorkspace (quor::core::RackController& rack, SeqToRackSource& bridge,
                    std::function<void (double)> onTempo, std::function<void (int)> onSelectTrack,
                    std::function<void()> onToggleTransport);

    /** Selects the track in the rack, then tells the owner through onSelectTrack. */
    void selectTrack (int track);

    /** Tells the owner that the rack changed. */
    void rackChanged();

    /** Places the strip along the top and returns the room below it (seqlayout::workspace). */
    juce::Rectangle<int> placeStrip();

    quor::core::RackController& rack;
    TransportStrip strip;
};
} // namespace kavra::studio
