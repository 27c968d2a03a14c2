// juce::ChildProcess closes each descriptor it owns exactly once. JUCE 7.0.5 closed the pipe of
// a child whose output had been read twice: through the FILE it had opened on the pipe, then
// through the descriptor. The second close fails when nothing took the number in between, and
// closes another thread's file when something did.

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <ostream>

extern "C" int __real_close (int fd);
extern "C" int __real_fclose (FILE* file);

namespace
{
std::atomic<int> failedCloses{ 0 };
// Set by a case: the next fclose() opens a file right after it, as another thread may.
std::atomic<bool> openAfterNextFclose{ false };
std::atomic<int> openedAfterFclose{ -1 };
} // namespace

// Linked in place of close() and fclose() for every object of this program (--wrap).
extern "C" int __wrap_close (int fd)
{
    const int result = __real_close (fd);
    if (result != 0 && errno == EBADF)
        ++failedCloses;
    return result;
}

extern "C" int __wrap_fclose (FILE* file)
{
    const int result = __real_fclose (file);
    if (openAfterNextFclose.exchange (false))
        openedAfterFclose = ::open ("/dev/null", O_RDONLY | O_CLOEXEC);
    return result;
}

namespace
{
int openDescriptors()
{
    int count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator ("/proc/self/fd"))
        ++count;
    return count;
}

constexpr int kFinishMs = 10000; // a bound on a hung child, not a speed target

void readOutput (juce::ChildProcess& child)
{
    ASSERT_TRUE (child.start (juce::StringArray{ "/bin/sh", "-c", "echo hello" }));
    EXPECT_EQ (child.readAllProcessOutput(), "hello\n");
    EXPECT_TRUE (child.waitForProcessToFinish (kFinishMs));
}

void leaveOutputUnread (juce::ChildProcess& child)
{
    ASSERT_TRUE (child.start (juce::StringArray{ "/bin/sh", "-c", "echo hello" }));
    EXPECT_TRUE (child.waitForProcessToFinish (kFinishMs));
}

// Killed after its first line was read, as a dialog is when the program stops waiting.
void killAfterFirstLine (juce::ChildProcess& child)
{
    ASSERT_TRUE (child.start (juce::StringArray{ "/bin/sh", "-c", "echo started; exec sleep 60" }));
    char line[8] = {};
    ASSERT_EQ (child.readProcessOutput (line, sizeof (line)), 8);
    EXPECT_EQ (juce::String (line, sizeof (line)), "started\n");
    EXPECT_TRUE (child.kill());
    EXPECT_TRUE (child.waitForProcessToFinish (kFinishMs));
}

struct Use
{
    const char* name;
    void (*run) (juce::ChildProcess&);
};

void PrintTo (const Use& use, std::ostream* out)
{
    *out << use.name;
}

const Use kUses[] = {
    { "OutputRead", readOutput },
    { "OutputNotRead", leaveOutputUnread },
    { "ChildKilled", killAfterFirstLine },
};

// Each use of a child, alone and with a file opened the moment its pipe's FILE is closed (the
// number that close frees is the one the open gets).
class ChildProcessDescriptors : public ::testing::TestWithParam<std::tuple<Use, bool>>
{
};

TEST_P (ChildProcessDescriptors, AreEachClosedOnce)
{
    const auto [use, openBetween] = GetParam();
    const int before = openDescriptors();
    failedCloses = 0;
    openedAfterFclose = -1;
    {
        juce::ChildProcess child;
        use.run (child);
        openAfterNextFclose = openBetween;
    }
    openAfterNextFclose = false;

    EXPECT_EQ (failedCloses.load(), 0) << "a close failed: a descriptor was closed twice";
    if (const int other = openedAfterFclose; other >= 0)
    {
        EXPECT_NE (::fcntl (other, F_GETFD), -1) << "the file opened meanwhile was closed";
        ::close (other);
    }
    EXPECT_EQ (openDescriptors(), before) << "a descriptor was left open or closed for another";
}

INSTANTIATE_TEST_SUITE_P (Juce, ChildProcessDescriptors,
                          ::testing::Combine (::testing::ValuesIn (kUses), ::testing::Bool()),
                          [] (const auto& info)
                          {
                              return std::string (std::get<0> (info.param).name) +
                                     (std::get<1> (info.param) ? "_FileOpenedMeanwhile" : "");
                          });
} // namespace
