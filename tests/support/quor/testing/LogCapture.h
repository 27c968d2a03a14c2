#pragma once

// Collecting what code under test writes through juce::Logger. The capture is the current
// logger from its construction to its destruction, so a test sees exactly the lines written
// while it lived. Lines may arrive from any thread (the library refresher and the audio
// engine's device thread log from their own), so every access holds a lock.

#include <juce_core/juce_core.h>

namespace quor::testing
{
class LogCapture final : public juce::Logger
{
public:
    LogCapture() { juce::Logger::setCurrentLogger (this); }
    ~LogCapture() override { juce::Logger::setCurrentLogger (nullptr); }

    void logMessage (const juce::String& message) override
    {
        const juce::ScopedLock hold (lock);
        captured.add (message);
    }

    juce::StringArray lines() const
    {
        const juce::ScopedLock hold (lock);
        return captured;
    }

    // True when one whole line equals `line`.
    bool contains (const juce::String& line) const { return lines().contains (line); }

    // Every line, one after another with line breaks: for failure messages and searches
    // across lines.
    juce::String text() const { return lines().joinIntoString ("\n"); }

    void clear()
    {
        const juce::ScopedLock hold (lock);
        captured.clear();
    }

private:
    juce::CriticalSection lock;
    juce::StringArray captured;

    JUCE_DECLARE_NON_COPYABLE (LogCapture)
};
} // namespace quor::testing
