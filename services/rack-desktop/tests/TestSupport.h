#pragma once

#include "quor/testing/LogCapture.h"
#include "quor/testing/MessagePump.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <string>

namespace testsupport
{

// Runs posted messages on the message thread until done() holds or the time is up; true when
// done() held.
inline bool pumpMessagesUntil (const std::function<bool()>& done, int timeoutMs = 10000)
{
    return quor::testing::pumpMessagesUntil (done, timeoutMs);
}

using quor::testing::pumpPendingMessages;

// Writes the text as it is (no line-end conversion), creating the folders on the way.
inline bool writeRaw (const juce::File& file, const juce::String& text)
{
    return file.getParentDirectory().createDirectory().wasOk() &&
           file.replaceWithText (text, false, false, nullptr);
}

using quor::testing::LogCapture;

// Points HOME at a fresh temporary folder for the life of the fixture, so that every folder
// the application computes lands inside it (JUCE derives ~/.config and ~/Music from HOME).
class TempHome : public testing::Test
{
protected:
    void SetUp() override
    {
        keep ("HOME", savedHome);
        home = juce::File::createTempFile ("kavra-home");
        ASSERT_TRUE (home.createDirectory());
        ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    }

    void TearDown() override
    {
        restore ("HOME", savedHome);
        home.deleteRecursively();
    }

    // ~/.config/Kavra
    juce::File support() const { return home.getChildFile (".config/Kavra"); }

    juce::File home;

private:
    static void keep (const char* name, std::optional<std::string>& saved)
    {
        if (const char* v = std::getenv (name))
            saved = v;
    }

    static void restore (const char* name, const std::optional<std::string>& saved)
    {
        if (saved)
            ::setenv (name, saved->c_str(), 1);
        else
            ::unsetenv (name);
    }

    std::optional<std::string> savedHome;
};

} // namespace testsupport
