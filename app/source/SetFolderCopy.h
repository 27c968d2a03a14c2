#pragma once

#include <filesystem>
#include <optional>
#include <system_error>

// Copies a set folder's own content: real folders and regular files only. A symbolic link in
// the set (to a file, to a folder, or a loop), a FIFO, a socket or a device is left behind, so a
// copy never pulls files from outside the set into it, never lets a later write go through a
// link, never waits on a pipe and never walks a loop. A file the process may not read is linked
// into the copy instead (a hard link needs no read permission), so the copy still holds it
// byte for byte. Message thread (the set actions' file work).
namespace set_folder_copy
{

// What could not be copied: its path relative to the folder copied (empty for the new folder
// itself) and the system's cause.
struct CopyFailure
{
    std::filesystem::path relative;
    std::error_code cause;
};

// Creates `to` (which must not exist) with the content of `from`. Nothing when every entry was
// copied; otherwise the first failure, and `to` may hold part of the copy.
std::optional<CopyFailure> copyOwnContent (const std::filesystem::path& from,
                                           const std::filesystem::path& to);

} // namespace set_folder_copy
