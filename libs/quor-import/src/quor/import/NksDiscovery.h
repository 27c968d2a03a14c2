#pragma once

// Finds the NKS preset files installed on the machine: a fixed list of vendor folders, walked
// depth first, each file returned once however many routes lead to it. Symbolic links are never
// followed, and nothing is reported: missing roots, unreadable folders and entries that vanish
// during the walk are passed over, and the result is whatever could be listed.

#include <filesystem>
#include <string>
#include <vector>

namespace quor::import
{

// A folder to search. A path beginning with "~" lies under the user's home folder. The kinds
// in use are "preset_metadata" (searched for NKS files) and "plugin_binary" (plug-in folders).
struct DiscoveryRoot
{
    std::string path;
    std::string kind;

    friend bool operator== (const DiscoveryRoot&, const DiscoveryRoot&) = default;
};

// The eight well-known roots, the preset folders first and then the two VST3 folders.
std::vector<DiscoveryRoot> defaultRoots();

// The files under every root whose kind is exactly kind, in the order they were met. For
// "preset_metadata" only files whose extension is exactly ".nksf" or ".nksfx" count; for any
// other kind every regular file does. A file is recognised as seen by its canonical path but
// returned under the path it was first met by. Reads HOME (else USERPROFILE) for "~".
std::vector<std::filesystem::path> walkRoots (const std::vector<DiscoveryRoot>& roots,
                                              const std::string& kind);

} // namespace quor::import
