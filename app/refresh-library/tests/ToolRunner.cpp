/*
 * Starts the refresh tool as a child process whose HOME is a test folder, collects its exit status
 * and captured output, and offers helpers that find and poll processes through /proc. startTool
 * redirects the child's stdout and stderr to .tool-out and .tool-err under that home, and
 * finishTool waits on the pid and reads those files back. Both calls need the same home, and a
 * second start in that home truncates the first run's files. runTool chains the two calls.
 */
#include "ToolRunner.h"

#include "quor/import/testing/PrintableLines.h"

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// This process's own environment, which is copied into the child's.
extern char** environ;

namespace refreshtest
{
using quor::import::testing::linesOf;

namespace
{
std::string contentOf (const std::filesystem::path& file)
{
    std::ifstream in (file, std::ios::binary);
    return { std::istreambuf_iterator<char> (in), {} };
}
} // namespace

std::vector<std::string> ToolRun::outLines() const
{
    return linesOf (out);
}

std::vector<std::string> ToolRun::progressLines() const
{
    std::vector<std::string> lines;
    for (const auto& line : outLines())
        if (line.rfind ("@PROGRESS ", 0) == 0)
            lines.push_back (line);
    return lines;
}

std::string ToolRun::resultLine() const
{
    std::string result;
    // Keeps the last @RESULT line, or an empty string when there is none.
    for (const auto& line : outLines())
        if (line.rfind ("@RESULT ", 0) == 0)
            result = line;
    return result;
}

pid_t startTool (const std::filesystem::path& home, const std::vector<std::string>& arguments)
{
    const auto outFile = home / ".tool-out";
    const auto errFile = home / ".tool-err";

    // The strings must outlive argv, which holds pointers into them. argv[0] is the tool's path.
    std::vector<std::string> texts{ KAVRA_QUOR_REFRESH_TOOL };
    texts.insert (texts.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& text : texts)
        argv.push_back (text.data());
    argv.push_back (nullptr);

    // Inherited HOME entries are dropped so the child sees only the test folder.
    std::vector<std::string> environment{ "HOME=" + home.string() };
    for (char** e = environ; *e != nullptr; ++e)
        if (std::strncmp (*e, "HOME=", 5) != 0)
            environment.emplace_back (*e);
    std::vector<char*> envp;
    for (auto& text : environment)
        envp.push_back (text.data());
    envp.push_back (nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                      0644);
    posix_spawn_file_actions_addopen (&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                      0644);
    // Run from the test HOME so that relative roots land there.
    posix_spawn_file_actions_addchdir_np (&actions, home.c_str());

    pid_t pid = -1;
    // posix_spawn reports failure through its return value. A failed spawn gives -1, and
    // finishTool then returns the ToolRun untouched.
    const int error = posix_spawn (&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy (&actions);
    return error == 0 ? pid : -1;
}

ToolRun finishTool (const std::filesystem::path& home, pid_t pid)
{
    ToolRun run;
    if (pid < 0)
        return run;

    int status = 0;
    waitpid (pid, &status, 0);
    run.exitedNormally = WIFEXITED (status);
    // A killed child gives exitedNormally false and exitCode -1. For example, SIGKILL gives signal
    // 9.
    run.exitCode = run.exitedNormally ? WEXITSTATUS (status) : -1;
    run.signal = WIFSIGNALED (status) ? WTERMSIG (status) : 0;
    run.out = contentOf (home / ".tool-out");
    // Lines starting with "JUCE v" are dropped so that tests can compare stderr exactly.
    for (const auto& line : linesOf (contentOf (home / ".tool-err")))
        if (line.rfind ("JUCE v", 0) != 0)
            run.err += line + "\n";
    return run;
}

ToolRun runTool (const std::filesystem::path& home, const std::vector<std::string>& arguments)
{
    return finishTool (home, startTool (home, arguments));
}

pid_t processMentioning (const std::string& text)
{
    for (const auto& entry : std::filesystem::directory_iterator ("/proc"))
    {
        const auto name = entry.path().filename().string();
        // Only numeric entries of /proc are processes.
        if (name.find_first_not_of ("0123456789") != std::string::npos)
            continue;
        auto cmdline = contentOf (entry.path() / "cmdline");
        std::replace (cmdline.begin(), cmdline.end(), '\0', ' ');
        // Returns the first match, skipping command lines that contain "processMentioning". When
        // nothing matches, the function returns 0.
        if (cmdline.find (text) != std::string::npos &&
            cmdline.find ("processMentioning") == std::string::npos)
            return static_cast<pid_t> (std::stol (name));
    }
    return 0;
}

bool hasEnded (pid_t pid)
{
    std::ifstream stat ("/proc/" + std::to_string (pid) + "/stat");
    std::string line;
    if (!std::getline (stat, line))
        return true;
    // The state letter follows the last ')' and a space, so names that contain ')' still parse.
    // For example, "123 (tool) Z" gives close 9 and the state at index 11. An unreadable stat file
    // and an unreaped zombie both count as ended.
    const auto close = line.rfind (')');
    return close != std::string::npos && line.size() > close + 2 && line[close + 2] == 'Z';
}

bool endsWithin (pid_t pid, int timeoutMs)
{
    // Polls every 10 ms and returns false once timeoutMs has passed.
    for (int waited = 0; !hasEnded (pid); waited += 10)
    {
        if (waited >= timeoutMs)
            return false;
        ::usleep (10000);
    }
    return true;
}

} // namespace refreshtest
