#pragma once

#include <juce_events/juce_events.h>

#include <functional>

// Runs the library refresh tool quor-refresh as a child process on a thread of its own,
// turns its "@PROGRESS " lines into progress reports and reports one final message with a
// success flag. Both callbacks run on the message thread (posted with callAsync), in the order
// they were made; a run reports any number of progress calls and exactly one finish.
//
// A run succeeds only when the tool exited by itself with code 0 and printed a "@RESULT " line:
// a tool killed by a signal (a crashing plug-in during the scan) or one that ended without a
// result line has failed. Output is read as it arrives and taken line by line, so a UTF-8
// character split between two reads survives; each line is made safe (LogSafe.h) before it is
// looked at, so neither the progress and result texts nor the log carry a control character,
// a direction override or a byte that is not UTF-8 from a file name the tool printed. Every line
// that is not progress or the result (the tool's summary, its warnings and errors) goes to the log,
// so that a failed refresh can be explained there. Cancelling (cancel(), destroying the refresher,
// or stopThread) asks the tool to stop (SIGTERM, which lets it tidy up: a scan it stops does not
// count the plug-in it was loading as crashed) and kills it when it has not ended within
// kStopGraceMs; no tool process outlives a run.
//
// The owner installs the callbacks once, sets assetsOnly and libraryDir before each start and
// never starts a second run while one is running. A cancelled run still posts its finish, which
// may then run after the owner is gone: callbacks must check that their target still exists.
class LibraryRefresher : private juce::Thread
{
public:
    LibraryRefresher();
    ~LibraryRefresher() override; // stops the thread, waiting at most 5000 ms

    // How long a cancelled tool may take to stop before it is killed.
    static constexpr int kStopGraceMs = 2000;

    std::function<void (double fraction, const juce::String& text)> onProgress;
    std::function<void (const juce::String& message, bool ok)> onFinished;
    bool assetsOnly = false;
    juce::File libraryDir;

    // When set, the tool run instead of the one findRefreshExe finds (tests use stand-in tools).
    juce::File toolOverride;

    using juce::Thread::isThreadRunning;
    using juce::Thread::startThread;
    using juce::Thread::stopThread;

    // Asks a running refresh to end and returns at once, without waiting for the tool: the
    // refresher's thread stops it (SIGTERM, then SIGKILL after kStopGraceMs) and then posts its
    // finish, "Refresh cancelled.". Message thread.
    void cancel() { signalThreadShouldExit(); }

    // quor-refresh in the folder of the running executable: every build configuration puts the
    // tool beside the application (and curated-art beside the tool). A file with no path when
    // it is not there.
    static juce::File findRefreshExe();

    // quor-refresh in the given folder, or a file with no path when it is not there.
    static juce::File refreshExeIn (const juce::File& folder);

    // Handles one complete output line (no line feed, made safe as the run makes each line it
    // reads, see above): progress lines are posted to onProgress,
    // a result line replaces lastResult, any other line that is not blank is written to the log
    // as "quor-refresh: <line>". Called on the refresher's thread during a run.
    void emitLine (const juce::String& line, juce::String& lastResult);

private:
    void run() override;
    void finish_ (const juce::String& message, bool ok);
};
