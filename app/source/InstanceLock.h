#pragma once

#include <juce_core/juce_core.h>

// Keeps Kavra to one running instance per user: the lock is a file in the application-support
// folder, which follows HOME. Two people (or a musician and the window tests, each with a HOME
// of their own) never stop each other's Kavra, while a second launch by the same user finds
// the first one running.
//
// The lock is an open-file-description lock (fcntl): the kernel drops it when the process ends,
// however it ends, so a crashed Kavra never leaves a stale lock behind. Message thread only.
class InstanceLock final
{
public:
    enum class Outcome
    {
        acquired,      // this process is the one instance for the folder
        heldElsewhere, // another process holds the lock
        unavailable    // the lock file cannot be opened (an unwritable folder)
    };

    // Tries once, without waiting, to take the lock file "<folder>/.instance-lock"; the folder
    // is created when missing. The lock is held while this object lives.
    explicit InstanceLock (const juce::File& folder);
    ~InstanceLock();

    Outcome outcome() const noexcept { return result; }
    juce::File file() const { return lockFile; }

private:
    juce::File lockFile;
    int descriptor = -1;
    Outcome result = Outcome::unavailable;

    JUCE_DECLARE_NON_COPYABLE (InstanceLock)
};
