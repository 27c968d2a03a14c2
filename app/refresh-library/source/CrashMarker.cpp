#include "CrashMarker.h"

#include "Vst3Scan.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace quor::scan
{
namespace
{
constexpr std::array kStopSignals{ SIGTERM, SIGINT, SIGHUP };
constexpr int kPollMs = 20;

// Read by the signal handler. The path is written only while no handler of ours is installed;
// the probe's id is a lock-free atomic.
char markerPath[4096] = {};
std::atomic<pid_t> runningProbe{ 0 };
static_assert (std::atomic<pid_t>::is_always_lock_free);
std::array<struct sigaction, kStopSignals.size()> previousActions{};

extern "C" void tidyUpAndStop (int signal)
{
    if (const pid_t probe = runningProbe.load(); probe > 0)
        ::kill (probe, SIGKILL);
    if (markerPath[0] != '\0')
        ::unlink (markerPath);
    ::signal (signal, SIG_DFL);
    ::raise (signal);
}

bool isCrashSignal (int signal)
{
    for (const int crash : { SIGSEGV, SIGABRT, SIGBUS, SIGILL, SIGFPE, SIGSYS, SIGTRAP })
        if (signal == crash)
            return true;
    return false;
}

pid_t startProbe (const std::string& file)
{
    const auto self =
        juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();
    std::string tool = self.toStdString(), argument = kProbeArgument, target = file;
    char* argv[] = { tool.data(), argument.data(), target.data(), nullptr };

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen (&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int error = ::posix_spawn (&pid, argv[0], &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy (&actions);
    return error == 0 ? pid : -1;
}

// The child's wait status once it has ended, killing it when it takes longer than timeoutMs.
int waitForProbe (pid_t pid, int timeoutMs)
{
    int status = 0;
    for (int waited = 0;; waited += kPollMs)
    {
        const pid_t result = ::waitpid (pid, &status, WNOHANG);
        if (result == pid || (result < 0 && errno != EINTR))
            return status;
        if (waited >= timeoutMs)
        {
            ::kill (pid, SIGKILL);
            while (::waitpid (pid, &status, 0) < 0 && errno == EINTR)
            {
            }
            return 0; // taken as a load that did not crash
        }
        ::usleep (kPollMs * 1000);
    }
}
} // namespace

std::vector<std::string> readCrashMarker (const std::filesystem::path& marker)
{
    // JUCE writes the marker as UTF-16 with a byte-order mark; its reader decodes that.
    juce::StringArray lines;
    juce::File (juce::String::fromUTF8 (marker.c_str())).readLines (lines);
    std::vector<std::string> files;
    for (const auto& line : lines)
        if (line.trim().isNotEmpty())
            files.push_back (line.trim().toStdString());
    return files;
}

bool loadCrashesAlone (const std::string& file, int timeoutMs)
{
    const pid_t pid = startProbe (file);
    if (pid < 0)
        return false;
    runningProbe.store (pid);
    const int status = waitForProbe (pid, timeoutMs);
    runningProbe.store (0);
    return WIFSIGNALED (status) && isCrashSignal (WTERMSIG (status));
}

ScopedStopHandler::ScopedStopHandler (const std::filesystem::path& markerToRemove)
{
    const auto path = markerToRemove.string();
    if (path.size() < sizeof (markerPath))
        std::memcpy (markerPath, path.c_str(), path.size() + 1);

    struct sigaction action = {};
    action.sa_handler = tidyUpAndStop;
    sigemptyset (&action.sa_mask);
    for (const int signal : kStopSignals)
        sigaddset (&action.sa_mask, signal); // one stop at a time
    for (size_t i = 0; i < kStopSignals.size(); ++i)
    {
        ::sigaction (kStopSignals[i], &action, &previousActions[i]);
        if (previousActions[i].sa_handler == SIG_IGN) // started to ignore it (nohup): keep so
            ::sigaction (kStopSignals[i], &previousActions[i], nullptr);
    }
}

ScopedStopHandler::~ScopedStopHandler()
{
    for (size_t i = 0; i < kStopSignals.size(); ++i)
        ::sigaction (kStopSignals[i], &previousActions[i], nullptr);
    markerPath[0] = '\0';
}

} // namespace quor::scan
