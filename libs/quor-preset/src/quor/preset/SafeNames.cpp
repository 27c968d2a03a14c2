/*
 * Pure checks on the text alone that never touch the file system; both reject NUL and backslash
 * through one shared test.
 */
#include "quor/preset/SafeNames.h"

namespace quor::preset
{
namespace
{
bool hasForbiddenByte (std::string_view text)
{
    return text.find ('\0') != std::string_view::npos || text.find ('\\') != std::string_view::npos;
}
} // namespace

bool isPlainName (std::string_view name)
{
    return !name.empty() && name != "." && name != ".." && !hasForbiddenByte (name) &&
           name.find ('/') == std::string_view::npos;
}

bool isSafeRelativePath (std::string_view path)
{
    if (path.empty() || path.front() == '/' || hasForbiddenByte (path))
        return false;

    std::size_t start = 0;
    // Each '/'-separated part is compared whole, empty parts included ("a/" ends with one).
    // "a/../b" fails on its second part, while "a..b" passes.
    while (start <= path.size())
    {
        const auto end = std::min (path.find ('/', start), path.size());
        if (path.substr (start, end - start) == "..")
            return false;
        start = end + 1;
    }
    return true;
}

} // namespace quor::preset
