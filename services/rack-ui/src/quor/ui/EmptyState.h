#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The panel a browser shows instead of an empty list: a heading, a line of explanation and, when
// there is something the user can do about it, one button.
//
// The owner sets the three texts with setContent; the button is visible exactly when its text
// is not empty. Everything is drawn in a content block centred in the panel: 82 high without
// the button, 136 with it (heading, body, then the button at the bottom), never more than the
// panel less 40. Message thread only.
namespace quor::ui
{

class EmptyState : public juce::Component
{
public:
    /** Called when the button is clicked; may be left unset. */
    std::function<void()> onAction;

    EmptyState();

    /** Sets the texts, shows the button only for a non-empty buttonText, lays out and
        repaints. */
    void setContent (const juce::String& heading, const juce::String& body,
                     const juce::String& buttonText);

    const juce::String& getHeading() const noexcept { return heading; }
    const juce::String& getBody() const noexcept { return body; }
    juce::String getButtonText() const { return actionButton.getButtonText(); }
    bool isButtonShown() const { return actionButton.isVisible(); }
    juce::Rectangle<int> getButtonBounds() const { return actionButton.getBounds(); }

    /** Where each part goes in a panel of the given bounds. */
    struct Layout
    {
        juce::Rectangle<int> block;   // the content block, column wide
        juce::Rectangle<int> heading; // top of the block, at most 34 high
        juce::Rectangle<int> body;    // 8 below the heading row, at most 40 high
        juce::Rectangle<int> button;  // 160 by 40 centred in the column; empty without one
    };
    static Layout layoutFor (juce::Rectangle<int> bounds, bool withButton);

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    juce::String heading;
    juce::String body;
    juce::TextButton actionButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EmptyState)
};

} // namespace quor::ui
