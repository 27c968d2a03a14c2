#pragma once

#include <filesystem>

// Copies a set folder's own content: real folders and regular files only. A symbolic link in
// the set (to a file, to a folder, or a loop), a FIFO, a socket or a device is left behind, so a
// copy never pulls files from outside the set into it, never waits on a pipe and never walks a
// loop. Message thread (the set actions' file work).
namespace set_folder_copy
{

// Creates `to` (which must not exist) with the content of `from`. False when anything that is
// copied fails; `to` may then hold part of the copy.
bool copyOwnContent (const std::filesystem::path& from, const std::filesystem::path& to);

} // namespace set_folder_copy
