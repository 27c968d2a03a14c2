#pragma once

// Driving views in tests as a pointer would: mouse events at a point of a component, and a
// backdrop that paints the page behind an overlay so its snapshot looks as it does in the window.

#include "quor/ui/Theme.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace viewtest
{
inline juce::MouseEvent mouseAt (juce::Component& component, juce::Point<int> position)
{
    const auto now = juce::Time::getCurrentTime();
    const auto where = position.toFloat();
    return { juce::Desktop::getInstance().getMainMouseSource(),
             where,
             juce::ModifierKeys(),
             juce::MouseInputSource::defaultPressure,
             juce::MouseInputSource::defaultOrientation,
             juce::MouseInputSource::defaultRotation,
             juce::MouseInputSource::defaultTiltX,
             juce::MouseInputSource::defaultTiltY,
             &component,
             &component,
             now,
             where,
             now,
             1,
             false };
}

/** A press and release at one point, as a tap. */
template <typename ComponentType>
void tap (ComponentType& component, juce::Point<int> position)
{
    const auto event = mouseAt (component, position);
    component.mouseDown (event);
    component.mouseUp (event);
}

/** The page colour behind an overlay. */
class Backdrop final : public juce::Component
{
public:
    explicit Backdrop (juce::Component& content) { addAndMakeVisible (content); }

    void paint (juce::Graphics& g) override { g.fillAll (quor::ui::theme::backgroundColour); }

    void resized() override
    {
        for (auto* child : getChildren())
            child->setBounds (getLocalBounds());
    }
};
} // namespace viewtest
