#pragma once

// The sequence page: a transport strip, an overview of all sixteen tracks and, in a frame below,
// the sequencer panel of the shown track. A tap on an overview row selects that track in the
// rack, tells the owner (onSelectTrack) and then that the rack changed (onRackChanged), so the
// owner refreshes what follows the rack's selected track at once.
// Message thread only; the rack and the bridge outlive the page.

#include "studio/SeqPanel.h"
#include "studio/SequenceOverview.h"
#include "studio/TrackWorkspace.h"

namespace kavra::studio
{
class SequenceWorkspace : public TrackWorkspace
{
public:
    SequenceWorkspace (const quor::core::Rack& rack, SeqToRackSource& bridge,
                       std::function<void (double)> onTempo,
                       std::function<void (int)> onSelectTrack,
                       std::function<void()> onToggleTransport);

    void setTrack (int track);
    int track() const { return track_; }
    void update (const quor::EngineSnapshot& snapshot, const SeqUiState& ui);

    SequenceOverview& overview() { return overview_; }
    SeqPanel& panel() { return panel_; }
    juce::Rectangle<int> panelFrame() const { return frame; }

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void rowTapped (int row);

    SequenceOverview overview_;
    SeqPanel panel_;
    int track_ = 0;
    juce::Rectangle<int> frame;
};
} // namespace kavra::studio
