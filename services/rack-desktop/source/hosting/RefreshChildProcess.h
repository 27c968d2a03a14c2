#pragma once

#include <juce_core/juce_core.h>

#include <sys/types.h>

// A child process whose standard output and standard error come through one pipe, for
// following a tool line by line. juce::ChildProcess (7.0.5) does not fit: its reads wait until
// a whole buffer is full, and it reports exit code 0 for a child killed by a signal.
//
// Reads return whatever has arrived, waiting at most a given time for the first byte; the exit
// status says whether the child exited by itself and with which code. The child is always
// reaped: the destructor kills one that still runs and waits for it, so no process is left
// behind. One thread uses an object at a time. POSIX only.
class RefreshChildProcess
{
public:
    RefreshChildProcess() = default;
    ~RefreshChildProcess();
    RefreshChildProcess (const RefreshChildProcess&) = delete;
    RefreshChildProcess& operator= (const RefreshChildProcess&) = delete;

    // Starts arguments[0] (a full path) with the rest as its arguments and this process's
    // environment. False when it cannot be started (missing or not executable, for example).
    bool start (const juce::StringArray& arguments);

    enum class ReadResult
    {
        data,     // bytes were appended
        nothing,  // nothing arrived within the wait
        endOfData // the child closed its output (normally: it has ended)
    };

    // Appends what has arrived to `into`, waiting at most timeoutMs for the first byte.
    ReadResult read (std::string& into, int timeoutMs);

    // True while the child has not ended. Reaps it when it has.
    bool isRunning();

    // Ends the child at once (SIGKILL) and reaps it.
    void kill();

    // Asks the child to stop (SIGTERM), waits at most graceMs for it to end, kills it when it
    // has not, and reaps it. Returns true when it ended within the grace.
    bool stop (int graceMs);

    // After the child has ended: whether it exited by itself (not by a signal) and its code.
    bool exitedNormally() const { return exitedNormally_; }
    int exitCode() const { return exitCode_; }
    pid_t processId() const { return pid_; }

private:
    void reap_ (bool wait);

    pid_t pid_ = -1;
    int outputFd_ = -1;
    bool ended_ = true;
    bool exitedNormally_ = false;
    int exitCode_ = -1;
};
