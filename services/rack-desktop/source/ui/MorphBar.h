#pragma once

// The snapshot strip of the perform page: a pad for snapshot A at the left end, a pad for B at
// the right end and the morph slider between them.
//
// - Tapping an empty pad captures that side and flashes the pad for 650 ms.
// - Tapping a captured pad recalls it (the morph moves fully to that side); holding it for
//   500 ms captures it again instead, and the later release does nothing.
// - The slider reacts only while both sides are captured; dragging it reports every new
//   position 0..1, with the thumb's centre following the mouse.
//
// The bar holds copies of the snapshot pair's flags and position, set by its owner through
// setSnapshotState, and reports gestures through its three callbacks. A callback may change the
// bar (the owner refreshes it); the bar touches nothing after calling one.
// Message thread only.

#include "quor/core/Snapshots.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace quor::ui
{
class MorphBar final
    : public juce::Component
    , private juce::Timer
{
public:
    using Side = quor::core::SnapshotSlot;

    static constexpr int kHoldMs = 500;
    static constexpr int kFlashMs = 650;

    // Geometry, from the bar's local bounds.
    static constexpr int kPadWidth = 60;    // at most; a narrower bar gives narrower pads
    static constexpr int kSliderInset = 74; // from either end to the groove
    static constexpr int kThumbWidth = 28;
    static constexpr int kNarrowestSlider = 183; // below this width the slider value is 0

    static juce::Rectangle<int> padArea (juce::Rectangle<int> bounds, Side side);
    static juce::Rectangle<int> grooveArea (juce::Rectangle<int> bounds);
    static juce::Rectangle<int> thumbArea (juce::Rectangle<int> bounds, float morph);
    // Whether x lies in the slider's hit range (the whole height is live).
    static bool inSliderRange (juce::Rectangle<int> bounds, int x);
    // The position 0..1 that puts the thumb's centre at x.
    static float sliderValueAt (juce::Rectangle<int> bounds, int x);

    MorphBar();
    ~MorphBar() override;

    std::function<void (Side)> onCapture;
    std::function<void (Side)> onRecall;
    std::function<void (float)> onMorph;

    // A copy of the snapshot pair's flags and position.
    struct SnapshotState
    {
        bool hasA = false;
        bool hasB = false;
        float morph = 0.0f;
    };

    // Copies the snapshot pair's state; repaints and returns true only when something changed.
    // A morph position that is not finite keeps the position shown.
    bool setSnapshotState (SnapshotState state);

    bool hasSide (Side side) const { return side == Side::A ? hasA : hasB; }
    float morphPosition() const { return morph; }
    bool isSliderActive() const { return hasA && hasB; }
    bool isDragging() const { return dragging; }
    bool isHoldPending() const { return holdPending; }
    bool isFlashing (Side side) const { return flashing && flashSide == side; }

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

private:
    void timerCallback() override;
    void pressPad (Side side);
    void capture (Side side);
    void moveSliderTo (int x);
    void paintPad (juce::Graphics&, juce::Rectangle<int> area, bool captured, Side side);
    void paintSlider (juce::Graphics&);

    bool hasA = false;
    bool hasB = false;
    float morph = 0.0f;
    bool dragging = false;
    Side holdSide = Side::A;
    bool holdPending = false;
    Side flashSide = Side::A;
    bool flashing = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MorphBar)
};
} // namespace quor::ui
