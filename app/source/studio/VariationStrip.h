#pragma once

// The eight pattern variations A to H of the engine's selected track as tabs, with LAUNCH.
// A tab is filled while it holds notes (solid accent while it plays), outlined when it is the
// variation being edited, ringed while it waits to start, and starred while it has unsaved
// changes. Tapping a letter only chooses what is edited; LAUNCH plays the chosen one.
// Message thread only.

#include "quor/EngineState.h"

#include "studio/SeqLayout.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>

namespace kavra::studio
{
class VariationStrip
    : public juce::Component
    , public juce::SettableTooltipClient
{
public:
    static constexpr std::uint8_t kNone = quor::kNoPendingVariation;

    struct State
    {
        std::uint8_t active = 0;
        std::uint8_t selected = 0;
        std::uint8_t pending = kNone;
        std::uint8_t holdsMusic = 0; // bit v: variation v is used
        std::uint8_t unsaved = 0;    // bit v: variation v has unsaved changes
        std::uint8_t hasNotes = 0;   // bit v: variation v has a step on
        bool playing = false;
        bool operator== (const State&) const = default;
    };

    VariationStrip();

    // Takes the state. When it changed, or while a variation is pending, the pulse phase moves
    // on (or returns to 0 when none is pending) and the strip repaints.
    void set (const State& state);
    const State& state() const { return state_; }
    int pulsePhase() const { return phase_; }

    // Where the eight tabs sit: the first tab's left edge, every tab's width and the gap
    // between two tabs.
    struct TabGeometry
    {
        int start = seqlayout::kTabStart;
        int width = seqlayout::kTabMinWidth;
        int gap = seqlayout::kTabGap;
    };

    void setTabGeometry (TabGeometry geometry);
    juce::Rectangle<int> tabBounds (int variation) const;
    int tabAt (juce::Point<int> p) const;
    juce::TextButton& launchButton() { return launch_; }

    std::function<void (int variation)> onSelect;
    std::function<void()> onLaunch;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& e) override;

private:
    void paintTab (juce::Graphics& g, int i) const;

    State state_{};
    int phase_ = 0;
    TabGeometry tabs_{};
    juce::TextButton launch_{ "LAUNCH" };
};

// Alpha of a pending ring at pulse phase (0..29).
float pendingRingAlpha (int phase);
} // namespace kavra::studio
