#pragma once

// Mouse events made by hand for view tests: a view's handlers are called directly with them, so
// no window or pointer is needed.

#include <juce_gui_basics/juce_gui_basics.h>

namespace uitest
{

inline juce::MouseEvent mouseAt (juce::Component& component, juce::Point<int> position,
                                 bool buttonDown = true)
{
    const auto mods = buttonDown ? juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier)
                                 : juce::ModifierKeys();
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position.toFloat(),
                             mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &component, &component, now,
                             position.toFloat(), now, 1, false);
}

// A page-coloured backdrop under a view, so that snapshots show what the window would.
class Backdrop final : public juce::Component
{
public:
    Backdrop (juce::Component& view, juce::Colour colour)
        : fill (colour)
    {
        addAndMakeVisible (view);
    }
    void paint (juce::Graphics& g) override { g.fillAll (fill); }

private:
    juce::Colour fill;
};

} // namespace uitest
