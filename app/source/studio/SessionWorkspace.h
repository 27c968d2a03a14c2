#pragma once

// The session page: a transport strip, the grid of sixteen tracks by eight variations and a
// mute button under each track. A tap on a cell selects the track in the rack and in the engine
// and launches the variation there (at once when stopped, at the track's next loop start while
// playing). A mute button toggles the track's mute in the rack. Both then tell the owner that
// the rack changed (onRackChanged), so the audio engine's mutes and keyboard target follow at
// once. Message thread only; the rack controller and the bridge outlive the page.

#include "studio/TransportStrip.h"
#include "studio/VariationMatrix.h"

#include "quor/core/RackController.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

namespace kavra::studio
{
class SessionWorkspace : public juce::Component
{
public:
    static constexpr int kTracks = 16;

    SessionWorkspace (quor::core::RackController& rack, SeqToRackSource& bridge,
                      std::function<void (double)> onTempo, std::function<void (int)> onSelectTrack,
                      std::function<void()> onToggleTransport);

    void update (const quor::EngineSnapshot& snapshot);
    void tapCell (int track, int variation);

    std::function<void (int track)> onSelectTrack;
    std::function<void()> onRackChanged;

    TransportStrip& transportStrip() { return strip; }
    VariationMatrix& matrix() { return matrix_; }
    juce::TextButton& muteButton (int track) { return *mutes[(size_t) track]; }

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void toggleMute (int track);
    void updateMuteButtons();

    quor::core::RackController& rack;
    SeqToRackSource& bridge;
    TransportStrip strip;
    VariationMatrix matrix_;
    std::array<std::unique_ptr<juce::TextButton>, kTracks> mutes;
};
} // namespace kavra::studio
