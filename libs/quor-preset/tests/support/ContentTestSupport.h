#pragma once

// Helpers for the content library's tests: temporary folders and golden files.
//
// Golden files live in each library's tests/data. Run the tests with
// KAVRA_REGENERATE_GOLDEN=1 to rewrite them from the current output; the comparison then
// passes and the changed files show in version control.

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace quor::testing
{

inline std::string readFileBytes (const std::filesystem::path& file)
{
    std::ifstream in (file, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

inline void writeFileBytes (const std::filesystem::path& file, const std::string& bytes)
{
    std::filesystem::create_directories (file.parent_path());
    std::ofstream out (file, std::ios::binary | std::ios::trunc);
    out << bytes;
}

inline bool regeneratingGolden()
{
    const char* flag = std::getenv ("KAVRA_REGENERATE_GOLDEN");
    return flag != nullptr && std::string (flag) == "1";
}

// Compares bytes with a golden file in the data folder, byte for byte.
inline void expectMatchesGolden (const std::string& actual, const std::filesystem::path& golden)
{
    if (regeneratingGolden())
    {
        writeFileBytes (golden, actual);
        return;
    }
    ASSERT_TRUE (std::filesystem::exists (golden))
        << golden << " is missing; run with KAVRA_REGENERATE_GOLDEN=1 to create it";
    EXPECT_EQ (actual, readFileBytes (golden)) << "differs from " << golden;
}

// A fresh folder under the system's temporary folder, removed with everything in it.
class TemporaryFolder
{
public:
    TemporaryFolder()
    {
        static std::atomic<unsigned> counter{ 0 };
        const auto tag =
            std::to_string (std::random_device{}()) + "-" + std::to_string (counter.fetch_add (1));
        path_ = std::filesystem::temp_directory_path() / ("kavra-test-" + tag);
        std::filesystem::create_directories (path_);
    }

    ~TemporaryFolder()
    {
        std::error_code ignored;
        std::filesystem::permissions (path_, std::filesystem::perms::owner_all,
                                      std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all (path_, ignored);
    }

    TemporaryFolder (const TemporaryFolder&) = delete;
    TemporaryFolder& operator= (const TemporaryFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/ (const std::filesystem::path& child) const
    {
        return path_ / child;
    }

private:
    std::filesystem::path path_;
};

// The names in a folder, for checking that no temporary file was left behind.
inline std::vector<std::string> namesIn (const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator (folder))
        names.push_back (entry.path().filename().string());
    std::sort (names.begin(), names.end());
    return names;
}

} // namespace quor::testing
