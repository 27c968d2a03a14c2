/*
 * Lays out the sequence page under the shared transport strip and feeds it on each poll. update
 * passes the snapshot to the strip, the track overview and the step panel. setTrack switches the
 * panel at once, but the overview marks the new track only on the next update.
 */
#include "studio/SequenceWorkspace.h"

#include "studio/SeqLayout.h"
#include "studio/TrackNames.h"

#include "quor/ui/Theme.h"

namespace kavra::studio
{
namespace th = quor::ui::theme;

SequenceWorkspace::SequenceWorkspace (const quor::core::Rack& r, SeqToRackSource& bridge,
                                      std::function<void (double)> onTempo,
                                      std::function<void (int)> selectTrack,
                                      std::function<void()> onToggleTransport)
    : TrackWorkspace (r, bridge, std::move (onTempo), std::move (selectTrack),
                      std::move (onToggleTransport))
    , panel_ (bridge)
{
    // The lambda captures this, which is safe only because overview_ is a member and is destroyed
    // with the page.
    overview_.onTap = [this] (int row) { rowTapped (row); };
    addAndMakeVisible (overview_);
    addAndMakeVisible (panel_);
}

void SequenceWorkspace::rowTapped (int row)
{
    // The selection goes out before rackChanged, so the owner already has the new track when it
    // refreshes. track_ itself changes only when the owner calls setTrack.
    selectTrack (row);
    rackChanged();
}

void SequenceWorkspace::setTrack (int track)
{
    track_ = track;
    panel_.setTrack (track);
    repaint();
}

void SequenceWorkspace::update (const quor::EngineSnapshot& snapshot, const SeqUiState& ui)
{
    strip.update (snapshot.playing != 0, snapshot.tempo);
    // The names are read from the rack again on every update, so a voice change shows on the next
    // poll.
    overview_.set (snapshot, voiceNames (rack), track_);
    panel_.update (snapshot, ui);
}

void SequenceWorkspace::resized()
{
    const auto layout = seqlayout::sequencePage (placeStrip());
    frame = layout.frame;
    overview_.setBounds (layout.overview);
    panel_.setBounds (layout.panel);
}

void SequenceWorkspace::paint (juce::Graphics& g)
{
    g.fillAll (th::backgroundColour);
    // The frame is empty until the first layout, so there is nothing to draw yet.
    if (frame.isEmpty())
        return;
    g.setColour (th::panelColour);
    g.fillRoundedRectangle (frame.toFloat(), seqlayout::kPanelFrameRadius);
    g.setColour (th::hairlineColour);
    // Reducing by half a pixel puts the 1-pixel line on pixel centres inside the frame.
    g.drawRoundedRectangle (frame.toFloat().reduced (0.5f), seqlayout::kPanelFrameRadius, 1.0f);
}
} // namespace kavra::studio
