#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kavra::rack::ui
{

// What a per-track auxiliary source shows on one track card.
struct TrackBadge
{
    juce::String text;             // empty: no badge
    bool transportPlaying = false; // the source's transport runs
    bool active = false;           // the track sounded a note within the last few blocks

    bool operator== (const TrackBadge&) const = default;
};

/*  A per-track auxiliary source that the rack's interface shows without knowing what it is
    (the built-in sequencer is one). The perform page labels its context button with
    contextLabel(), badges every track card with trackBadge(), shows selectedTrackPanel() in
    place of the knob rows while the context is on, and announces the selected track.

    The source outlives the views that point at it. Message thread only.
*/
class TrackAuxSource
{
public:
    virtual ~TrackAuxSource() = default;

    // Short name of the source for the rack interface's context button.
    virtual juce::String contextLabel() const = 0;
    virtual TrackBadge trackBadge (int track) = 0;
    // The panel for the selected track, owned by the source; may be null.
    virtual juce::Component* selectedTrackPanel() = 0;
    virtual void selectedTrackChanged (int track) = 0;
};

} // namespace kavra::rack::ui
