#include "quor/core/WholeFile.h"

#include "quor/core/FileInside.h"

#include <limits>

namespace quor::core
{
namespace
{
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

} // namespace quor::core
