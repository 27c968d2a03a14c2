/*
 * Lists the *.json entries of a presets folder and sorts them by the native string of the file
 * name. The result therefore never depends on the order in which the file system returns entries.
 */
#include "quor/library/PresetListing.h"

#include <algorithm>

namespace quor::library
{
namespace fs = std::filesystem;

std::vector<fs::path> listPresetFiles (const fs::path& folder)
{
    std::vector<fs::path> files;
    std::error_code error;
    fs::directory_iterator it (folder, error);
    for (; !error && it != fs::directory_iterator(); it.increment (error))
        if (it->path().extension() == ".json")
            files.push_back (it->path());

    std::sort (files.begin(), files.end(),
               [] (const fs::path& a, const fs::path& b)
               { return a.filename().native() < b.filename().native(); });
    return files;
}

} // namespace quor::library
