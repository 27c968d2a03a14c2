/*
 * Starts this executable again as a child with fixed descriptors, waits for it by polling with a
 * bound, and on the child's side ties it to the tool and arms a one-shot alarm as its own
 * deadline. The tool calls startToolChild then waitForChild; the child calls tieToTool first, then
 * holds a ScopedLoadDeadline around its load.
 */
#include "ToolChild.h"

#include <juce_core/juce_core.h>

#include <cerrno>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace quor::scan
{
namespace
{
// it_interval stays zero, so the timer fires once: 1500 ms gives 1 s and 500000 µs, and 0 disarms
// it.
void setAlarm (int ms)
{
    itimerval timer{};
    timer.it_value.tv_sec = ms / 1000;
    timer.it_value.tv_usec = (ms % 1000) * 1000;
    ::setitimer (ITIMER_REAL, &timer, nullptr);
}
} // namespace

pid_t startToolChild (const std::vector<std::string>& arguments, int channelFd)
{
    std::vector<std::string> texts{ juce::File::getSpecialLocation (
                                        juce::File::currentExecutableFile)
                                        .getFullPathName()
                                        .toStdString() };
    texts.insert (texts.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& text : texts)
        argv.push_back (text.data());
    argv.push_back (nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // The child's descriptor 1 becomes a copy of its descriptor 2, the tool's standard error.
    posix_spawn_file_actions_adddup2 (&actions, STDERR_FILENO, STDOUT_FILENO);
    if (channelFd >= 0)
        posix_spawn_file_actions_adddup2 (&actions, channelFd, 3);
    pid_t pid = -1;
    // posix_spawn does no PATH search, so argv[0] must be the full path; it returns its error
    // rather than setting errno.
    const int error = ::posix_spawn (&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy (&actions);
    return error == 0 ? pid : -1;
}

std::optional<int> waitForChild (pid_t pid, int timeoutMs)
{
    constexpr int kPollMs = 10;
    int status = 0;
    // waited counts sleeps, not elapsed time: with timeoutMs 25 the checks run at 0, 10, 20 and
    // 30, and the kill follows the fourth.
    for (int waited = 0;; waited += kPollMs)
    {
        const pid_t result = ::waitpid (pid, &status, WNOHANG);
        if (result == pid || (result < 0 && errno != EINTR))
            return status;
        if (waited >= timeoutMs)
        {
            ::kill (pid, SIGKILL);
            // Reaping after the kill leaves no zombie; only EINTR retries.
            while (::waitpid (pid, &status, 0) < 0 && errno == EINTR)
            {
            }
            return std::nullopt;
        }
        ::usleep (kPollMs * 1000);
    }
}

void tieToTool (pid_t tool)
{
    ::prctl (PR_SET_PDEATHSIG, SIGKILL);
    // The tool may have ended before the line above ran: then no signal will come.
    if (::getppid() != tool)
        std::_Exit (0);
}

ScopedLoadDeadline::ScopedLoadDeadline (int limitMs)
{
    // A limit of 10000 ms arms the alarm for 15000 ms.
    setAlarm (limitMs + kGraceMs);
}

ScopedLoadDeadline::~ScopedLoadDeadline()
{
    setAlarm (0);
}

bool isCrashSignal (int signal)
{
    for (const int crash : { SIGSEGV, SIGABRT, SIGBUS, SIGILL, SIGFPE, SIGSYS, SIGTRAP })
        if (signal == crash)
            return true;
    return false;
}

} // namespace quor::scan
