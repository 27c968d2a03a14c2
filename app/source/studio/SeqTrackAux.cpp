/*
 * Ties the sequencer bridge to the rack interface. The constructor builds the transport strip, the
 * panel and two workspaces, routes their track choices, transport toggles and rack commands back
 * through this object, and starts the poll. Each poll copies the newest snapshot once and hands
 * that same copy to every view, so all of them draw one engine state. Writes go out only as posts
 * to the bridge, and the ui state changed by panel callbacks is read back on the next poll.
 */
#include "studio/SeqTrackAux.h"

#include "studio/TrackNames.h"

namespace kavra::studio
{
namespace
{
// Follows every button press; the engine ignores it.
constexpr std::int32_t kButtonRelease = 4;
} // namespace

SeqTrackAux::SeqTrackAux (SeqToRackSource& b, const quor::core::Rack& rack,
                          std::function<void (double)> onTempo)
    : bridge (b)
    , strip (b, onTempo, [this] { toggleTransport(); })
    , panel_ (b)
{
    auto selectTrack = [this] (int track) { selectedTrackChanged (track); };
    auto toggle = [this] { toggleTransport(); };
    sequence = std::make_unique<SequenceWorkspace> (rack, b, onTempo, selectTrack, toggle);
    session = std::make_unique<SessionWorkspace> (rack, b, onTempo, selectTrack, toggle);
    sequence->onCommand = [this] (const quor::core::RackCommand& c) { command (c); };
    session->onCommand = [this] (const quor::core::RackCommand& c) { command (c); };
    sequence->onRackChanged = [this] { rackChanged(); };
    session->onRackChanged = [this] { rackChanged(); };
    wirePanel (panel_);
    wirePanel (sequence->panel());
    // Reads a snapshot before the first poll, so trackBadge and toggleTransport have engine state
    // from the start.
    snapshot = bridge.readSnapshot();
    // Started last, after every view exists, because poll() touches all of them.
    pollClock_.start (kPollHz, &strip);
}

SeqTrackAux::~SeqTrackAux()
{
    // The timer stops first so that no poll runs while the workspaces are being destroyed.
    pollClock_.stop();
    session.reset();
    sequence.reset();
}

void SeqTrackAux::wirePanel (SeqPanel& panel)
{
    panel.onSelectStep = [this] (int step) { ui.selectedStep = step; };
    panel.onToggleFollow = [this] { ui.follow = !ui.follow; };
}

void SeqTrackAux::command (const quor::core::RackCommand& c)
{
    if (onCommand)
        onCommand (c);
}

void SeqTrackAux::rackChanged()
{
    if (onRackChanged)
        onRackChanged();
}

kavra::rack::ui::TrackBadge SeqTrackAux::trackBadge (int track)
{
    if (track < 0 || track >= quor::kTrackCount)
        return {};
    const auto& t = snapshot.tracks[(size_t) track];
    const auto text = machineBadgeText (t.machineIndex);
    // A Step track that does not report as step, or whose page mask has no bit set, gets no badge,
    // just like a machine without badge text.
    const bool emptyStep =
        t.machineIndex == quor::machineIndexOf (quor::SequencerMachineKind::Step) &&
        (t.isStep == 0 || t.pageOnMask == 0);
    if (text.isEmpty() || emptyStep)
        return {};
    const bool playing = snapshot.playing != 0;
    // The badge shows playing whenever the transport runs; it flashes only while the track's
    // firing countdown is also nonzero.
    return { text, playing, playing && t.firingCountdown != 0 };
}

void SeqTrackAux::selectedTrackChanged (int track)
{
    rackTrack_ = track;
    ui.selectedStep = 0;
    panel_.setTrack (track);
    sequence->setTrack (track);
    // The track change reaches the engine as a button press followed by a release, in that order
    // on the ring; if the ring is full, either one can be lost.
    bridge.post ({ quor::event::Button, track, 0.0f });
    bridge.post ({ kButtonRelease, track, 0.0f });
}

void SeqTrackAux::toggleTransport()
{
    // The choice comes from the last polled snapshot, so two presses within one poll period post
    // the same event twice.
    bridge.post ({ snapshot.playing != 0 ? quor::event::Stop : quor::event::Play, 0, 0.0f });
}

void SeqTrackAux::poll()
{
    snapshot = bridge.readSnapshot();
    strip.update (snapshot.playing != 0, snapshot.tempo);
    // Runs before the views update, but any page it posts appears only in a later snapshot, once
    // the bridge has applied it.
    followPlayingPage();
    panel_.update (snapshot, ui);
    sequence->update (snapshot, ui);
    session->update (snapshot);
}

void SeqTrackAux::followPlayingPage()
{
    // Follows only when follow is on, the transport plays and the engine's selected track is the
    // rack's; otherwise the edited page stays put.
    if (!ui.follow || snapshot.playing == 0 || snapshot.selectedTrack != rackTrack_)
        return;
    const auto engineTrack =
        (size_t) juce::jlimit (0, quor::kTrackCount - 1, snapshot.selectedTrack);
    if (snapshot.tracks[engineTrack].machineIndex !=
        quor::machineIndexOf (quor::SequencerMachineKind::Step))
        return;
    // Posts only on a mismatch, so nothing is sent while the counter stays on the active page.
    if (snapshot.panel.counterPage != snapshot.panel.activePage)
        bridge.post ({ quor::event::SelectPage, snapshot.panel.counterPage, 0.0f });
}
} // namespace kavra::studio
