#pragma once

// Rate limiter between the morph bar and the rack controller. The first position of a gesture is
// applied at once; after that at most thirty positions a second reach `apply`, always the latest
// one asked for, so that a fast slider drag does not flood the plug-ins with parameter writes.
// The pump stops at the first tick that finds nothing new.
//
// A position that is not finite is never applied: `request` ignores it, so neither the rack
// controller nor the plug-ins ever see it.
//
// Message thread only (it is a juce::Timer).
//
// Typical use (the main component owns one):
//     pump.apply = [this] (float p) { controller.apply (SetMorph { p }); pushMorphedRowValues(); };
//     pump.request (0.7f);

#include <juce_events/juce_events.h>

#include <functional>

namespace quor::ui
{
class MorphPump final : private juce::Timer
{
public:
    static constexpr int kRateHz = 30;

    MorphPump() = default;
    ~MorphPump() override;

    // Applies one morph position; set by the owner before the first request.
    std::function<void (float)> apply;

    // Makes p the latest position. When the pump is idle p is applied at once and the pump starts
    // ticking; while it ticks, p waits for the next tick. Non-finite positions are ignored.
    void request (float p);

    bool isRunning() const { return isTimerRunning(); }
    float pendingPosition() const { return pending; }
    float lastAppliedPosition() const { return lastApplied; }

private:
    void timerCallback() override;
    void applyNow (float p);

    float pending = 0.0f;
    float lastApplied = -1.0f;

    JUCE_DECLARE_NON_COPYABLE (MorphPump)
};
} // namespace quor::ui
