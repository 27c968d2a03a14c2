/*
 * Walks the discovery roots of one kind for files. A leading "~" in each root path is replaced by
 * the home folder, and missing roots are skipped. walkDir then recurses through real folders only.
 * One seen set, keyed by canonical path, is shared by all roots of the call, so a file reached
 * twice is listed once, under its first path.
 */
#include "quor/import/NksDiscovery.h"

#include <cstdlib>
#include <set>
#include <system_error>

namespace quor::import
{
namespace fs = std::filesystem;

namespace
{

constexpr const char* kPresetMetadata = "preset_metadata";

std::string homeFolder()
{
    if (const char* home = std::getenv ("HOME"))
        return home;
    if (const char* profile = std::getenv ("USERPROFILE"))
        return profile;
    return {};
}

std::string expandHome (const std::string& path)
{
    // Only the leading "~" is replaced: with HOME=/Users/a, "~/Documents" becomes
    // "/Users/a/Documents"; with no home variable set it becomes "/Documents".
    if (!path.empty() && path.front() == '~')
        return homeFolder() + path.substr (1);
    return path;
}

bool isNksFile (const fs::path& file)
{
    const auto extension = file.extension();
    return extension == ".nksf" || extension == ".nksfx";
}

// Two routes to one file (a folder reached from two roots, "..", links above the roots) give
// one key. When the path cannot be resolved the listed path stands for itself.
std::string seenKey (const fs::path& file)
{
    std::error_code error;
    // weakly_canonical resolves the part of the path that exists and normalises the rest, so a
    // path that vanished mid-walk still gets a key.
    auto canonical = fs::weakly_canonical (file, error);
    return error ? file.string() : canonical.string();
}

void addFile (const fs::path& file, std::set<std::string>& seen, std::vector<fs::path>& out)
{
    if (seen.insert (seenKey (file)).second)
        out.push_back (file);
}

void walkDir (const fs::path& dir, std::set<std::string>& seen, std::vector<fs::path>& out,
              bool nksOnly)
{
    // macOS mounts the system volume's data a second time under this folder.
    if (dir.native().starts_with ("/System/Volumes"))
        return;

    std::error_code error;
    // Folders that cannot be read are skipped instead of failing the walk.
    fs::directory_iterator it (dir, fs::directory_options::skip_permission_denied, error);
    if (error)
        return;

    for (const fs::directory_iterator end; it != end; it.increment (error))
    {
        if (error)
            return;

        std::error_code typeError;
        // symlink_status describes a link itself, so a link counts as neither a regular file nor a
        // directory here and is skipped, which keeps link loops out of the walk.
        const auto status = it->symlink_status (typeError);
        if (typeError)
            continue;

        if (fs::is_regular_file (status))
        {
            if (!nksOnly || isNksFile (it->path()))
                addFile (it->path(), seen, out);
        }
        else if (fs::is_directory (status))
        {
            walkDir (it->path(), seen, out, nksOnly);
        }
    }
    // The loop's increment leaves error set when advancing failed; the folder ends there.
}

} // namespace

std::vector<DiscoveryRoot> defaultRoots()
{
    return {
        { "/Library/Application Support", kPresetMetadata },
        { "~/Library/Application Support", kPresetMetadata },
        { "/Library/Arturia", kPresetMetadata },
        { "~/Library/Arturia", kPresetMetadata },
        { "/Users/Shared", kPresetMetadata },
        { "~/Documents/Native Instruments", kPresetMetadata },
        { "/Library/Audio/Plug-Ins/VST3", "plugin_binary" },
        { "~/Library/Audio/Plug-Ins/VST3", "plugin_binary" },
    };
}

std::vector<fs::path> walkRoots (const std::vector<DiscoveryRoot>& roots, const std::string& kind)
{
    // Only preset_metadata filters by extension; other kinds list every regular file.
    const bool nksOnly = kind == kPresetMetadata;
    std::set<std::string> seen;
    std::vector<fs::path> out;

    for (const auto& root : roots)
    {
        if (root.kind != kind)
            continue;

        const fs::path path = expandHome (root.path);
        std::error_code error;
        // An error while reading the status counts as a missing root, and the root is skipped.
        if (!fs::exists (fs::status (path, error)) || error)
            continue;

        walkDir (path, seen, out, nksOnly);
    }
    return out;
}

} // namespace quor::import
