#pragma once

// Running posted messages from a test on the message thread. JUCE 7 on Linux dispatches its
// queue through dispatchNextMessageOnSystemQueue; with modal loops switched off it is the only
// way for a test to run posted calls and then carry on (runDispatchLoop can be stopped only once
// per process).

#include "quor/testing/Waiting.h"

#include <juce_events/juce_events.h>
#if JUCE_LINUX
#include <juce_events/native/juce_linux_EventLoopInternal.h>
#endif

#include <functional>
#include <string>

namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace quor::testing
{
// Hands the windows the display's events that Xlib holds already. JUCE reads the X connection
// when its socket turns readable; but a round trip made outside that read (a repaint's sync, a
// focus or pointer query) takes whatever events came meanwhile into Xlib's own queue, where
// they wait for the next byte from the server. In a live session one follows soon (the pointer
// moves); a test that sends a click and then waits gets none, and the click waits for ever.
// Every event source's callback is called: each reads only what it holds.
inline void dispatchHeldEvents()
{
#if JUCE_LINUX
    for (const auto fd : juce::LinuxEventLoopInternal::getRegisteredFds())
        juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (fd);
#endif
}

// Runs the next posted message; when none is waiting, hands over the display's held events and
// sleeps a millisecond.
inline void pumpOneMessage()
{
    if (juce::dispatchNextMessageOnSystemQueue (true))
        return;
    dispatchHeldEvents();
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
