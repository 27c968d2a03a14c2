/*
 * Compares bytes a test produced with a golden file or, when the environment switch is on, writes
 * them as the new golden file and checks nothing. The write and rewrite helpers produce a file in
 * a temporary folder under the golden file's own name and compare what lands there.
 */
#include "quor/testing/GoldenFile.h"

#include "quor/testing/FileBytes.h"
#include "quor/testing/TemporaryFolder.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string_view>

namespace quor::testing
{

bool regeneratingGolden()
{
    const char* flag = std::getenv ("KAVRA_REGENERATE_GOLDEN");
    // Any value but an empty one or "0" turns it on, so "yes" counts.
    return flag != nullptr && std::string_view (flag) != "" && std::string_view (flag) != "0";
}

void expectMatchesGolden (const std::string& actual, const std::filesystem::path& golden)
{
    if (regeneratingGolden())
    {
        writeFileBytes (golden, actual);
        return;
    }
    // ASSERT_TRUE returns from this function on failure, so a missing file is not also reported as
    // differing.
    ASSERT_TRUE (std::filesystem::exists (golden))
        << golden << " is missing; run with KAVRA_REGENERATE_GOLDEN=1 to create it";
    EXPECT_EQ (actual, readFileBytes (golden)) << "differs from " << golden;
}

void expectWritesGolden (const std::filesystem::path& golden,
                         const std::function<void (const std::filesystem::path& file)>& write)
{
    TemporaryFolder folder;
    const auto file = folder / golden.filename();
    write (file);
    expectMatchesGolden (readFileBytes (file), golden);
}

void expectRewritesUnchanged (const std::filesystem::path& golden, const Rewrite& rewrite)
{
    TemporaryFolder folder;
    const auto again = folder / golden.filename();
    // If rewrite writes nothing, the file reads back empty and the comparison fails.
    rewrite (golden, again);
    EXPECT_EQ (readFileBytes (again), readFileBytes (golden)) << "rewriting changed " << golden;
}

} // namespace quor::testing
