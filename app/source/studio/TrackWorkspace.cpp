/*
 * Holds what both sequencer pages share: the rack they read, the transport strip on top, and
 * helpers that forward selections, commands and change notices to the owner. Each helper does
 * nothing when its callback is unset.
 */
#include "studio/TrackWorkspace.h"

#include "studio/SeqLayout.h"

namespace kavra::studio
{
TrackWorkspace::TrackWorkspace (const quor::core::Rack& r, SeqToRackSource& bridge,
                                std::function<void (double)> onTempo,
                                std::function<void (int)> selectTrack,
                                std::function<void()> onToggleTransport)
    : onSelectTrack (std::move (selectTrack))
    , rack (r)
    , strip (bridge, std::move (onTempo), std::move (onToggleTransport))
{
    // An opaque component lets JUCE skip painting what lies behind it, so each page's paint must
    // fill its whole area.
    setOpaque (true);
    addAndMakeVisible (strip);
}

void TrackWorkspace::selectTrack (int track)
{
    emit (quor::core::SelectTrack{ track });
    if (onSelectTrack)
        onSelectTrack (track);
}

void TrackWorkspace::emit (const quor::core::RackCommand& command)
{
    if (onCommand)
        onCommand (command);
}

void TrackWorkspace::rackChanged()
{
    if (onRackChanged)
        onRackChanged();
}

juce::Rectangle<int> TrackWorkspace::placeStrip()
{
    const auto layout = seqlayout::workspace (getWidth(), getHeight());
    strip.setBounds (layout.transport);
    return layout.room;
}
} // namespace kavra::studio
