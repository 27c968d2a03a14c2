#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// The VST3 plug-ins found installed on the machine: registry/plugins.json. The scan rewrites it
// after every scanned file; the browse index reads it to list plug-ins without presets and to
// give presets their plug-in file.
namespace quor::registry
{

struct PluginRegistryEntry
{
    std::string registryId;
    std::string format = "vst3";
    std::string path;
    std::string vendor;
    std::string product;
    std::string uniqueId;
    std::string version;
    std::string kind; // "instrument" or "fx" as the scan classifies it
    std::string architecture;
    std::string category;
    std::string discoveredAt;
    std::string updatedAt;
    bool resolved = true;
    std::string source = "vst3_scan";

    bool operator== (const PluginRegistryEntry&) const = default;
};

// Creates the file's folder when missing, then writes the entries in the library's text form
// through a temporary file. Returns false, leaving an earlier file whole, when the folder or
// file cannot be written; text that is not valid UTF-8 throws the JSON library's type error 316
// before anything is written.
[[nodiscard]] bool writeRegistry (const std::vector<PluginRegistryEntry>& entries,
                                  const std::filesystem::path& file);

// The largest registry that is read: far above any real machine's (an entry is well under a
// kilobyte, and a machine holds some thousands of plug-ins at most).
inline constexpr std::uint64_t kMaxRegistryBytes = std::uint64_t{ 64 } * 1024 * 1024;

// Reads leniently: a file that cannot be opened gives no entries; a missing member takes its
// default ("format" "vst3", "kind" "unknown", "resolved" true, "source" "vst3_scan", other
// texts empty); the schema version is not checked. A file that is not valid JSON or holds a
// wrongly typed member throws the JSON library's error; one larger than kMaxRegistryBytes
// throws quor::core::FileTooLarge before a byte of it is read.
std::vector<PluginRegistryEntry> readRegistry (const std::filesystem::path& file);

// Removes trailing company-form words ("gmbh", "inc", "ltd", "llc", "co", "corp", "limited",
// "s.a.s", "software", any case) with their separators, and leading blanks and tabs; what is
// left keeps its case. "Acme Co., Ltd." gives "Acme". A single word is never shortened.
std::string normalizeVendor (const std::string& vendor);

} // namespace quor::registry
