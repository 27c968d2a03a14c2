#pragma once

#include <filesystem>
#include <optional>
#include <system_error>

// Copies a set folder's own content: real folders and regular files, and the symbolic links
// that stand directly in its real plugin-states folder. Such a link stands where the set names
// a state file, which it holds for a slot (Kavra never reads it): the copy gets a link with the
// same target text, read with readlink, never followed or opened, so a save over the set keeps
// it as it was. Every other link (to a file, to a folder, or a loop; plugin-states itself when
// it is one), FIFO, socket or device is left behind, so a copy never pulls files from outside
// the set into it, never makes a folder that a later write would pass through, never waits on a
// pipe and never walks a loop; the writer of state files never writes at a name a link holds.
// A file the process may not read is linked into the copy instead (a hard link needs no read
// permission), so the copy still holds it byte for byte. Message thread (the set actions' file
// work).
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
