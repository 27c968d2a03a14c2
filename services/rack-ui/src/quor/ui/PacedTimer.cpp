#include "quor/ui/PacedTimer.h"

namespace quor::ui
{
namespace
{
// How early a refresh may come and still count for the due time: display refreshes driven by a
// millisecond timer jitter by a millisecond or two.
constexpr double kMaxSlackMs = 4.0;
// While riding the refresh, how often the plain timer checks that refreshes still come (a window
// taken off the desktop does not tell its components).
constexpr int kWatchMs = 1000;
} // namespace

PacedTimer::PacedTimer (std::function<void()> t)
    : tick (std::move (t))
{
}

PacedTimer::~PacedTimer()
{
    stop();
}

void PacedTimer::start (int hz, juce::Component* newAnchor)
{
    stop();
    hz_ = juce::jmax (1, hz);
    anchor = newAnchor;
    if (anchor != nullptr)
        anchor->addComponentListener (this);
    chooseClock();
}

void PacedTimer::stop()
{
    hz_ = 0;
    stopTimer();
    detach();
}

void PacedTimer::detach()
{
    refresh.reset();
    if (anchor != nullptr)
        anchor->removeComponentListener (this);
    anchor = nullptr;
}

void PacedTimer::chooseClock()
{
    if (!isRunning())
        return;
    if (anchor != nullptr && anchor->getPeer() != nullptr)
    {
        if (refresh == nullptr)
        {
            dueMs = -1.0;
            lastRefreshMs = juce::Time::getMillisecondCounterHiRes();
            refresh = std::make_unique<juce::VBlankAttachment> (
                anchor,
                [this]
                {
                    lastRefreshMs = juce::Time::getMillisecondCounterHiRes();
                    refreshArrived (lastRefreshMs);
                });
            startTimer (kWatchMs);
        }
        return;
    }
    refresh.reset();
    if (getTimerInterval() != 1000 / hz_)
        startTimerHz (hz_);
}

void PacedTimer::refreshArrived (double nowMs)
{
    if (!isRunning())
        return;
    const double period = 1000.0 / hz_;
    if (dueMs >= 0.0 && nowMs + juce::jmin (kMaxSlackMs, period / 4.0) < dueMs)
        return;
    dueMs = (dueMs < 0.0 || dueMs + period <= nowMs) ? nowMs + period : dueMs + period;
    if (tick)
        tick();
}

void PacedTimer::timerCallback()
{
    if (refresh != nullptr)
    {
        const auto now = juce::Time::getMillisecondCounterHiRes();
        if (anchor->getPeer() != nullptr && now - lastRefreshMs < kWatchMs * 1.5)
            return;
        refresh.reset(); // refreshes stopped coming: the plain timer takes over
        startTimerHz (hz_);
    }
    if (tick)
        tick();
}

void PacedTimer::componentParentHierarchyChanged (juce::Component&)
{
    chooseClock();
}

void PacedTimer::componentBeingDeleted (juce::Component&)
{
    const bool running = isRunning();
    detach();
    if (running)
        chooseClock();
}
} // namespace quor::ui
