#pragma once

// The overlay that the rack shows for its "SEQ" rail entry when it runs without the built-in
// sequencer: a dimmed page with a centred 440 x 320 box that says which edition sequences and
// what it adds, a button that opens the edition's web page and one that closes the overlay.
// It checks nothing and unlocks nothing. A click outside the box closes it too.
// Message thread only.

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace kavra::rack::ui
{
class SeqInfoPanel : public juce::Component
{
public:
    static constexpr int kBoxWidth = 440;
    static constexpr int kBoxHeight = 320;
    // The page "Learn more…" opens.
    static constexpr const char* kLearnMoreUrl = "https://kavra.example/one";
    static constexpr const char* kTitle = "Sequencing is available in Kavra One.";
    static const juce::StringArray& featureLines();

    SeqInfoPanel();

    // Called by "Continue using Rack" and by a click outside the box.
    std::function<void()> onClose;
    // Opens a web page; the default launches the system browser. Tests replace it.
    std::function<void (const juce::URL&)> openUrl;

    // The box, centred in the panel (its left or top is negative in a small panel).
    juce::Rectangle<int> boxBounds() const;

    juce::TextButton& learnMoreButton() { return learnMore; }
    juce::TextButton& continueButton() { return continueUsing; }

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& e) override;

private:
    juce::TextButton learnMore;
    juce::TextButton continueUsing{ "Continue using Rack" };
};
} // namespace kavra::rack::ui
