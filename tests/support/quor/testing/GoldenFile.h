#pragma once

// Golden files: the exact bytes a writer must produce, kept in each folder's tests/data (tests
// find it through KAVRA_TEST_DATA_DIR).
//
// The one switch to regenerate them: run the tests with KAVRA_REGENERATE_GOLDEN=1. Each
// comparison then rewrites its golden file from the current output and passes; the changes
// show in version control.

#include <filesystem>
#include <string>

namespace quor::testing
{

// Whether the run rewrites golden files (KAVRA_REGENERATE_GOLDEN set, and not to "0").
bool regeneratingGolden();

// Compares `actual` with the golden file byte for byte (a gtest failure when they differ or
// the golden file is missing), or rewrites it when regenerating.
void expectMatchesGolden (const std::string& actual, const std::filesystem::path& golden);

} // namespace quor::testing
