#pragma once

#include "quor/library/LibraryPaths.h"

#include <cstdint>
#include <string>
#include <vector>

// The plug-in index: index/plugin-index.json, one card per plug-in the library knows from its
// presets, from the scan registry or from both. buildIndex (BrowseIndex.h) makes the cards; the
// plug-in browser reads them.
namespace quor::library
{

struct PluginCard
{
    std::string pluginId; // the plug-in key
    std::string vendor;
    std::string product;
    std::string type;     // "instrument", "fx" or "unknown"
    std::string imageRef; // artwork relative to the library root, or empty
    std::int32_t presetCount = 0;
    std::vector<std::string> categories; // no duplicates, first-seen order
    std::string source;                  // "nks", "vst3_scan" or "both"
    std::string path;                    // from the registry, else empty
    std::string format;                  // from the registry, else empty
    std::string uniqueId;                // from the registry, else empty

    bool operator== (const PluginCard&) const = default;
};

// Writes the cards in the order given, in the library's text form through a temporary file.
// Returns false, leaving an earlier index whole, when it cannot be written (the index folder is
// not created here); text that is not valid UTF-8 throws the JSON library's type error 316
// before anything is written.
[[nodiscard]] bool writePluginIndex (const std::vector<PluginCard>& plugins,
                                     const LibraryPaths& paths);

// The largest plug-in index that is read: far above any real one (a card is well under a
// kilobyte, and a machine holds some thousands of plug-ins at most).
inline constexpr std::uint64_t kMaxPluginIndexBytes = std::uint64_t{ 64 } * 1024 * 1024;

// Reads leniently: a file that cannot be opened gives no cards; missing members take their
// defaults ("type" "instrument", "source" "nks", others empty or 0). A file that is not valid
// JSON or holds a wrongly typed member throws the JSON library's error; one larger than
// kMaxPluginIndexBytes throws quor::core::FileTooLarge before a byte of it is read. An artwork
// reference that leaves the library reads as none.
std::vector<PluginCard> readPluginIndex (const LibraryPaths& paths);

} // namespace quor::library
