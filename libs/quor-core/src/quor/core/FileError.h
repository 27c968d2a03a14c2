#pragma once

// Why a file operation failed, in the words a musician reads in a message: the cause the
// system gave, said plainly for the causes a save meets (a full or read-only drive, missing
// permission, a folder where a file belongs), the system's own text for any other.

#include <string>
#include <system_error>

namespace quor::core
{

// "no space left on the drive", "read-only file system", "permission denied", "a folder is in
// the way", "a file stands where a folder belongs", "the file is larger than this system
// allows", or the system's text for another cause (in lower case). Safe from any thread.
std::string fileErrorText (const std::error_code& error);

// The error_code of an errno value.
inline std::error_code systemError (int errorNumber)
{
    return { errorNumber, std::generic_category() };
}

} // namespace quor::core
