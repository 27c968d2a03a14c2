#include "SetFolderCopy.h"

namespace set_folder_copy
{
namespace fs = std::filesystem;

namespace
{
// Copies one entry found under `from`; links and special files are skipped.
bool copyEntry (const fs::directory_entry& entry, const fs::path& from, const fs::path& to)
{
    std::error_code error;
    const auto status = entry.symlink_status (error);
    if (error)
        return false;
    const auto target = to / entry.path().lexically_relative (from);
    if (fs::is_directory (status))
        return fs::create_directory (target, error) || !error;
    if (fs::is_regular_file (status))
        return fs::copy_file (entry.path(), target, error) && !error;
    return true;
}
} // namespace

bool copyOwnContent (const fs::path& from, const fs::path& to)
{
    std::error_code error;
    if (!fs::create_directory (to, error))
        return false;
    // The iterator never descends into a link to a folder.
    fs::recursive_directory_iterator it (from, fs::directory_options::none, error);
    for (; !error && it != fs::recursive_directory_iterator(); it.increment (error))
        if (!copyEntry (*it, from, to))
            return false;
    return !error;
}

} // namespace set_folder_copy
