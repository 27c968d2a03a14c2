#pragma once

// The pages of the edited variation as numbered tabs, the six page actions and FOLLOW.
// A tab is solid while its page plays, outlined when it is edited, raised when it holds steps.
// Add and duplicate are enabled only below the page limit, remove only above one page.
// Message thread only.

#include "studio/PageIconButton.h"

#include "quor/EngineState.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

namespace kavra::studio
{
class PageStrip
    : public juce::Component
    , public juce::SettableTooltipClient
{
public:
    struct State
    {
        int pageCount = 1; // 1..maxPages
        int editPage = 0;
        int playingPage = 0;
        bool playingHere = false;
        bool follow = false;
        int maxPages = quor::kMaxPages;
        std::array<std::uint16_t, quor::kMaxPages> masks{}; // steps on in each page
        bool operator== (const State&) const = default;
    };

    PageStrip();

    // Takes the state; does nothing when it did not change.
    void set (const State& state);
    const State& state() const { return state_; }

    void setTabWidth (int width);
    juce::Rectangle<int> tabBounds (int page) const;
    int tabAt (juce::Point<int> p) const;

    PageIconButton& iconButton (int kind) { return *icons_[(size_t) kind]; }
    juce::TextButton& followButton() { return follow_; }

    std::function<void (int page)> onSelectPage;
    std::function<void()> onAdd, onDuplicate, onClear, onRemove, onFollow;
    std::function<void (int direction)> onShift;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& e) override;

private:
    void paintTab (juce::Graphics& g, int i) const;
    void wireButtons();

    State state_{};
    int tabWidth_ = 12;
    std::array<std::unique_ptr<PageIconButton>, 6> icons_;
    juce::TextButton follow_{ "FOLLOW" };
};
} // namespace kavra::studio
