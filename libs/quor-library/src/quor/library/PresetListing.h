#pragma once

#include <filesystem>
#include <vector>

namespace quor::library
{

// The entries of a presets folder whose extension is exactly ".json", in file-name order (so
// indexes come out the same on every file system). Not recursive; the entries are not checked
// to be regular files. A missing or unreadable folder gives none; an error while listing ends
// the list there.
std::vector<std::filesystem::path> listPresetFiles (const std::filesystem::path& folder);

} // namespace quor::library
