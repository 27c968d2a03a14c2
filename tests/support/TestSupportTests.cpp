/*
 * Tests the test-support helpers themselves: temporary folders, environment scopes, whole-file
 * bytes, golden files, read cases and waitFor. Expected failures of helpers are caught with
 * EXPECT_FATAL_FAILURE and EXPECT_NONFATAL_FAILURE, whose statements may not use local variables,
 * so cases copy their values into static ones first.
 */
#include "quor/testing/FileBytes.h"
#include "quor/testing/GoldenFile.h"
#include "quor/testing/ReadCases.h"
#include "quor/testing/TemporaryFolder.h"
#include "quor/testing/Waiting.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <chrono>

#include <unistd.h>

namespace
{
namespace fs = std::filesystem;
using namespace quor::testing;

TEST (TemporaryFolder, IsFreshAndGoesWithLockedContent)
{
    fs::path kept;
    {
        TemporaryFolder a;
        TemporaryFolder b;
        EXPECT_NE (a.path(), b.path());
        EXPECT_TRUE (fs::is_empty (a.path()));
        EXPECT_EQ (a.path(), fs::canonical (a.path()));

        writeFileBytes (a / "locked" / "deep" / "f", "x");
        // f can be read but not removed until the destructor restores write permission.
        fs::permissions (a / "locked" / "deep", fs::perms::owner_read | fs::perms::owner_exec);
        // No permission at all: the folder cannot even be listed, so removal depends on the
        // destructor adding them back before descending.
        fs::permissions (a / "locked", fs::perms::none);
        // The root itself is made unwritable too.
        fs::permissions (a.path(), fs::perms::owner_read | fs::perms::owner_exec);
        kept = a.path();
    }
    // The folder is gone even so.
    EXPECT_FALSE (fs::exists (kept));
}

TEST (ScopedEnvironmentVariable, SetsOrUnsetsAndRestores)
{
    ::setenv ("KAVRA_SUPPORT_TEST_VAR", "before", 1);
    {
        ScopedEnvironmentVariable set ("KAVRA_SUPPORT_TEST_VAR", std::string ("inside"));
        EXPECT_STREQ (std::getenv ("KAVRA_SUPPORT_TEST_VAR"), "inside");
        {
            // Unsetting inside a set scope; leaving it must bring back "inside", not the original
            // "before".
            ScopedEnvironmentVariable unset ("KAVRA_SUPPORT_TEST_VAR", std::nullopt);
            EXPECT_EQ (std::getenv ("KAVRA_SUPPORT_TEST_VAR"), nullptr);
        }
        EXPECT_STREQ (std::getenv ("KAVRA_SUPPORT_TEST_VAR"), "inside");
    }
    EXPECT_STREQ (std::getenv ("KAVRA_SUPPORT_TEST_VAR"), "before");
    ::unsetenv ("KAVRA_SUPPORT_TEST_VAR");
}

TEST (FileBytes, KeepEveryByteAndListNamesInOrder)
{
    TemporaryFolder folder;
    // Six bytes with a NUL, CR LF and 0xff; the length is given so the NUL does not end the
    // string.
    const std::string bytes ("a\0b\r\n\xff", 6);
    writeFileBytes (folder / "sub" / "b", bytes);
    writeFileBytes (folder / "a", "");
    EXPECT_EQ (readFileBytes (folder / "sub" / "b"), bytes);
    // A missing file reads as empty, not as an error.
    EXPECT_EQ (readFileBytes (folder / "missing"), "");
    // Only top-level names, sorted: "sub" is listed, its file "b" is not.
    EXPECT_EQ (namesIn (folder.path()), (std::vector<std::string>{ "a", "sub" }));
}

TEST (GoldenFile, RegeneratesOnlyWhenTheSwitchIsOn)
{
    struct Case
    {
        std::optional<std::string> flag;
        bool regenerates;
    };
    // Unset, empty and "0" leave regeneration off; any other value turns it on.
    for (const auto& c : { Case{ std::nullopt, false }, Case{ "", false }, Case{ "0", false },
                           Case{ "1", true }, Case{ "yes", true } })
    {
        SCOPED_TRACE (c.flag.value_or ("(unset)"));
        ScopedEnvironmentVariable flag ("KAVRA_REGENERATE_GOLDEN", c.flag);
        EXPECT_EQ (regeneratingGolden(), c.regenerates);
    }
}

TEST (GoldenFile, FailsOnAnyDifferenceAndOnAMissingFile)
{
    TemporaryFolder folder;
    ScopedEnvironmentVariable off ("KAVRA_REGENERATE_GOLDEN", std::nullopt);
    writeFileBytes (folder / "g", "line\n");

    expectMatchesGolden ("line\n", folder / "g");
    // CR LF against LF is a difference; it fails without stopping, since the comparison is
    // EXPECT_EQ.
    EXPECT_NONFATAL_FAILURE (expectMatchesGolden ("line\r\n", folder / "g"), "differs from");
    // The statement of EXPECT_FATAL_FAILURE may use no local variable.
    static fs::path missing;
    missing = folder / "none";
    // A missing golden file is a fatal failure because it is checked with ASSERT_TRUE.
    EXPECT_FATAL_FAILURE (expectMatchesGolden ("x", missing), "is missing");
}

TEST (GoldenFile, RegeneratingRewritesTheFileByteForByte)
{
    TemporaryFolder folder;
    writeFileBytes (folder / "g", "old");
    {
        ScopedEnvironmentVariable on ("KAVRA_REGENERATE_GOLDEN", std::string ("1"));
        // With the switch on, the golden file is replaced, trailing NUL included, and nothing is
        // compared.
        expectMatchesGolden (std::string ("new\0", 4), folder / "g");
    }
    EXPECT_EQ (readFileBytes (folder / "g"), std::string ("new\0", 4));
}

TEST (GoldenFile, WritingComparesTheWrittenFileWithTheGoldenOne)
{
    TemporaryFolder folder;
    ScopedEnvironmentVariable off ("KAVRA_REGENERATE_GOLDEN", std::nullopt);
    writeFileBytes (folder / "g", "line\n");
    static fs::path golden;
    golden = folder / "g";

    // A writer that produces the golden bytes passes; one that drops the line feed fails.
    expectWritesGolden (golden, [] (const fs::path& file) { writeFileBytes (file, "line\n"); });
    EXPECT_NONFATAL_FAILURE (
        expectWritesGolden (golden, [] (const fs::path& file) { writeFileBytes (file, "line"); }),
        "differs from");
}

TEST (GoldenFile, RewritingMustGiveBackEveryByte)
{
    TemporaryFolder folder;
    writeFileBytes (folder / "g.json", "{}\n");
    struct Case
    {
        const char* name;
        std::string written; // what the rewrite writes, whatever it read
        bool passes;
    };
    const Case cases[] = {
        { "same", "{}\n", true },
        { "lost line feed", "{}", false },
        { "nothing written", "", false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The statement of EXPECT_NONFATAL_FAILURE may use no local variable.
        static fs::path golden;
        static std::string written;
        golden = folder / "g.json";
        written = c.written;
        // The lambda captures nothing, uses the static written, and ignores the file it is handed.
        const auto rewrite = [] (const fs::path&, const fs::path& to)
        {
            // Writing nothing leaves the output missing, which reads back empty.
            if (!written.empty())
                writeFileBytes (to, written);
        };
        if (c.passes)
            expectRewritesUnchanged (golden, rewrite);
        else
            EXPECT_NONFATAL_FAILURE (expectRewritesUnchanged (golden, rewrite),
                                     "rewriting changed");
    }
}

// A reader that throws std::runtime_error with the text it is given, unless that is "ok".
void readOrThrowText (const std::string& text)
{
    if (text != "ok")
        throw std::runtime_error ("bad: " + text);
}

TEST (ReadCases, AnOutcomeOtherThanTheExpectedOneFails)
{
    struct Case
    {
        ReadCase read;
        bool passes;
    };
    // For "part of the error", "xyz" throws "bad: xyz", which contains "y"; for "other error",
    // "bad: x" does not contain "bad: y".
    const Case cases[] = {
        { { "fine", "ok", "" }, true },
        { { "error as expected", "x", "bad: x" }, true },
        { { "part of the error", "xyz", "y" }, true },
        { { "unexpected error", "x", "" }, false },
        { { "no error", "ok", "bad" }, false },
        { { "other error", "x", "bad: y" }, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.read.name);
        // The statement of EXPECT_NONFATAL_FAILURE may use no local variable.
        static ReadCase read;
        read = c.read;
        // An empty substring matches any failure message, so the failing cases check only that
        // some failure occurred.
        if (c.passes)
            expectReadOutcome (read, readOrThrowText);
        else
            EXPECT_NONFATAL_FAILURE (expectReadOutcome (read, readOrThrowText), "");
    }
}

TEST (Waiting, EndsAsSoonAsTheConditionHoldsAndOtherwiseNamesWhatItAwaited)
{
    using namespace std::chrono_literals;
    int checks = 0;
    int between = 0;
    // The condition holds on its third check; the callback between checks is expected to run
    // twice, once after each failed check.
    EXPECT_TRUE (waitFor (
        "the third check", [&] { return ++checks == 3; }, 10s, [&] { ++between; }));
    EXPECT_EQ (checks, 3);
    EXPECT_EQ (between, 2);

    const auto start = std::chrono::steady_clock::now();
    // The condition never holds, so the wait must last at least 200 ms, give false, and name what
    // was awaited in its message.
    const auto failed = waitFor (
        "the name box to take the keyboard focus", [] { return false; }, 200ms);
    EXPECT_FALSE (failed);
    EXPECT_GE (std::chrono::steady_clock::now() - start, 200ms);
    EXPECT_STREQ (failed.message(),
                  "timed out after 200 ms waiting for the name box to take the keyboard focus");
}

} // namespace
