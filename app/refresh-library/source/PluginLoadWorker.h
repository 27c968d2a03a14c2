#pragma once

// The scan's plug-in loads, made in a child process of the tool (the load worker) with a time
// limit on each. A plug-in whose load does not return within the limit cannot be stopped
// inside the process that loads it, so the loads happen in a worker that the tool can kill:
// the worker is then killed, the plug-in remembered as timed out (the scanner blacklists it,
// as JUCE does with every file this scanner says it could not load) and a new worker takes the
// next load. One worker serves a whole scan, so a scan costs one process start, not one per
// plug-in; none is started when there is nothing to load.
//
// A crash in the worker ends the tool by the same signal, as a crash during an in-process load
// would: the scan's crash marker then names the plug-in, and the next run checks it alone.
//
// Worker protocol over a socket pair (descriptor 3 in the worker): the worker says it is ready
// with an empty line; then, for each load, the tool sends the plug-in file's bytes in
// hexadecimal (a file name may hold a line feed, or bytes that are not UTF-8) and a line feed and
// the worker answers with one line of XML per plug-in type it found (JUCE's
// PluginDescription), then an empty line. A load's limit runs from its request to its answer.

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <sys/types.h>

namespace quor::scan
{

// The limit on one plug-in's load unless the tool is told otherwise.
inline constexpr int kDefaultLoadLimitMs = 30000;

// JUCE's VST3 format among the manager's, or nullptr when it has none.
juce::AudioPluginFormat* findVst3 (juce::AudioPluginFormatManager& formats);

// The first argument that makes the tool a load worker: "--load-worker <tool's id> <limit ms>".
inline constexpr const char* kLoadWorkerArgument = "--load-worker";

// The worker's side: answers load requests on descriptor 3 until the tool closes it. Returns
// the worker's exit code.
int runLoadWorker (pid_t tool, int limitMs);

// The tool's side, handed to the scanner's plug-in list (which owns it). Main thread of the
// tool. The worker ends when this is destroyed.
class WorkerPluginLoader final : public juce::KnownPluginList::CustomScanner
{
public:
    // onTimedOut is called with each file whose load ran past limitMs.
    WorkerPluginLoader (int limitMs, std::function<void (const juce::String& file)> onTimedOut);
    ~WorkerPluginLoader() override;

    // True when the load returned (result holds what it found, maybe nothing); false when it
    // timed out, which makes JUCE's list blacklist the file.
    bool findPluginTypesFor (juce::AudioPluginFormat& format,
                             juce::OwnedArray<juce::PluginDescription>& result,
                             const juce::String& fileOrIdentifier) override;

private:
    enum class Answer
    {
        complete,
        timedOut,
        workerEnded
    };

    bool startWorker_();
    // The worker ended during a load: a crash ends the tool alike (see above); what
    // findPluginTypesFor returns otherwise.
    bool afterTheWorkerEnded_ (const juce::String& file);
    // Sends the request (none when empty) and waits at most limitMs for a complete answer.
    Answer request_ (const std::string& request, int limitMs, std::string& reply);
    void endWorker_ (bool kill);
    [[noreturn]] static void endLikeTheWorker_ (int signal);

    const int limitMs_;
    const std::function<void (const juce::String&)> onTimedOut_;
    pid_t worker_ = -1;
    int channel_ = -1;
    int endStatus_ = 0; // the wait status of the worker that ended last
};

} // namespace quor::scan
