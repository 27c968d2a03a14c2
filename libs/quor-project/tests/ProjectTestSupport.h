/*
 * Gives each test its own folder under the system temp directory, removed with all its contents
 * when the object is destroyed, and reads or writes whole files as raw bytes, creating missing
 * parent folders first.
 */
#pragma once

// Temporary set folders and whole-file helpers for the set format tests.

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

namespace quor::project::testing
{

class TempFolder
{
public:
    TempFolder()
    {
        std::random_device rd;
        // Two random numbers in the name keep the folders of separate tests apart.
        path_ = std::filesystem::temp_directory_path() /
                ("kavra-set-test-" + std::to_string (rd()) + std::to_string (rd()));
        std::filesystem::create_directories (path_);
    }
    ~TempFolder()
    {
        std::error_code ec;
        // Restores the owner's rights on the folder so removal can enter it; error codes keep the
        // destructor from throwing.
        std::filesystem::permissions (path_, std::filesystem::perms::owner_all,
                                      std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all (path_, ec);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

inline std::string readFile (const std::filesystem::path& p)
{
    std::ifstream in (p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void writeFile (const std::filesystem::path& p, const std::string& text)
{
    std::filesystem::create_directories (p.parent_path());
    std::ofstream (p, std::ios::binary) << text;
}

} // namespace quor::project::testing
