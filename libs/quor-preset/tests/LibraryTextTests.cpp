/*
 * Tests the shared text form and the file helpers that LibraryText.h re-exports. One test pins the
 * exact bytes for key order, escapes, empty containers and numbers. Others show that an atomic
 * write replaces a file and leaves no temporary file behind, that a failed write keeps the old
 * file, and that a missing file reads differently from an empty one.
 */
#include "quor/preset/LibraryText.h"
#include "quor/testing/FileBytes.h"
#include "quor/testing/GoldenFile.h"
#include "quor/testing/TemporaryFolder.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace
{
using namespace quor::preset;
using nlohmann::json;
using quor::testing::namesIn;
using quor::testing::readFileBytes;
using quor::testing::TemporaryFolder;

TEST (LibraryText, KeysInByteOrderTwoBlankIndentEscapesAndOneLineFeed)
{
    json j;
    // Holds a tab, a control byte, a quotation mark and a backslash, which must be escaped, beside
    // non-ASCII bytes, which must pass unchanged.
    j["b"] = "\xc3\xa9\t\x01\"\\";
    // The keys are inserted out of order and span byte values: "B" (0x42) < "_" (0x5F) < "a" < "b"
    // < "c".
    j["B"] = json::object();
    j["_"] = json::array();
    j["a"] = 0.75;
    // A double with an integral value keeps ".0" in the output ("1.0"), unlike an integer.
    j["c"] = static_cast<double> (1.0f);
    EXPECT_EQ (toLibraryText (j), "{\n  \"B\": {},\n  \"_\": [],\n  \"a\": 0.75,\n  \"b\": "
                                  "\"\xc3\xa9\\t\\u0001\\\"\\\\\",\n  \"c\": 1.0\n}\n");
    EXPECT_EQ (toCompactText (json{ { "k", { 1, 2 } } }), R"({"k":[1,2]})");
}

TEST (LibraryText, AtomicWriteReplacesTheFileAndLeavesNoTemporaryFile)
{
    TemporaryFolder folder;
    ASSERT_TRUE (writeFileAtomically (folder / "f.json", "old"));
    ASSERT_TRUE (writeFileAtomically (folder / "f.json", "new"));
    EXPECT_EQ (readFileBytes (folder / "f.json"), "new");
    EXPECT_EQ (namesIn (folder.path()), std::vector<std::string>{ "f.json" });
}

TEST (LibraryText, AtomicWriteIntoAReadOnlyFolderFailsAndKeepsTheOldFile)
{
    // The root user can write into any folder, so the failing write this test needs would not
    // happen.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root ignores folder permissions";

    TemporaryFolder folder;
    ASSERT_TRUE (writeFileAtomically (folder / "f.json", "old"));
    // Read and execute rights alone allow no file to be created in the folder, so no temporary
    // file can be made and the write reports false.
    std::filesystem::permissions (folder.path(), std::filesystem::perms::owner_read |
                                                     std::filesystem::perms::owner_exec);
    EXPECT_FALSE (writeFileAtomically (folder / "f.json", "new"));
    std::filesystem::permissions (folder.path(), std::filesystem::perms::owner_all);
    EXPECT_EQ (readFileBytes (folder / "f.json"), "old");
    EXPECT_EQ (namesIn (folder.path()), std::vector<std::string>{ "f.json" });
}

TEST (LibraryText, ReadWholeFileOfAMissingFileIsNothing)
{
    TemporaryFolder folder;
    EXPECT_FALSE (readWholeFile (folder / "none").has_value());
    ASSERT_TRUE (writeFileAtomically (folder / "empty", ""));
    // A missing file gives no value, while an empty file gives an empty string: the two cases stay
    // distinct.
    EXPECT_EQ (readWholeFile (folder / "empty"), std::string{});
}

} // namespace
