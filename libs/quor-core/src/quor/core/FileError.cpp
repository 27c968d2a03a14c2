/*
 * Matches on default_error_condition, so a system_category code and a generic one with the same
 * errno give the same phrase; several errnos share a phrase. Any other cause falls back to the
 * system message.
 */
#include "quor/core/FileError.h"

#include <cctype>
#include <cerrno>

namespace quor::core
{

std::string fileErrorText (const std::error_code& error)
{
    switch (error.default_error_condition().value())
    {
        case ENOSPC:
        case EDQUOT:
            return "no space left on the drive";
        case EROFS:
            return "read-only file system";
        case EACCES:
        case EPERM:
            return "permission denied";
        case EISDIR:
        case EEXIST:
        case ENOTEMPTY:
            return "a folder is in the way";
        case ENOTDIR:
            return "a file stands where a folder belongs";
        case EFBIG:
            return "the file is larger than this system allows";
        default:
            break;
    }
    auto text = error.message();
    // The guard keeps an empty message from being indexed; only its first letter is lowered.
    if (!text.empty())
        text[0] = static_cast<char> (std::tolower (static_cast<unsigned char> (text[0])));
    return text;
}

} // namespace quor::core
