#pragma once

// Whole files as byte strings, for tests that write inputs and read back outputs.

#include <filesystem>
#include <string>
#include <vector>

namespace quor::testing
{

// The bytes of a file; empty when it cannot be read.
std::string readFileBytes (const std::filesystem::path& file);

// Writes `bytes` as the whole file, creating its folders first.
void writeFileBytes (const std::filesystem::path& file, const std::string& bytes);

// The names in a folder in byte order, for checking that no temporary file was left behind.
std::vector<std::string> namesIn (const std::filesystem::path& folder);

} // namespace quor::testing
