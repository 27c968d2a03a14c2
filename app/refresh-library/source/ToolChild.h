#pragma once

// The tool's own children: this executable started again to load plug-ins away from the run
// (the scan's load worker and the check of an unfinished load). A child must never outlive the
// tool nor run without end, whoever kills the tool and however: it is tied to the tool and
// bounded by a time limit of its own, beyond the limit the tool itself keeps. Main thread of
// the tool, and of the child.

#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace quor::scan
{

// Starts this executable with the arguments (after its own path). Its standard input is
// /dev/null and its standard output goes to the tool's standard error, so nothing a plug-in
// prints can pass for the tool's protocol; channelFd, when not -1, becomes its descriptor 3.
// Returns the process id, or -1 when it could not be started.
pid_t startToolChild (const std::vector<std::string>& arguments, int channelFd = -1);

// Waits at most timeoutMs for the child to end and returns its wait status; when it has not
// ended by then, kills it (SIGKILL), reaps it and returns nothing.
std::optional<int> waitForChild (pid_t pid, int timeoutMs);

// Called first in a child: it is killed (SIGKILL) when the tool ends, and ends at once when
// the tool, whose process id it was given, has ended already.
void tieToTool (pid_t tool);

// While it lives, the child ends by SIGALRM once limitMs and a grace have passed: its own
// bound on a load, for when the tool's kill does not come.
class ScopedLoadDeadline
{
public:
    explicit ScopedLoadDeadline (int limitMs);
    ~ScopedLoadDeadline();
    ScopedLoadDeadline (const ScopedLoadDeadline&) = delete;
    ScopedLoadDeadline& operator= (const ScopedLoadDeadline&) = delete;

    // Past the tool's own limit: long enough that the tool's kill, and its verdict, come first.
    static constexpr int kGraceMs = 5000;
};

// Whether a signal that ended a child is one of a crash (segmentation fault, abort, bus
// error, illegal instruction, arithmetic error, bad system call or trap).
bool isCrashSignal (int signal);

} // namespace quor::scan
