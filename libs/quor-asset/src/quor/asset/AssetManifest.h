#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// The list of imported artwork: assets/manifest.json. Each entry records one picture stored as
// assets/<ref> (ref = "plugins/<plug-in key>.png") and the source it came from. The browse
// index finds a plug-in's picture through it.
namespace quor::asset
{

struct AssetEntry
{
    std::string vendor;
    std::string product;
    std::string kind;       // "product_art" or "screenshot"
    std::string ref;        // relative to the assets folder
    std::string sourcePath; // the source image as found
    std::string sourceHash; // content hash of the source, empty when it could not be read

    bool operator== (const AssetEntry&) const = default;
};

struct AssetManifest
{
    std::int32_t schemaVersion = 1;
    std::vector<AssetEntry> assets; // in import order

    bool operator== (const AssetManifest&) const = default;
};

// Writes the manifest in the library's text form through a temporary file, replacing an earlier
// file. Returns false, leaving the earlier file whole, when it cannot be written; text that is
// not valid UTF-8 throws the JSON library's type error 316 before anything is written. Creates
// no folder.
[[nodiscard]] bool writeManifest (const AssetManifest& manifest, const std::filesystem::path& file);

// Reads leniently: a file that cannot be opened gives schema version 1 and no entries; missing
// members take their defaults and the schema version is not checked. A file that is not valid
// JSON or holds wrongly typed or out-of-range members throws the JSON library's error.
AssetManifest readManifest (const std::filesystem::path& file);

} // namespace quor::asset
