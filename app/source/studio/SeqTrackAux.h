#pragma once

// The built-in sequencer as the rack interface's per-track source. It badges the track cards,
// offers the sequencer panel of the selected track, keeps the interface-only sequencer state,
// owns the global transport strip and the sequence and session pages, and feeds them all from
// the engine snapshot 30 times a second (visible or not). The poll rides on the display refresh
// of the main window once the transport strip is in it, so it adds no wake-ups of its own.
//
// What always holds:
// - The engine is read only through the snapshot copied at each poll, and written only through
//   the bridge's ring and pending tempo; a post into a full ring is lost without notice.
// - The pages only read the rack: a change (a track chosen in the overview or a cell, a mute)
//   reaches the owner as a rack command through onCommand, which the owner applies; then
//   onRackChanged runs, so the owner can refresh the audio engine's mutes and keyboard target
//   at once.
// - Changing the rack's selected track resets the selected step to 0 and keeps follow.
//
// Message thread only. The bridge and the rack outlive the track aid.
//
// Typical use by the application:
//     aux = std::make_unique<SeqTrackAux> (bridge, model.project.project.rack, forwardTempo);
//     aux->onCommand = [&main] (const quor::core::RackCommand& c) { main.applyCommand (c); };
//     aux->onRackChanged = [&main] { main.refresh(); };
//     main.setTrackAux (aux.get());     // badges, the panel, selectedTrackChanged
//     window.setTransportStrip (aux->transportStrip());

#include "studio/SeqPanel.h"
#include "studio/SeqUiState.h"
#include "studio/SequenceWorkspace.h"
#include "studio/SessionWorkspace.h"
#include "studio/TransportStrip.h"
#include "ui/seams/TrackAuxSource.h"

#include "quor/ui/PacedTimer.h"

#include <functional>
#include <memory>

namespace kavra::studio
{
class SeqTrackAux : public kavra::rack::ui::TrackAuxSource
{
public:
    static constexpr int kPollHz = 30;

    SeqTrackAux (SeqToRackSource& bridge, const quor::core::Rack& rack,
                 std::function<void (double)> onTempo);
    ~SeqTrackAux() override;

    // --- TrackAuxSource
    juce::String contextLabel() const override { return "SEQ"; }
    kavra::rack::ui::TrackBadge trackBadge (int track) override;
    juce::Component* selectedTrackPanel() override { return &panel_; }
    void selectedTrackChanged (int track) override;

    // The same as selectedTrackChanged.
    void targetTrack (int track) { selectedTrackChanged (track); }

    // Posts stop while the last snapshot shows the transport playing, else play (the Space key).
    void toggleTransport();

    // One 30 Hz step: copy the newest snapshot, follow the playing page, update every view.
    void poll();

    // A page's change of the rack, for the owner to apply.
    std::function<void (const quor::core::RackCommand&)> onCommand;
    // Called after a page changed the rack model; the owner refreshes from the rack.
    std::function<void()> onRackChanged;

    TransportStrip& transportStrip() { return strip; }
    SeqPanel& panel() { return panel_; }
    SequenceWorkspace& sequenceWorkspace() { return *sequence; }
    SessionWorkspace& sessionWorkspace() { return *session; }
    const SeqUiState& uiState() const { return ui; }
    const quor::EngineSnapshot& lastSnapshot() const { return snapshot; }
    int rackTrack() const { return rackTrack_; }
    const quor::ui::PacedTimer& pollClock() const { return pollClock_; }

private:
    void followPlayingPage();
    void wirePanel (SeqPanel& panel);
    void command (const quor::core::RackCommand& c);
    void rackChanged();

    SeqToRackSource& bridge;
    TransportStrip strip;
    SeqPanel panel_;
    std::unique_ptr<SequenceWorkspace> sequence;
    std::unique_ptr<SessionWorkspace> session;
    quor::EngineSnapshot snapshot{};
    SeqUiState ui;
    int rackTrack_ = 0; // the rack's selected track as last reported
    quor::ui::PacedTimer pollClock_{ [this] { poll(); } }; // last: stops before the views go
};
} // namespace kavra::studio
