#include "quor/preset/LibraryText.h"

#include <array>
#include <atomic>
#include <fstream>
#include <random>
#include <sstream>

namespace quor::preset
{
namespace
{
std::string dumpWith (const nlohmann::json& value, int indent)
{
    return value.dump (indent, ' ', false, nlohmann::json::error_handler_t::strict);
}

} // namespace

std::string toLibraryText (const nlohmann::json& value)
{
    return toIndentedText (value) + '\n';
}

std::string toIndentedText (const nlohmann::json& value)
{
    return dumpWith (value, 2);
}

std::string toCompactText (const nlohmann::json& value)
{
    return dumpWith (value, -1);
}

std::optional<std::string> readWholeFile (const std::filesystem::path& file)
{
    std::ifstream in (file, std::ios::binary);
    if (!in.is_open())
        return std::nullopt;

    // One read of the whole file when its size is known, then whatever follows (a file that
    // grew meanwhile, or one whose size the system does not report).
    std::string content;
    std::error_code sizeError;
    const auto size = std::filesystem::file_size (file, sizeError);
    if (!sizeError && size > 0)
    {
        content.resize (static_cast<std::size_t> (size));
        in.read (content.data(), static_cast<std::streamsize> (size));
        content.resize (static_cast<std::size_t> (in.gcount()));
    }

    std::array<char, 4096> buffer;
    while (in.good())
    {
        in.read (buffer.data(), static_cast<std::streamsize> (buffer.size()));
        content.append (buffer.data(), static_cast<std::size_t> (in.gcount()));
    }
    if (in.bad())
        return std::nullopt;
    return content;
}

} // namespace quor::preset
