/*
 * Reads a file whole by opening it with openRegularFile and passing the handle to readOpenedFile;
 * the limited reader turns a tooLarge refusal into a FileTooLarge exception.
 */
#include "quor/core/WholeFile.h"

#include "quor/core/FileInside.h"

#include <limits>

namespace quor::core
{
namespace
{
// The largest uint64_t, so the unlimited readers never reach their limit.
constexpr auto kNoLimit = std::numeric_limits<std::uint64_t>::max();
}

std::optional<std::string> readWholeFile (const std::filesystem::path& file)
{
    return readOpenedFile (openRegularFile (file), kNoLimit);
}

bool readWholeFile (const std::filesystem::path& file, std::vector<unsigned char>& out)
{
    return readOpenedFile (openRegularFile (file), kNoLimit, out);
}

// Integer division rounds the megabytes down: a 1,500,000-byte limit reads as 1 MB, and any limit
// under 1 MB as 0 MB.
FileTooLarge::FileTooLarge (const std::filesystem::path& file, std::uint64_t maxBytes)
    : std::runtime_error (file.string() + " is larger than " +
                          std::to_string (maxBytes / (1024 * 1024)) + " MB")
{
}

std::optional<std::string> readWholeFile (const std::filesystem::path& file, std::uint64_t maxBytes)
{
    FileRefusal why = FileRefusal::none;
    auto text = readOpenedFile (openRegularFile (file, &why), maxBytes, &why);
    if (why == FileRefusal::tooLarge)
        throw FileTooLarge (file, maxBytes);
    return text;
}

} // namespace quor::core
