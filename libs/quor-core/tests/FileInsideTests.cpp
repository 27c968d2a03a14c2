/*
 * Tests the readers of files inside a given folder, and the whole-file readers. A fixture builds a
 * folder "set" with a sibling "outside" whose bytes must never come back. Each placement case puts
 * one kind of entry at a path, from a regular file to links, loops, FIFOs, devices and climbs,
 * then checks the refusal, the content and isRegularFileInside against each other. Other cases
 * check the size limit, that openRegularFile follows links yet refuses other kinds without a wait,
 * and that permission, name-length and descriptor failures come back as unopenable, never missing.
 */
#include "quor/core/FileInside.h"
#include "quor/core/WholeFile.h"
#include "quor/testing/FileBytes.h"
#include "quor/testing/FileFaults.h"
#include "quor/testing/OddFiles.h"
#include "quor/testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <iostream>

namespace
{
namespace fs = std::filesystem;
using quor::core::FileRefusal;

// A folder "set" with one thing placed at "set/<where>", and a folder "outside" beside it that
// links may point to. The outside file holds bytes the reader must never return.
class FileInsideTest : public ::testing::Test
{
protected:
    // Every case starts with an empty set/sub, plus outside files holding "outside …" bytes that a
    // wrong read would return.
    void SetUp() override
    {
        fs::create_directories (set / "sub");
        quor::testing::writeFileBytes (outside / "secret", "outside bytes");
        fs::create_directories (outside / "sub");
        quor::testing::writeFileBytes (outside / "sub" / "state", "outside state");
    }

    // The limit defaults to 1 << 20, which is 1 MiB, far above any content these cases write.
    std::optional<std::string> read (const fs::path& relative, FileRefusal& why,
                                     std::uint64_t limit = 1 << 20) const
    {
        return quor::core::readFileInside (set, relative, limit, &why);
    }

    quor::testing::TemporaryFolder folder;
    // These paths are built from `folder`, so `folder` must stay declared above them to be
    // constructed first.
    fs::path set = folder / "set";
    fs::path outside = folder / "outside";
};

// `place` returns false only when the system call that makes the entry fails, leaving errno set
// for the caller to inspect.
struct Placement
{
    const char* name;
    const char* relative; // what the reader is asked for
    std::function<bool (const fs::path& set, const fs::path& outside)> place;
    FileRefusal expected;
};

bool makeDevice (const fs::path& at)
{
    return ::mknod (at.c_str(), S_IFCHR | 0600, makedev (1, 3)) == 0; // like /dev/null
}

// Only the plain regular file is read. Every link is refused as notRegular, even one to a file
// inside the set, and a path leaving the set, by ".." or by being absolute, is refused as outside.
const Placement kPlacements[] = {
    { "a regular file", "sub/state",
      [] (auto& s, auto&) { return quor::testing::writeFileBytes (s / "sub/state", "mine"), true; },
      FileRefusal::none },
    { "a missing file", "sub/state", [] (auto&, auto&) { return true; }, FileRefusal::missing },
    { "a link to a file outside", "sub/state",
      [] (auto& s, auto& o) { return fs::create_symlink (o / "secret", s / "sub/state"), true; },
      FileRefusal::notRegular },
    { "a link to a file inside", "sub/state",
      [] (auto& s, auto&)
      {
          quor::testing::writeFileBytes (s / "real", "mine");
          return fs::create_symlink (s / "real", s / "sub/state"), true;
      },
      FileRefusal::notRegular },
    { "a folder that links outside", "sub/state",
      [] (auto& s, auto& o)
      {
          fs::remove (s / "sub");
          return fs::create_directory_symlink (o / "sub", s / "sub"), true;
      },
      FileRefusal::notRegular },
    { "a link loop", "sub/state",
      [] (auto& s, auto&) { return fs::create_symlink (s / "sub/state", s / "sub/state"), true; },
      FileRefusal::notRegular },
    { "a folder loop", "sub/state",
      [] (auto& s, auto&)
      {
          fs::remove (s / "sub");
          return fs::create_directory_symlink (s / "sub", s / "sub"), true;
      },
      FileRefusal::notRegular },
    { "a FIFO", "sub/state",
      [] (auto& s, auto&) { return ::mkfifo ((s / "sub/state").c_str(), 0600) == 0; },
      FileRefusal::notRegular },
    { "a device node", "sub/state", [] (auto& s, auto&) { return makeDevice (s / "sub/state"); },
      FileRefusal::notRegular },
    { "a folder", "sub", [] (auto&, auto&) { return true; }, FileRefusal::notRegular },
    { "a climb out", "../outside/secret", [] (auto&, auto&) { return true; },
      FileRefusal::outside },
    { "an absolute path", "/etc/hostname", [] (auto&, auto&) { return true; },
      FileRefusal::outside },
};

TEST_F (FileInsideTest, OnlyRegularFilesReachedThroughRealFoldersAreRead)
{
    for (const auto& placement : kPlacements)
    {
        SCOPED_TRACE (placement.name);
        // The set is rebuilt for each case, because some placements replace "sub" with a link that
        // would otherwise carry into the next case.
        fs::remove_all (set);
        fs::create_directories (set / "sub");
        // Only the FIFO and device placements can return false; the others return true through the
        // comma operator.
        if (!placement.place (set, outside))
        {
            // Making a device node takes a privilege that some containers withhold.
            if (errno != EPERM)
                ADD_FAILURE() << "could not place it: " << std::strerror (errno);
            continue;
        }

        // The reader must overwrite `why`: no case expects unreadable, so a `why` left untouched
        // fails the check below.
        FileRefusal why = FileRefusal::unreadable;
        const auto content = read (placement.relative, why); // a FIFO would block here
        EXPECT_EQ (why, placement.expected);
        // Content comes back exactly when the refusal is none, and isRegularFileInside must agree
        // on the same cases.
        EXPECT_EQ (content.has_value(), placement.expected == FileRefusal::none);
        if (content)
            EXPECT_EQ (*content, "mine");
        EXPECT_EQ (quor::core::isRegularFileInside (set, placement.relative),
                   placement.expected == FileRefusal::none);
    }
}

TEST_F (FileInsideTest, AFileOverTheLimitIsRefusedAndOneAtItIsRead)
{
    quor::testing::writeFileBytes (set / "sub/state", std::string (1000, 'x'));
    FileRefusal why{};
    // A 1000-byte file is over a 999 limit, yet a limit of 1000 reads it, so a file exactly at the
    // limit passes.
    EXPECT_FALSE (read ("sub/state", why, 999).has_value());
    EXPECT_EQ (why, FileRefusal::tooLarge);
    EXPECT_EQ (read ("sub/state", why, 1000)->size(), 1000u);
    EXPECT_EQ (why, FileRefusal::none);

    std::vector<unsigned char> bytes{ 1, 2 };
    // The byte-buffer overload empties its output on refusal: the prefilled {1, 2} must end up
    // empty.
    EXPECT_FALSE (quor::core::readFileInside (set, "sub/state", 10, bytes, &why));
    EXPECT_TRUE (bytes.empty());
}

// ru_maxrss is the process's peak resident size in kilobytes on Linux. It never falls, so the
// difference across a call bounds how much that call grew memory.
long peakResidentKilobytes()
{
    struct rusage usage
    {
    };
    ::getrusage (RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

TEST_F (FileInsideTest, AHugeSparseFileIsRefusedWithoutBeingRead)
{
    const auto path = set / "sub/state";
    {
        const int fd = ::open (path.c_str(), O_WRONLY | O_CREAT, 0600);
        ASSERT_GE (fd, 0);
        // ftruncate sets a 2 GiB size without writing data, so only a read into memory would use
        // that much.
        ASSERT_EQ (::ftruncate (fd, std::int64_t{ 2 } << 30), 0); // 2 GB of holes
        ::close (fd);
    }
    const auto before = peakResidentKilobytes();
    FileRefusal why{};
    // The limit of 256 << 20, which is 256 MiB, lies below the 2 GiB size, so the size alone must
    // refuse the file.
    EXPECT_FALSE (read ("sub/state", why, std::uint64_t{ 256 } << 20).has_value());
    EXPECT_EQ (why, FileRefusal::tooLarge);
    // 64 * 1024 kilobytes is 64 MiB, a quarter of the limit, so even a read stopped at the limit
    // would exceed it.
    EXPECT_LT (peakResidentKilobytes() - before, 64 * 1024) << "the file was read into memory";
}

TEST_F (FileInsideTest, WholeFileReadsFollowLinksButNeverOpenAFifo)
{
    quor::testing::writeFileBytes (set / "real", "mine");
    fs::create_symlink (set / "real", set / "link");
    ASSERT_EQ (::mkfifo ((set / "fifo").c_str(), 0600), 0);

    // The link is followed to "mine", while the FIFO is refused by both overloads; opening it
    // would hang the test.
    EXPECT_EQ (quor::core::readWholeFile (set / "link"), "mine");
    EXPECT_FALSE (quor::core::readWholeFile (set / "fifo").has_value());
    std::vector<unsigned char> bytes;
    EXPECT_FALSE (quor::core::readWholeFile (set / "fifo", bytes));
}

// The reader of files that may be links (the library's and the configuration folder's): a
// link to a regular file is followed, anything else is refused without a wait, and the file it
// keeps reads blocking again.
TEST_F (FileInsideTest, TheRegularFileReaderRefusesAnythingElseWithoutAWait)
{
    using namespace quor::testing;
    const ReadWatchdog watchdog (10);
    // Each odd kind of file is placed at its own name in the set and must be refused as notRegular
    // by openRegularFile and by readWholeFile alike.
    for (const auto kind : kOddFiles)
    {
        SCOPED_TRACE (nameOf (kind));
        const auto at = set / nameOf (kind);
        if (!placeOddFile (kind, at))
        {
            if (errno != EPERM)
                ADD_FAILURE() << "could not place it: " << std::strerror (errno);
            continue;
        }
        FileRefusal why{};
        EXPECT_FALSE (quor::core::openRegularFile (at, &why).isOpen());
        EXPECT_EQ (why, FileRefusal::notRegular);
        EXPECT_FALSE (quor::core::readWholeFile (at).has_value());
    }

    // Unlike readFileInside, which refuses every link, openRegularFile follows one even out of the
    // set.
    fs::create_symlink (outside / "secret", set / "link");
    const auto linked = quor::core::openRegularFile (set / "link");
    ASSERT_TRUE (linked.isOpen());
    // Both open paths must leave O_NONBLOCK clear on the descriptor they return.
    EXPECT_EQ (::fcntl (linked.descriptor(), F_GETFL) & O_NONBLOCK, 0);
    // The 13 bytes of "outside bytes" fit the limit of 100.
    EXPECT_EQ (quor::core::readOpenedFile (linked, 100), "outside bytes");

    quor::testing::writeFileBytes (set / "sub/state", "mine");
    const auto inside = quor::core::openFileInside (set, "sub/state");
    ASSERT_TRUE (inside.isOpen());
    EXPECT_EQ (::fcntl (inside.descriptor(), F_GETFL) & O_NONBLOCK, 0);
}

// A file that is there but that the system will not open is never taken for a missing one:
// it is refused as unopenable with the system's cause, for the file itself and for a folder on
// its way. Only a name that is not there is missing.
TEST_F (FileInsideTest, AFileTheSystemWillNotOpenIsNeverMissing)
{
    using quor::testing::runAsNobody;
    quor::testing::writeFileBytes (set / "sub/state", "mine");
    fs::create_directories (set / "locked");
    quor::testing::writeFileBytes (set / "locked/state", "mine");
    // Others get search permission on each folder down to sub, so "nobody" reaches sub/state but
    // cannot open it, having no permission bits. "locked" is owner-only, so nobody's search
    // through it fails.
    fs::permissions (folder.path(), fs::perms::others_exec, fs::perm_options::add);
    fs::permissions (set, fs::perms::others_exec, fs::perm_options::add);
    fs::permissions (set / "sub", fs::perms::others_exec, fs::perm_options::add);
    fs::permissions (set / "sub/state", fs::perms::none);
    fs::permissions (set / "locked", fs::perms::owner_all);

    // Each case's outcome from the reader, as one number: the refusal, and the cause's errno
    // times 16.
    const auto outcome = [this] (const fs::path& relative)
    {
        FileRefusal why{};
        std::error_code cause;
        std::vector<unsigned char> bytes;
        quor::core::readFileInside (set, relative, 1 << 20, bytes, &why, &cause);
        // Folds refusal and errno into one int, so a mismatch shows both; for example, an EACCES
        // cause of 13 adds 208 to the refusal's value.
        return static_cast<int> (why) + 16 * cause.value();
    };
    const auto expected = [] (FileRefusal why, int error)
    { return static_cast<int> (why) + 16 * error; };

    // A 300-byte name exceeds the common 255-byte limit on one name, and a missing file stays
    // missing, with no cause, for root and for nobody alike.
    const struct
    {
        const char* name;
        fs::path relative;
        bool asNobody;
        int expected;
    } cases[] = {
        { "a file without read permission", "sub/state", true,
          expected (FileRefusal::unopenable, EACCES) },
        { "a folder without search permission", "locked/state", true,
          expected (FileRefusal::unopenable, EACCES) },
        { "a name longer than the system allows", "sub/" + std::string (300, 'n'), false,
          expected (FileRefusal::unopenable, ENAMETOOLONG) },
        { "a missing file", "sub/none", false, expected (FileRefusal::missing, 0) },
        { "a missing file, as nobody", "sub/none", true, expected (FileRefusal::missing, 0) },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Cases that need no other user run in this process.
        if (!c.asNobody)
        {
            EXPECT_EQ (outcome (c.relative), c.expected);
            continue;
        }
        // The tests run as root in CI, who may open any file: the read runs as "nobody".
        const int got = runAsNobody ([&] { return std::min (outcome (c.relative), 254); });
        // A negative result from runAsNobody means this process cannot switch users, so the case
        // is skipped.
        if (got < 0)
        {
            std::cout << "[ skipped  ] " << c.name << ": not root, cannot run as nobody\n";
            continue;
        }
        // Outcome and expectation are both clamped at 254, so they are compared on the same
        // clamped scale.
        EXPECT_EQ (got, std::min (c.expected, 254));
    }
}

// Out of descriptors: the refusal says so, and the file is not taken for a missing one.
TEST_F (FileInsideTest, RunningOutOfDescriptorsIsNotAMissingFile)
{
    quor::testing::writeFileBytes (set / "sub/state", "mine");
    const int got = [&]
    {
        // The lowered descriptor limit is set in a child, so the test process keeps its own limit.
        const pid_t child = ::fork();
        if (child == 0)
        {
            // Descriptors 0, 1 and 2 are already open, so a limit of 3 makes any further open fail
            // with EMFILE.
            const rlimit none{ 3, 3 }; // stdin, stdout and stderr only
            ::setrlimit (RLIMIT_NOFILE, &none);
            FileRefusal why{};
            std::error_code cause;
            const auto file = quor::core::openFileInside (set, "sub/state", &why, &cause);
            ::_exit (!file.isOpen() && why == FileRefusal::unopenable && cause.value() == EMFILE
                         ? 0
                         : 1);
        }
        int status = 0;
        ::waitpid (child, &status, 0);
        // A child that did not exit normally, for example one that crashed, gives -1 and fails the
        // check.
        return WIFEXITED (status) ? WEXITSTATUS (status) : -1;
    }();
    EXPECT_EQ (got, 0);
}

} // namespace
