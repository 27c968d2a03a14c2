#pragma once

// Mouse gestures for view tests: events built for the main mouse source and handed to the
// component's own handlers, so buttons, sliders and views run JUCE's whole click and drag paths
// without a window or a pointer.

#include <juce_gui_basics/juce_gui_basics.h>

namespace quor::ui::testing
{
inline const juce::ModifierKeys leftButton{ juce::ModifierKeys::leftButtonModifier };

/** An event at `position` for a press that began at `downPosition` (both in the target's own
    coordinates). */
inline juce::MouseEvent mouseEvent (juce::Component& target, juce::Point<float> position,
                                    juce::Point<float> downPosition, bool dragged = false,
                                    juce::ModifierKeys mods = leftButton)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                             1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &target, &target, now, downPosition, now,
                             1, dragged);
}

/** An event at one point, with the left button held or not. */
inline juce::MouseEvent mouseAt (juce::Component& component, juce::Point<int> position,
                                 bool buttonDown = true)
{
    const auto p = position.toFloat();
    return mouseEvent (component, p, p, false, buttonDown ? leftButton : juce::ModifierKeys());
}

/** Presses and releases the left button over the middle of a button: a full click. */
inline void click (juce::Button& button)
{
    // Through Component: Button keeps its mouse handlers protected.
    auto& component = static_cast<juce::Component&> (button);
    const auto centre = button.getLocalBounds().getCentre().toFloat();
    component.mouseDown (mouseEvent (button, centre, centre));
    component.mouseUp (mouseEvent (button, centre, centre));
}

/** A press and release at one point of a component. */
inline void pressAt (juce::Component& component, juce::Point<int> position)
{
    const auto p = position.toFloat();
    component.mouseDown (mouseEvent (component, p, p));
    component.mouseUp (mouseEvent (component, p, p));
}

/** A knob drag in three steps, so that a test can act while the knob is held. */
inline void beginDrag (juce::Slider& slider)
{
    const auto centre = slider.getLocalBounds().getCentre().toFloat();
    static_cast<juce::Component&> (slider).mouseDown (mouseEvent (slider, centre, centre));
}

/** Moves the held knob `pixels` to the right of where the drag started. */
inline void dragBy (juce::Slider& slider, float pixels)
{
    const auto centre = slider.getLocalBounds().getCentre().toFloat();
    static_cast<juce::Component&> (slider).mouseDrag (
        mouseEvent (slider, centre.translated (pixels, 0.0f), centre, true));
}

inline void endDrag (juce::Slider& slider)
{
    const auto centre = slider.getLocalBounds().getCentre().toFloat();
    static_cast<juce::Component&> (slider).mouseUp (mouseEvent (slider, centre, centre, true));
}

inline void wheel (juce::Component& component, float deltaX, float deltaY)
{
    juce::MouseWheelDetails details;
    details.deltaX = deltaX;
    details.deltaY = deltaY;
    details.isReversed = false;
    details.isSmooth = false;
    details.isInertial = false;
    const auto centre = component.getLocalBounds().getCentre().toFloat();
    component.mouseWheelMove (mouseEvent (component, centre, centre), details);
}
} // namespace quor::ui::testing
