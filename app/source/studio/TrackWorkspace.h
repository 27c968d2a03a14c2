#pragma once

// What the sequencer's full pages (the sequence and session workspaces) have in common: a
// transport strip along the top, the rack they select tracks in, and the order in which they
// tell the owner about it. A page only reads the rack: a change goes to the owner as a rack
// command through onCommand, which the owner applies. Choosing a track sends SelectTrack, then
// calls onSelectTrack; whatever changed the rack ends with onRackChanged, so the owner
// refreshes what follows the rack (the audio engine's mutes and keyboard target) at once.
//
// Message thread only; the rack and the bridge outlive the page.

#include "studio/TransportStrip.h"

#include "quor/core/RackController.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace kavra::studio
{
class TrackWorkspace : public juce::Component
{
public:
    std::function<void (const quor::core::RackCommand&)> onCommand;
    std::function<void (int track)> onSelectTrack;
    std::function<void()> onRackChanged;

    TransportStrip& transportStrip() { return strip; }

protected:
    TrackWorkspace (const quor::core::Rack& rack, SeqToRackSource& bridge,
                    std::function<void (double)> onTempo, std::function<void (int)> onSelectTrack,
                    std::function<void()> onToggleTransport);

    /** Asks the owner to select the track in the rack, then tells it through onSelectTrack. */
    void selectTrack (int track);

    /** Hands a rack command to the owner. */
    void emit (const quor::core::RackCommand& command);

    /** Tells the owner that the rack changed. */
    void rackChanged();

    /** Places the strip along the top and returns the room below it (seqlayout::workspace). */
    juce::Rectangle<int> placeStrip();

    const quor::core::Rack& rack;
    TransportStrip strip;
};
} // namespace kavra::studio
