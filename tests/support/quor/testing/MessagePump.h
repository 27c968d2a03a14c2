#pragma once

// Running posted messages from a test on the message thread. JUCE 7 on Linux dispatches its
// queue through dispatchNextMessageOnSystemQueue; with modal loops switched off it is the only
// way for a test to run posted calls and then carry on (runDispatchLoop can be stopped only once
// per process).

#include <juce_events/juce_events.h>

#include <functional>

namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace quor::testing
{
// Runs posted messages until done() holds or timeoutMs has passed; true when done() held.
inline bool pumpMessagesUntil (const std::function<bool()>& done, int timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
    while (!done())
    {
        if (juce::Time::getMillisecondCounterHiRes() > deadline)
            return false;
        if (!juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
    }
    return true;
}

// Runs posted messages (timers and display refreshes among them) for ms milliseconds.
inline void pumpMessagesFor (int ms)
{
    pumpMessagesUntil ([] { return false; }, ms);
}

// Runs every message posted so far (and any they post in turn) until the queue is empty.
inline void pumpPendingMessages()
{
    while (juce::dispatchNextMessageOnSystemQueue (true))
    {
    }
}
} // namespace quor::testing
