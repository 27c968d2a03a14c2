/*
 * Table-driven checks of InstanceLock. Each case gets a fresh root folder and arranges its
 * surroundings there. It then tries a lock on one folder and compares the outcome. arrange returns
 * a shared_ptr<void> that keeps any lock it took alive until the end of the loop body, so a held
 * lock is still held when the second lock is tried.
 */
#include "InstanceLock.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace
{
using Outcome = InstanceLock::Outcome;

struct LockCase
{
    const char* name;
    // Prepares the surroundings under root and returns what must stay alive during the try.
    std::function<std::shared_ptr<void> (const juce::File& root)> arrange;
    const char* folder; // the folder whose lock is tried, relative to root
    Outcome expected;
};

// Arranges nothing; the empty pointer keeps nothing alive.
std::shared_ptr<void> nothing (const juce::File&)
{
    return {};
}

std::shared_ptr<void> holdLock (const juce::File& folder)
{
    // Taking the first lock must succeed. If it fails here, the case reports that failure instead
    // of blaming the lock under test.
    auto holder = std::make_shared<InstanceLock> (folder);
    EXPECT_EQ (holder->outcome(), Outcome::acquired);
    return holder;
}

const LockCase lockCases[] = {
    { "a folder not yet made", nothing, "home/.config/Kavra", Outcome::acquired },
    { "held by a running instance of the same home",
      [] (const juce::File& root) { return holdLock (root.getChildFile ("home")); }, "home",
      Outcome::heldElsewhere },
    { "held by an instance of another home",
      [] (const juce::File& root) { return holdLock (root.getChildFile ("musician")); }, "tests",
      Outcome::acquired },
    { "let go by an instance that ended",
      [] (const juce::File& root)
      {
          // The returned holder is dropped at once, so its lock is released before the tried lock,
          // as if the instance had ended.
          holdLock (root.getChildFile ("home"));
          return std::shared_ptr<void>();
      },
      "home", Outcome::acquired },
    { "a file where the folder should be",
      [] (const juce::File& root)
      {
          // A plain file where the folder should be makes the lock report unavailable, not held
          // elsewhere.
          root.getChildFile ("home").replaceWithText ("not a folder");
          return std::shared_ptr<void>();
      },
      "home", Outcome::unavailable },
};

class InstanceLockTest : public testsupport::TempHome
{
};

TEST_F (InstanceLockTest, OneInstancePerFolder)
{
    int index = 0;
    for (const auto& testCase : lockCases)
    {
        SCOPED_TRACE (testCase.name);
        // Roots are numbered case-1, case-2 and so on, so no case sees another case's files.
        const auto root = home.getChildFile ("case-" + juce::String (++index));
        ASSERT_TRUE (root.createDirectory());
        // keptAlive lives until the end of this loop pass, outlasting the tried lock.
        const auto keptAlive = testCase.arrange (root);

        const InstanceLock lock (root.getChildFile (testCase.folder));

        EXPECT_EQ (lock.outcome(), testCase.expected);
        if (testCase.expected == Outcome::acquired)
        {
            // An acquired lock leaves its lock file on disk.
            EXPECT_TRUE (lock.file().existsAsFile());
        }
    }
}

} // namespace
