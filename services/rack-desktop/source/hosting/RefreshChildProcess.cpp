/*
 * Runs one child process whose standard output and error share a single pipe. The pipe is read
 * through poll with a timeout, and the child is reaped through waitpid. The ended_ flag records
 * that the child has been reaped; after that, isRunning, kill and stop do nothing. The destructor
 * kills a child that has not been reaped and closes the pipe.
 */
#include "hosting/RefreshChildProcess.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

extern char** environ;

RefreshChildProcess::~RefreshChildProcess()
{
    if (!ended_)
        kill();
    if (outputFd_ >= 0)
        ::close (outputFd_);
}

bool RefreshChildProcess::start (const juce::StringArray& arguments)
{
    // pid_ is set by a successful spawn and not reset afterwards, so once a child has started,
    // later calls return false.
    if (arguments.isEmpty() || pid_ >= 0)
        return false;

    int fds[2];
    // Both pipe ends are close-on-exec. The dup2 copies onto descriptors 1 and 2 do not keep that
    // flag, so the child holds only those two.
    if (::pipe2 (fds, O_CLOEXEC) != 0)
        return false;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_adddup2 (&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2 (&actions, fds[1], STDERR_FILENO);

    std::vector<std::string> texts;
    for (const auto& argument : arguments)
        texts.push_back (argument.toStdString());
    std::vector<char*> argv;
    for (auto& text : texts)
        argv.push_back (text.data());
    argv.push_back (nullptr);

    // posix_spawn takes argv[0] as a path, without searching PATH, and passes the parent's
    // environment.
    const int error = ::posix_spawn (&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    // The parent's write end is closed right after spawning. read sees end of data only once every
    // process holding a write end has closed it.
    posix_spawn_file_actions_destroy (&actions);
    ::close (fds[1]);

    if (error != 0)
    {
        pid_ = -1;
        ::close (fds[0]);
        return false;
    }
    outputFd_ = fds[0];
    ended_ = false;
    return true;
}

RefreshChildProcess::ReadResult RefreshChildProcess::read (std::string& into, int timeoutMs)
{
    if (outputFd_ < 0)
        return ReadResult::endOfData;

    pollfd entry{ outputFd_, POLLIN, 0 };
    const int ready = ::poll (&entry, 1, timeoutMs);
    // A timeout or an interrupted poll means nothing to read yet. A hung-up pipe counts as ready,
    // and the read below then returns 0.
    if (ready == 0 || (ready < 0 && errno == EINTR))
        return ReadResult::nothing;

    char buffer[4096];
    // At most 4096 bytes are read per call. Incomplete lines stay in into for the caller to
    // finish.
    const auto count = ::read (outputFd_, buffer, sizeof (buffer));
    if (count > 0)
    {
        into.append (buffer, static_cast<size_t> (count));
        return ReadResult::data;
    }
    if (count < 0 && errno == EINTR)
        return ReadResult::nothing;

    ::close (outputFd_);
    // -1 marks the pipe closed, so later calls return endOfData at once. Read errors other than
    // EINTR end the output the same way.
    outputFd_ = -1;
    return ReadResult::endOfData;
}

bool RefreshChildProcess::isRunning()
{
    reap_ (false);
    return !ended_;
}

void RefreshChildProcess::kill()
{
    if (ended_)
        return;
    ::kill (pid_, SIGKILL);
    reap_ (true);
}

bool RefreshChildProcess::stop (int graceMs)
{
    if (ended_)
        return true;
    ::kill (pid_, SIGTERM);
    constexpr int pollMs = 10;
    // The child is polled every 10 ms; for example, a grace of 2000 ms allows up to 200 checks and
    // one final check. Only a child still running after that is killed, and only then does stop
    // return false.
    for (int waited = 0; waited < graceMs; waited += pollMs)
    {
        if (!isRunning())
            return true;
        ::usleep (pollMs * 1000);
    }
    if (!isRunning())
        return true;
    kill();
    return false;
}

void RefreshChildProcess::reap_ (bool wait)
{
    if (ended_)
        return;

    int status = 0;
    pid_t result;
    do
        result = ::waitpid (pid_, &status, wait ? 0 : WNOHANG);
    while (result < 0 && errno == EINTR);

    if (result == 0)
        return; // still running

    ended_ = true;
    // A death by signal, or a waitpid failure other than EINTR, counts as ended but not normally,
    // with exit code -1.
    exitedNormally_ = result == pid_ && WIFEXITED (status);
    exitCode_ = exitedNormally_ ? WEXITSTATUS (status) : -1;
}
