#include "SetFolderCopy.h"

#include <unistd.h>

namespace set_folder_copy
{
namespace fs = std::filesystem;

namespace
{
// A regular file: copied, or linked when the process may not read it.
std::error_code copyFile (const fs::path& from, const fs::path& to)
{
    std::error_code error;
    if (fs::copy_file (from, to, error) && !error)
        return {};
    const bool denied =
        error == std::errc::permission_denied || error == std::errc::operation_not_permitted;
    if (denied && ::link (from.c_str(), to.c_str()) == 0)
        return {};
    return error;
}

// Copies one entry found under `from`: folders and files; links and special files are left
// behind.
std::error_code copyEntry (const fs::directory_entry& entry, const fs::path& to)
{
    std::error_code error;
    const auto status = entry.symlink_status (error);
    if (error)
        return error;
    if (fs::is_directory (status))
        fs::create_directory (to, error);
    else if (fs::is_regular_file (status))
        error = copyFile (entry.path(), to);
    return error;
}
} // namespace

std::optional<CopyFailure> copyOwnContent (const fs::path& from, const fs::path& to)
{
    std::error_code error;
    if (!fs::create_directory (to, error))
        return CopyFailure{ {}, error ? error : std::make_error_code (std::errc::file_exists) };
    // The iterator never descends into a link to a folder.
    fs::path relative;
    fs::recursive_directory_iterator it (from, fs::directory_options::none, error);
    for (; !error && it != fs::recursive_directory_iterator(); it.increment (error))
    {
        relative = it->path().lexically_relative (from);
        if (const auto failed = copyEntry (*it, to / relative); failed)
            return CopyFailure{ relative, failed };
    }
    if (error)
        return CopyFailure{ relative, error };
    return std::nullopt;
}

} // namespace set_folder_copy
