/*
 * Builds the session page from a variation matrix, with one mute button per track under it. Cell
 * taps and mute clicks become rack commands, bridge events and owner callbacks, and the page never
 * writes the rack itself. update therefore recolours the mute buttons from the rack on every poll,
 * and resized lines each button up under its matrix column.
 */
#include "studio/SessionWorkspace.h"

#include "studio/SeqLayout.h"
#include "studio/TrackNames.h"

#include "quor/ui/Theme.h"

namespace kavra::studio
{
namespace th = quor::ui::theme;

SessionWorkspace::SessionWorkspace (const quor::core::Rack& r, SeqToRackSource& b,
                                    std::function<void (double)> onTempo,
                                    std::function<void (int)> selectTrack,
                                    std::function<void()> onToggleTransport)
    : TrackWorkspace (r, b, std::move (onTempo), std::move (selectTrack),
                      std::move (onToggleTransport))
    , bridge (b)
{
    matrix_.onCellTap = [this] (int t, int v) { tapCell (t, v); };
    addAndMakeVisible (matrix_);
    for (int i = 0; i < kTracks; ++i)
    {
        auto& button = mutes[(size_t) i];
        button = std::make_unique<juce::TextButton> ("M");
        button->setTooltip ("Mute track " + juce::String (i + 1) +
                            " - the pattern keeps playing, you stop hearing it");
        // Each button captures its own index, so button i always toggles track i.
        button->onClick = [this, i] { toggleMute (i); };
        addAndMakeVisible (*button);
    }
    // Colours the buttons from the rack before the first update arrives.
    updateMuteButtons();
}

void SessionWorkspace::tapCell (int track, int variation)
{
    selectTrack (track);
    // Neither event carries a track number, so both are posted after the track selection. The
    // variation is selected before it is launched, since LaunchVariation's own value is 0.
    bridge.post ({ quor::event::SelectVariation, variation, 0.0f });
    bridge.post ({ quor::event::LaunchVariation, 0, 0.0f });
    rackChanged();
}

void SessionWorkspace::toggleMute (int track)
{
    emit (quor::core::ToggleMuteTrack{ track });
    // The button's colour changes only when updateMuteButtons next reads the rack.
    rackChanged();
}

void SessionWorkspace::updateMuteButtons()
{
    for (int i = 0; i < kTracks; ++i)
    {
        const bool muted = rack.track (i).muted;
        auto& button = *mutes[(size_t) i];
        button.setColour (juce::TextButton::textColourOffId,
                          muted ? th::dangerColour : th::textDimColour);
        button.setColour (juce::TextButton::buttonColourId,
                          muted ? th::raisedColour : th::surfaceColour);
    }
}

void SessionWorkspace::update (const quor::EngineSnapshot& snapshot)
{
    updateMuteButtons();
    strip.update (snapshot.playing != 0, snapshot.tempo);
    matrix_.set (snapshot, voiceNames (rack));
}

void SessionWorkspace::resized()
{
    const auto layout = seqlayout::sessionPage (placeStrip());
    matrix_.setBounds (layout.matrix);
    for (int i = 0; i < kTracks; ++i)
        mutes[(size_t) i]->setBounds (layout.matrix.getX() + matrix_.columnX (i),
                                      layout.muteRow.getY(), juce::jmax (0, matrix_.columnWidth()),
                                      layout.muteRow.getHeight());
}

void SessionWorkspace::paint (juce::Graphics& g)
{
    // The base makes the page opaque, so this fill must cover every pixel.
    g.fillAll (th::backgroundColour);
}
} // namespace kavra::studio
