/*
 * Reads the scan's crash marker, loads a named plug-in alone in a probe child to see whether it
 * crashes, and installs stop-signal handlers that clean up on SIGTERM, SIGINT or SIGHUP. The
 * handler shares two globals with the rest of the file. One is the marker path, set before the
 * handlers are installed and cleared after they are restored. The other is the running probe's id,
 * set only while loadAlone waits.
 */
#include "CrashMarker.h"

#include "JucePaths.h"
#include "ToolChild.h"
#include "Vst3Scan.h"
#include "hosting/SupportFolders.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/wait.h>
#include <unistd.h>

namespace quor::scan
{
namespace
{
constexpr std::array kStopSignals{ SIGTERM, SIGINT, SIGHUP };

// Read by the signal handler. The path is written only while no handler of ours is installed;
// the probe's id is a lock-free atomic.
char markerPath[4096] = {};
std::atomic<pid_t> runningProbe{ 0 };
static_assert (std::atomic<pid_t>::is_always_lock_free);
std::array<struct sigaction, kStopSignals.size()> previousActions{};

// The stop signal stays blocked while this runs, so the raise after restoring the default takes
// effect once the handler returns and ends the process by that signal.
extern "C" void tidyUpAndStop (int signal)
{
    if (const pid_t probe = runningProbe.load(); probe > 0)
        ::kill (probe, SIGKILL);
    if (markerPath[0] != '\0')
        ::unlink (markerPath);
    ::signal (signal, SIG_DFL);
    ::raise (signal);
}

pid_t startProbe (const std::string& file, int timeoutMs)
{
    return startToolChild (
        { kProbeArgument, file, std::to_string (::getpid()), std::to_string (timeoutMs) });
}

} // namespace

juce::StringArray readScanFileLines (const std::filesystem::path& file)
{
    juce::StringArray lines;
    lines.addLines (quor::app::readRegularFileText (quor::assetimport::toJuceFile (file)));
    return lines;
}

std::vector<std::string> readCrashMarker (const std::filesystem::path& marker)
{
    std::vector<std::string> files;
    for (const auto& line : readScanFileLines (marker))
        if (line.trim().isNotEmpty())
            files.push_back (line.trim().toStdString());
    return files;
}

AloneLoad loadAlone (const std::string& file, int timeoutMs)
{
    const pid_t pid = startProbe (file, timeoutMs);
    // A probe that could not be started counts as a returned load.
    if (pid < 0)
        return AloneLoad::returned;
    runningProbe.store (pid);
    const auto status = waitForChild (pid, timeoutMs);
    runningProbe.store (0);
    // No status from waitForChild, or death by SIGALRM, means the load ran past its limit.
    if (!status || (WIFSIGNALED (*status) && WTERMSIG (*status) == SIGALRM)) // its own limit
        return AloneLoad::timedOut;
    return WIFSIGNALED (*status) && isCrashSignal (WTERMSIG (*status)) ? AloneLoad::crashed
                                                                       : AloneLoad::returned;
}

ScopedStopHandler::ScopedStopHandler (const std::filesystem::path& markerToRemove)
{
    const auto path = markerToRemove.string();
    // The copy includes the terminating null, so the handler reads a whole C string.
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
        // The previous action shows whether the signal was ignored; putting it back keeps it
        // ignored.
        if (previousActions[i].sa_handler == SIG_IGN) // started to ignore it (nohup): keep so
            ::sigaction (kStopSignals[i], &previousActions[i], nullptr);
    }
}

ScopedStopHandler::~ScopedStopHandler()
{
    for (size_t i = 0; i < kStopSignals.size(); ++i)
        ::sigaction (kStopSignals[i], &previousActions[i], nullptr);
    // Cleared only after the old handlers are back, so no handler of ours reads it while it
    // changes.
    markerPath[0] = '\0';
}

} // namespace quor::scan
