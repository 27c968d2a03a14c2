#pragma once

// What the rack interface knows of a per-track auxiliary source such as a sequencer: a short
// label, a badge for each track card, a panel for the selected track, and a hook that hears when
// the rack's selected track changes. The rack pages talk to the source only through this
// interface, so they run the same with or without one.
//
// Message thread only. The source outlives every view that holds a pointer to it.

#include <juce_gui_basics/juce_gui_basics.h>

namespace kavra::rack::ui
{
// What a track card shows beside the track's name. An empty text means no badge.
struct TrackBadge
{
    juce::String text;
    bool transportPlaying = false;
    // The track produced a note within the last few blocks while the transport runs.
    bool active = false;
};

class TrackAuxSource
{
public:
    virtual ~TrackAuxSource() = default;

    // A short name of the source for the rack interface.
    virtual juce::String contextLabel() const = 0;

    // The badge of one track; a track outside 0..15 gives an empty badge.
    virtual TrackBadge trackBadge (int track) = 0;

    // The panel to show for the selected track, owned by the source; may be null.
    virtual juce::Component* selectedTrackPanel() = 0;

    // The rack's selected track changed to track (0..15).
    virtual void selectedTrackChanged (int track) = 0;
};
} // namespace kavra::rack::ui
