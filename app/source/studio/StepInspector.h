#pragma once

// The selected step's five properties, a card each: pitch, velocity, gate, probability and
// repeats. A card shows the value the step plays and whether the step holds that value itself
// ("authored") or takes it from its track ("inherited"). Dragging a card up raises the value
// (one per 3 pixels, one per 24 for repeats); its RESET box drops the step's own value.
//
// onChange is called only when a drag reaches a value it has not reported yet, so a drag posts
// each new value once. Message thread only.

#include "quor/EngineSnapshot.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace kavra::studio
{
class StepInspector : public juce::Component
{
public:
    enum Prop
    {
        Pitch = 0,
        Velocity = 1,
        Gate = 2,
        Probability = 3,
        Repeats = 4
    };
    static constexpr int kPropCount = 5;
    static constexpr const char* labels[kPropCount] = { "PITCH", "VELOCITY", "GATE", "PROBABILITY",
                                                        "REPEATS" };
    static constexpr const char* names[12] = { "C",  "C#", "D",  "D#", "E",  "F",
                                               "F#", "G",  "G#", "A",  "A#", "B" };

    // Takes the step shown and its index (0..15); repaints.
    void setStep (const quor::StepView& step, int index);
    const quor::StepView& step() const { return step_; }
    int stepIndex() const { return index_; }

    // The value the step plays for prop and whether the step holds it itself.
    static int valueOf (const quor::StepView& step, int prop);
    static bool isAuthored (const quor::StepView& step, int prop);
    // "C4  ·  60", "100", "50%", "3x" ...
    static juce::String valueText (const quor::StepView& step, int prop);
    static juce::String noteName (int note);
    // The pixels of vertical drag that make one unit of prop.
    static int pixelsPerUnit (int prop) { return prop == Repeats ? 24 : 3; }

    // Layout (seqlayout's inspector functions at the inspector's size); propAt gives -1 where
    // no card is.
    juce::Rectangle<int> cardBounds (int prop) const;
    juce::Rectangle<int> resetBounds (int prop) const;
    int propAt (juce::Point<int> p) const;

    std::function<void (int prop, int value)> onChange;
    std::function<void (int prop)> onReset;

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

private:
    void paintCard (juce::Graphics& g, int prop) const;

    quor::StepView step_{};
    int index_ = 0;
    int dragProp_ = -1;
    int dragStartValue_ = 0;
    int lastReported_ = 0;
};
} // namespace kavra::studio
