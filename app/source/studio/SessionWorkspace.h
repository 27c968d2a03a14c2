#pragma once

// The session page: a transport strip, the grid of sixteen tracks by eight variations and a
// mute button under each track. A tap on a cell selects the track in the rack and in the engine
// and launches the variation there (at once when stopped, at the track's next loop start while
// playing). A mute button toggles the track's mute in the rack. The rack changes through the
// commands the owner applies (onCommand); both then tell the owner that the rack changed
// (onRackChanged), so the audio engine's mutes and keyboard target follow at once.
// Message thread only; the rack and the bridge outlive the page.

#include "studio/TrackWorkspace.h"
#include "studio/VariationMatrix.h"

#include <array>
#include <functional>
#include <memory>

namespace kavra::studio
{
class SessionWorkspace : public TrackWorkspace
{
public:
    static constexpr int kTracks = quor::kTrackCount;

    SessionWorkspace (const quor::core::Rack& rack, SeqToRackSource& bridge,
                      std::function<void (double)> onTempo, std::function<void (int)> onSelectTrack,
                      std::function<void()> onToggleTransport);

    void update (const quor::EngineSnapshot& snapshot);
    void tapCell (int track, int variation);

    VariationMatrix& matrix() { return matrix_; }
    juce::TextButton& muteButton (int track) { return *mutes[(size_t) track]; }

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void toggleMute (int track);
    void updateMuteButtons();

    SeqToRackSource& bridge;
    VariationMatrix matrix_;
    std::array<std::unique_ptr<juce::TextButton>, kTracks> mutes;
};
} // namespace kavra::studio
