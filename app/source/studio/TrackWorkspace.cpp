#include "studio/TrackWorkspace.h"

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
    const int w = getWidth() - 32;
    const int stripHeight = juce::jmin (juce::jmax (getHeight() - 24, 0), 28);
    strip.setBounds (16, 12, w, stripHeight);
    auto room = juce::Rectangle<int> (16, 12 + stripHeight, w,
                                      juce::jmax (0, getHeight() - 24 - stripHeight));
    room.removeFromTop (juce::jmin (8, room.getHeight()));
    return room;
}
} // namespace kavra::studio
