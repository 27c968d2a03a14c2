/*
 * Reads and writes whole files in binary mode so every byte, NUL and CR LF included, is kept, and
 * lists a folder's top-level names sorted so tests can compare them whatever order the file system
 * returns.
 */
#include "quor/testing/FileBytes.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace quor::testing
{

std::string readFileBytes (const std::filesystem::path& file)
{
    std::ifstream in (file, std::ios::binary);
    std::ostringstream content;
    // A file that cannot be opened yields an empty string.
    content << in.rdbuf();
    return content.str();
}

void writeFileBytes (const std::filesystem::path& file, const std::string& bytes)
{
    if (file.has_parent_path())
        std::filesystem::create_directories (file.parent_path());
    // trunc replaces any earlier content.
    std::ofstream out (file, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::vector<std::string> namesIn (const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator (folder))
        names.push_back (entry.path().filename().string());
    std::sort (names.begin(), names.end());
    return names;
}

} // namespace quor::testing
