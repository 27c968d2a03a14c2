#include "quor/core/AtomicFile.h"
#include "quor/core/FileError.h"
#include "quor/testing/FileFaults.h"
#include "quor/testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <random>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
namespace fs = std::filesystem;
using namespace quor::core;

using TempFolder = quor::testing::TemporaryFolder;

std::set<std::string> namesIn (const fs::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator (folder))
        names.insert (entry.path().filename().string());
    return names;
}

void touch (const fs::path& file)
{
    std::ofstream (file) << "x";
}

size_t temporaryFilesIn (const fs::path& folder)
{
    size_t count = 0;
    for (const auto& name : namesIn (folder))
        count += isTemporaryName (name) ? 1 : 0;
    return count;
}

// The id of a process that has certainly ended: a child that exited and was reaped.
pid_t endedProcessId()
{
    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit (0);
    int status = 0;
    ::waitpid (pid, &status, 0);
    return pid;
}

TEST (AtomicFile, TemporaryNamesAreRecognisedAndNothingElse)
{
    const auto own = temporaryPathBeside ("/x/project.json").filename().string();
    const auto image = temporaryPathBeside ("/x/art.png", ".png").filename().string();
    EXPECT_EQ (own.rfind (".project.json.tmp-" + std::to_string (::getpid()) + "-", 0), 0u);
    EXPECT_NE (own, temporaryPathBeside ("/x/project.json").filename().string());

    struct Case
    {
        std::string name;
        bool temporary;
    };
    const Case cases[] = {
        { own, true },
        { image, true },
        { ".project.json.tmp-1234-9f3a-0", true },
        { ".project.json.tmp-9f3a01-1c", true }, // the older form, without a process id
        { ".a.png.tmp-77-ab-3.png", true },
        { "project.json", false },
        { ".hidden", false },
        { "project.json.tmp-1234-9f3a-0", false }, // not hidden
        { ".project.json.tmp-", false },
        { ".tmp-1-a-1", false },                  // no target name
        { ".project.json.tmp-12-zz-1", false },   // not hexadecimal
        { ".project.json.tmp-1-a-1-2", false },   // too many fields
        { ".project.json.tmp-1-a-1.txt", false }, // another extension
        { ".project.json.tmp-1a-b-1", false },    // a process id that is not decimal
        { ".project.json.tmp-1-A-1", false },     // upper-case hexadecimal
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (isTemporaryName (c.name), c.temporary);
    }
}

// Target names up to the longest a file name may be, also of characters two bytes long: the
// temporary name beside each fits, so writes, copies and writers reach every target; the
// temporary name keeps a whole-character start of the target's, is recognised, and is swept
// once its writer has ended.
TEST (AtomicFile, ATargetNameOfAnyLengthGetsATemporaryNameThatFits)
{
    constexpr std::size_t kLongestName = 255;
    std::string accented;
    while (accented.size() + 2 <= kLongestName)
        accented += "\xc3\xa9"; // "é"
    const auto named = [] (std::size_t bytes)
    { return std::string (bytes - 9, 'x') + ".vststate"; };
    const struct
    {
        const char* name;
        std::string target;
    } cases[] = {
        { "1 byte", "a" },
        { "200 bytes", named (200) },
        { "232 bytes", named (232) },
        { "240 bytes", named (240) },
        { "255 bytes", named (kLongestName) },
        // Between them, the two cut their name inside a character and between two.
        { "254 bytes of two-byte characters", accented },
        { "255 bytes, a letter and two-byte characters", "a" + accented },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TempFolder folder;
        const auto target = folder.path() / c.target;
        for (const std::string_view suffix : { "", ".png" })
        {
            const auto name = temporaryPathBeside (target, suffix).filename().string();
            EXPECT_LE (name.size(), kLongestName);
            EXPECT_TRUE (isTemporaryName (name)) << name;
            const auto kept = name.substr (1, name.rfind (".tmp-") - 1);
            ASSERT_FALSE (kept.empty());
            EXPECT_EQ (c.target.rfind (kept, 0), 0u) << "not the start of the target's name";
            if (kept.size() < c.target.size())
            {
                EXPECT_NE (static_cast<unsigned char> (c.target[kept.size()]) & 0xc0, 0x80)
                    << "cut inside a character";
            }
        }

        ASSERT_TRUE (writeFileAtomically (target, "written"));
        std::ofstream (folder.path() / "source") << "copied";
        const int source = ::open ((folder.path() / "source").c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE (source, 0);
        std::error_code error;
        EXPECT_TRUE (copyFileAtomically (source, target, &error)) << error.message();
        ::close (source);
        std::string content;
        std::ifstream (target) >> content;
        EXPECT_EQ (content, "copied");
        EXPECT_TRUE (writeFileThrough (target, ".png",
                                       [] (const fs::path& temporary)
                                       { return !!(std::ofstream (temporary) << "drawn"); }));

        // A writer that ended mid-write leaves its temporary file; the next write sweeps it.
        const pid_t writer = ::fork();
        if (writer == 0)
        {
            touch (temporaryPathBeside (target));
            ::_exit (0);
        }
        ::waitpid (writer, nullptr, 0);
        EXPECT_EQ (temporaryFilesIn (folder.path()), 1u);
        ASSERT_TRUE (writeFileAtomically (target, "again"));
        EXPECT_EQ (namesIn (folder.path()), (std::set<std::string>{ c.target, "source" }));
    }
}

TEST (AtomicFile, RemovesOnlyTheTemporaryFilesOfEndedProcesses)
{
    TempFolder folder;
    const auto& f = folder.path();
    const auto ended = std::to_string (endedProcessId());
    const auto parent = std::to_string (::getppid()); // runs while this test runs
    const auto self = std::to_string (::getpid());

    const std::vector<std::string> stale{ ".project.json.tmp-" + ended + "-1f-0",
                                          ".project.json.tmp-2a-3", // older form
                                          ".art.png.tmp-" + ended + "-1f-1.png" };
    const std::set<std::string> kept{ ".project.json.tmp-" + parent + "-1f-0",
                                      ".project.json.tmp-" + self + "-1f-0", "project.json",
                                      ".project.json.tmp-" + ended + "-1f-0.txt",
                                      "notes.tmp-" + ended + "-1f-0" };
    for (const auto& name : stale)
        touch (f / name);
    for (const auto& name : kept)
        touch (f / name);
    fs::create_directories (f / "sub");
    touch (f / "sub" / stale.front());
    fs::create_directories (f / (".dir.tmp-" + ended + "-1f-0")); // a folder is never removed

    EXPECT_EQ (removeStaleTemporaries (f), stale.size());
    auto expected = kept;
    expected.insert ("sub");
    expected.insert (".dir.tmp-" + ended + "-1f-0");
    EXPECT_EQ (namesIn (f), expected);
    EXPECT_EQ (namesIn (f / "sub").size(), 1u);

    EXPECT_EQ (removeStaleTemporaries (f, true), 1u);
    EXPECT_TRUE (namesIn (f / "sub").empty());
    EXPECT_EQ (removeStaleTemporaries (f / "missing", true), 0u);
}

TEST (AtomicFile, FlushedWritesSweepTheirFolderDeferredOnesOnlyTheFirstTime)
{
    TempFolder folder;
    const auto& f = folder.path();
    const auto leftover = ".f.json.tmp-" + std::to_string (endedProcessId()) + "-1f-0";
    for (int write = 0; write < 2; ++write)
    {
        touch (f / leftover);
        ASSERT_TRUE (writeFileAtomically (f / "f.json", "flushed"));
        EXPECT_EQ (namesIn (f), (std::set<std::string>{ "f.json" }));
    }

    TempFolder batch;
    touch (batch.path() / leftover);
    ASSERT_TRUE (writeFileAtomically (batch.path() / "f.json", "one", Durability::Deferred));
    EXPECT_EQ (namesIn (batch.path()), (std::set<std::string>{ "f.json" }));
    touch (batch.path() / leftover); // left for the next refresh's sweep
    ASSERT_TRUE (writeFileAtomically (batch.path() / "f.json", "two", Durability::Deferred));
    EXPECT_EQ (namesIn (batch.path()), (std::set<std::string>{ "f.json", leftover }));
}

// Writers killed at any moment leave temporary files; the next write into the folder removes
// them all.
TEST (AtomicFile, LeftoversOfKilledWritersGoWithTheNextWrite)
{
    TempFolder folder;
    const auto target = folder.path() / "big.bin";
    const std::string bytes (4 << 20, 'k');
    std::mt19937 random (7);
    size_t mostLeftBehind = 0;
    for (int i = 0; i < 20; ++i)
    {
        const pid_t writer = ::fork();
        if (writer == 0)
            for (;;)
                (void) writeFileAtomically (target, bytes);
        // Half are killed as soon as a temporary file shows, half at some moment.
        if (i % 2 == 0)
            for (int waited = 0; temporaryFilesIn (folder.path()) == 0 && waited < 100000; ++waited)
                ::usleep (100); // at most 10 s
        else
            ::usleep (std::uniform_int_distribution<unsigned> (1000, 20000) (random));
        ::kill (writer, SIGKILL);
        ::waitpid (writer, nullptr, 0);
        mostLeftBehind = std::max (mostLeftBehind, temporaryFilesIn (folder.path()));
    }
    EXPECT_GT (mostLeftBehind, 0u) << "no writer was killed mid-write: the test proves nothing";

    ASSERT_TRUE (writeFileAtomically (target, "done"));
    EXPECT_EQ (namesIn (folder.path()), (std::set<std::string>{ "big.bin" }));
}
// A writer of its own file: the target changes only when the writer succeeds and the rename
// works, and no temporary file stays behind either way.
TEST (AtomicFile, WritingThroughATemporaryFileReplacesOnlyOnSuccess)
{
    struct Case
    {
        const char* name;
        bool writes;      // the writer puts bytes into the temporary file
        bool succeeds;    // the writer reports success
        bool targetIsDir; // the target is a folder with content, so the rename fails
        bool replaced;
    };
    const Case cases[] = {
        { "written", true, true, false, true },
        { "writer fails after writing", true, false, false, false },
        { "writer fails at once", false, false, false, false },
        { "rename fails", true, true, true, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TempFolder folder;
        const auto target = folder.path() / "art.png";
        if (c.targetIsDir)
        {
            fs::create_directories (target / "inside");
        }
        else
        {
            touch (target); // holds "x"
        }

        fs::path used;
        const bool result = writeFileThrough (target, ".png",
                                              [&] (const fs::path& temporary)
                                              {
                                                  used = temporary;
                                                  if (c.writes)
                                                      std::ofstream (temporary) << "new";
                                                  return c.succeeds;
                                              });
        EXPECT_EQ (result, c.replaced);
        EXPECT_EQ (used.parent_path(), folder.path());
        EXPECT_TRUE (isTemporaryName (used.filename().string()));
        EXPECT_EQ (used.extension(), ".png");
        EXPECT_EQ (namesIn (folder.path()), (std::set<std::string>{ "art.png" }));
        if (!c.targetIsDir)
        {
            std::ifstream in (target);
            std::string content;
            in >> content;
            EXPECT_EQ (content, c.replaced ? "new" : "x");
        }
    }
}

// A write or a copy that fails says why, in the system's words and in the musician's, and
// leaves the old file whole with no temporary file beside it.
TEST (AtomicFile, AFailedWriteOrCopyTellsItsCauseAndKeepsTheOldFile)
{
    using quor::testing::ReadOnlyMount;
    using quor::testing::ScopedFileSizeLimit;
    using quor::testing::SmallDisk;
    const std::string big (256 * 1024, 'b');
    const struct
    {
        const char* name;
        // Makes the fault for a target in `folder`; null when it cannot be made here.
        std::function<std::shared_ptr<void> (const fs::path& folder)> fault;
        int cause;
        const char* words;
    } cases[] = {
        { "a full disk",
          [] (const fs::path& folder)
          {
              auto disk = std::make_shared<SmallDisk> (folder, 128 * 1024);
              if (!disk->mounted())
                  return std::shared_ptr<void>();
              std::ofstream (folder / "target") << "old";
              disk->fill (0);
              return std::shared_ptr<void> (disk);
          },
          ENOSPC, "no space left on the drive" },
        { "a disk that fills up part-way",
          [] (const fs::path& folder)
          {
              auto disk = std::make_shared<SmallDisk> (folder, 512 * 1024);
              if (!disk->mounted())
                  return std::shared_ptr<void>();
              std::ofstream (folder / "target") << "old";
              disk->fill (64 * 1024);
              return std::shared_ptr<void> (disk);
          },
          ENOSPC, "no space left on the drive" },
        { "a read-only file system",
          [] (const fs::path& folder)
          {
              std::ofstream (folder / "target") << "old";
              auto mount = std::make_shared<ReadOnlyMount> (folder);
              return mount->mounted() ? std::shared_ptr<void> (mount) : nullptr;
          },
          EROFS, "read-only file system" },
        { "a file-size limit",
          [] (const fs::path& folder)
          {
              std::ofstream (folder / "target") << "old";
              return std::make_shared<ScopedFileSizeLimit> (64 * 1024);
          },
          EFBIG, "the file is larger than this system allows" },
        { "a folder at the name",
          [] (const fs::path& folder)
          {
              fs::create_directories (folder / "target" / "inside");
              return std::make_shared<int> (0);
          },
          EISDIR, "a folder is in the way" },
    };
    for (const bool copy : { false, true })
        for (const auto& c : cases)
        {
            SCOPED_TRACE (std::string (c.name) + (copy ? ", copied" : ", written"));
            TempFolder folder;
            const auto disk = folder.path() / "disk";
            fs::create_directories (disk);
            std::ofstream (folder.path() / "source", std::ios::binary) << big;
            const int source = ::open ((folder.path() / "source").c_str(), O_RDONLY | O_CLOEXEC);
            ASSERT_GE (source, 0);
            {
                const auto fault = c.fault (disk);
                if (fault == nullptr)
                {
                    std::cout << "[ skipped  ] " << c.name << ": cannot mount here; run as root\n";
                    ::close (source);
                    continue;
                }
                const auto before = namesIn (disk);
                std::error_code error;
                bool readFailed = true;
                const bool done =
                    copy ? copyFileAtomically (source, disk / "target", &error, &readFailed)
                         : writeFileAtomically (disk / "target", big, Durability::Flushed, &error);
                EXPECT_FALSE (done);
                EXPECT_EQ (error.value(), c.cause) << error.message();
                if (copy)
                {
                    EXPECT_FALSE (readFailed) << "the copy's fault was blamed on its source";
                }
                EXPECT_EQ (fileErrorText (error), c.words);
                EXPECT_EQ (namesIn (disk), before);
                if (fs::is_regular_file (disk / "target"))
                {
                    std::ifstream in (disk / "target");
                    std::string content;
                    in >> content;
                    EXPECT_EQ (content, "old");
                }
            }
            ::close (source);
        }
}

// A copy whose source cannot be read says so, with the system's cause, and leaves the old file
// whole with no temporary file beside it.
TEST (AtomicFile, ACopyWhoseSourceCannotBeReadSaysSo)
{
    const struct
    {
        const char* name;
        int flags;
        bool folder; // a folder's descriptor, else the file's
        int cause;
    } cases[] = {
        { "a folder", O_RDONLY | O_DIRECTORY, true, EISDIR },
        { "a file opened for writing only", O_WRONLY, false, EBADF },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TempFolder folder;
        const auto target = folder.path() / "target";
        std::ofstream (target) << "old";
        const int source =
            ::open ((c.folder ? folder.path() : target).c_str(), c.flags | O_CLOEXEC);
        ASSERT_GE (source, 0);
        std::error_code error;
        bool readFailed = false;
        EXPECT_FALSE (copyFileAtomically (source, target, &error, &readFailed));
        ::close (source);
        EXPECT_TRUE (readFailed);
        EXPECT_EQ (error.value(), c.cause) << error.message();
        EXPECT_EQ (namesIn (folder.path()), (std::set<std::string>{ "target" }));
        std::string content;
        std::ifstream (target) >> content;
        EXPECT_EQ (content, "old");
    }
}

// A copy takes the bytes of the file that was opened, from its start, whatever has come to its
// path since and wherever the descriptor was read to.
TEST (AtomicFile, ACopyTakesTheOpenedFile)
{
    TempFolder folder;
    const auto source = folder.path() / "source";
    std::ofstream (source) << "checked";
    const int fd = ::open (source.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE (fd, 0);
    char skip[3];
    ASSERT_EQ (::read (fd, skip, sizeof skip), 3);
    fs::remove (source);
    fs::create_symlink ("/etc/hostname", source);

    ASSERT_TRUE (copyFileAtomically (fd, folder.path() / "copy"));
    ::close (fd);
    std::ifstream in (folder.path() / "copy");
    std::string content;
    in >> content;
    EXPECT_EQ (content, "checked");
}
} // namespace
