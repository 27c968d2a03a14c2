#pragma once

// Running posted messages from a test on the message thread. JUCE 7 on Linux dispatches its
// queue through dispatchNextMessageOnSystemQueue; with modal loops switched off it is the only
// way for a test to run posted calls and then carry on (runDispatchLoop can be stopped only once
// per process).

#include "quor/testing/Waiting.h"

#include <juce_events/juce_events.h>

#include <functional>
#include <string>

namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace quor::testing
{
// Runs the next posted message, or sleeps a millisecond when none is waiting.
inline void pumpOneMessage()
{
    if (!juce::dispatchNextMessageOnSystemQueue (true))
        juce::Thread::sleep (1);
}

// Runs posted messages until holds() returns true: a wait for a window, the focus or a process
// (Waiting.h), which fails after the loaded machine's limit saying what it awaited.
//     ASSERT_TRUE (waitWhilePumping ("the dialog to show", [&] { return dialog.isShowing(); }));
inline ::testing::AssertionResult
    waitWhilePumping (const std::string& what, const std::function<bool()>& holds,
                      std::chrono::milliseconds limit = loadedMachineWait)
{
    return waitFor (what, holds, limit, pumpOneMessage);
}

// Runs posted messages until done() holds or timeoutMs has passed; true when done() held.
inline bool pumpMessagesUntil (const std::function<bool()>& done, int timeoutMs)
{
    return static_cast<bool> (waitWhilePumping ({}, done, std::chrono::milliseconds (timeoutMs)));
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
