#pragma once

// Runs the real quor-refresh with HOME pointing at a test folder and collects what it printed
// and how it ended.

#include <filesystem>
#include <string>
#include <sys/types.h>
#include <vector>

namespace refreshtest
{

struct ToolRun
{
    std::string out;
    std::string err; // without JUCE's version banner that debug builds print
    bool exitedNormally = false;
    int exitCode = -1;
    int signal = 0;

    std::vector<std::string> outLines() const;
    std::vector<std::string> progressLines() const;
    std::string resultLine() const; // the last "@RESULT " line, or empty
};

ToolRun runTool (const std::filesystem::path& home, const std::vector<std::string>& arguments);

// The same in two steps, for tests that stop the tool while it runs: startTool returns the
// tool's process id (-1 when it cannot be started); finishTool waits for it to end.
pid_t startTool (const std::filesystem::path& home, const std::vector<std::string>& arguments);
ToolRun finishTool (const std::filesystem::path& home, pid_t pid);

// The id of a running process whose command line holds `text`, or 0.
pid_t processMentioning (const std::string& text);

// Ended: gone, or a zombie that nobody has reaped yet.
bool hasEnded (pid_t pid);

// Waits at most timeoutMs for the process to end; true when it has.
bool endsWithin (pid_t pid, int timeoutMs);

} // namespace refreshtest
