#pragma once

// Golden files: the exact bytes a writer must produce, kept in each folder's tests/data (tests
// find it through KAVRA_TEST_DATA_DIR).
//
// The one switch to regenerate them: run the tests with KAVRA_REGENERATE_GOLDEN=1. Each
// comparison then rewrites its golden file from the current output and passes; the changes
// show in version control.

#include <filesystem>
#include <functional>
#include <string>

namespace quor::testing
{

// Whether the run rewrites golden files (KAVRA_REGENERATE_GOLDEN set, and not to "0").
bool regeneratingGolden();

// Compares `actual` with the golden file byte for byte (a gtest failure when they differ or
// the golden file is missing), or rewrites it when regenerating.
void expectMatchesGolden (const std::string& actual, const std::filesystem::path& golden);

// Compares the file `write` makes at the path it is given, in a fresh temporary folder, with the
// golden file, as expectMatchesGolden does.
void expectWritesGolden (const std::filesystem::path& golden,
                         const std::function<void (const std::filesystem::path& file)>& write);

// Reads the file at `from` and writes what it read at `to`, as a format's load and save do.
using Rewrite =
    std::function<void (const std::filesystem::path& from, const std::filesystem::path& to)>;

// For formats that keep what they do not know: a gtest failure unless rewriting the golden file
// into a fresh temporary folder gives back every byte. The golden file is only read here, so
// regenerating changes nothing.
void expectRewritesUnchanged (const std::filesystem::path& golden, const Rewrite& rewrite);

} // namespace quor::testing
