#pragma once

// Waiting in a test for something outside its own code: a window to show, the keyboard focus to
// arrive, a server or another process to answer. On a machine busy with other work (ctest runs
// the tests side by side, and CI machines run other jobs) these take seconds, now and then tens
// of seconds. So a wait checks its condition until it holds, and its limit is sized for a loaded
// machine: only a failing test ever waits it out. A wait that runs out says what it awaited.
//
// Waits for what must NOT happen keep their own short spans: they always wait them out.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

namespace quor::testing
{
// The limit of a wait for a window, the focus, a server or a process.
inline constexpr std::chrono::seconds loadedMachineWait{ 60 };

// Runs meanwhile() (by default a millisecond's sleep) until holds() returns true, checking
// holds() first. Fails after `limit` with "timed out after 60 s waiting for <what>" (a limit
// of a fraction of a second in ms); `what` reads as "the name box to take the keyboard focus".
// Both run on the calling thread.
//     ASSERT_TRUE (waitFor ("the server to answer", [&] { return server.answers(); }));
inline ::testing::AssertionResult waitFor (const std::string& what,
                                           const std::function<bool()>& holds,
                                           std::chrono::milliseconds limit = loadedMachineWait,
                                           const std::function<void()>& meanwhile = {})
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!holds())
    {
        if (std::chrono::steady_clock::now() > deadline)
        {
            auto failure = ::testing::AssertionFailure() << "timed out after ";
            if (limit.count() % 1000 == 0)
                failure << limit.count() / 1000 << " s";
            else
                failure << limit.count() << " ms";
            return failure << " waiting for " << what;
        }
        if (meanwhile)
            meanwhile();
        else
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    return ::testing::AssertionSuccess();
}
} // namespace quor::testing
