/*
 * Applies the first request at once, then on each kRateHz tick the latest pending position, and
 * stops at the first tick that finds that position already applied.
 */
#include "MorphPump.h"

#include <cmath>

namespace quor::ui
{
MorphPump::~MorphPump()
{
    stopTimer();
}

void MorphPump::request (float p)
{
    if (!std::isfinite (p))
        return;
    pending = p;
    if (isTimerRunning())
        return;
    applyNow (p);
    startTimerHz (kRateHz);
}

void MorphPump::timerCallback()
{
    if (pending == lastApplied)
    {
        stopTimer();
        return;
    }
    applyNow (pending);
}

void MorphPump::applyNow (float p)
{
    lastApplied = p;
    if (apply)
        apply (p);
}
} // namespace quor::ui
