#pragma once

// A poll that calls `tick` about `hz` times a second on the message thread without waking the
// application on its own while it can avoid it.
//
// While the anchor component sits in a window, the ticks ride on that window's display refresh
// (juce::VBlankAttachment): the message thread already wakes for every refresh, so the poll costs
// no extra wake-up of JUCE's timer thread or of the message thread. Each refresh that reaches the
// next due time ticks once; the due times advance by exactly one period, so the average rate is
// `hz` whatever the refresh rate (e.g. every other frame at 60 Hz), as long as the display
// refreshes at least `hz` times a second. While the anchor has no window (not yet added, already
// removed, or no anchor at all) a plain juce::Timer at `hz` ticks instead, so nothing depends on a
// window existing.
//
// What always holds:
// - While started, exactly one of the two clocks drives the ticks (isRidingRefresh() says which);
//   a change of the anchor's window switches at once. While riding the refresh, the plain timer
//   checks once a second that refreshes still come (a window taken off the desktop does not tell
//   its components) and takes over when they stopped.
// - A tick never runs after stop() or destruction.
// - The anchor must outlive the pacer (declare the pacer after the anchor, or stop it first).
//
// Message thread only.
//
// Typical use (a component polling its model):
//     PacedTimer poll{ [this] { refreshFromModel(); } };
//     poll.start (15, this);

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace quor::ui
{
class PacedTimer final
    : private juce::Timer
    , private juce::ComponentListener
{
public:
    explicit PacedTimer (std::function<void()> tick);
    ~PacedTimer() override;

    // Starts (or restarts) ticking hz times a second (hz >= 1), paced by anchor's display while
    // it is in a window; anchor may be null (then the plain timer always ticks).
    void start (int hz, juce::Component* anchor);
    void stop();

    bool isRunning() const { return hz_ > 0; }
    bool isRidingRefresh() const { return isRunning() && refresh != nullptr; }
    int rateHz() const { return hz_; }

    // One display refresh at time nowMs (milliseconds, any fixed origin): ticks when the next due
    // time is reached. Called by the refresh; public so the pacing can be checked with made-up
    // frame times.
    void refreshArrived (double nowMs);

private:
    void timerCallback() override;
    void componentParentHierarchyChanged (juce::Component&) override;
    void componentBeingDeleted (juce::Component&) override;
    void chooseClock();
    void detach();

    std::function<void()> tick;
    juce::Component* anchor = nullptr;
    std::unique_ptr<juce::VBlankAttachment> refresh;
    int hz_ = 0;
    double dueMs = -1.0; // the next refresh at or after this ticks; < 0: the first one does
    double lastRefreshMs = 0.0;

    JUCE_DECLARE_NON_COPYABLE (PacedTimer)
};
} // namespace quor::ui
