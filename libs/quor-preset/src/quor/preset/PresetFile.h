#pragma once

#include "quor/core/AtomicFile.h"
#include "quor/preset/LibraryDocument.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

// One preset of the content library: presets/<presetId>.json.
//
// The format is forward-tolerant: top-level keys this version does not know are kept in
// `PresetFile::extras` and written back unchanged, so data other tools add survives a load
// and save. Files are written in the library's text form (see LibraryText.h) through a
// temporary file, so a failed save leaves the old file whole. Every failure is an exception.
namespace quor::preset
{

enum class PresetKind : std::int32_t
{
    Instrument = 0,
    Fx = 1
};

struct PluginIdentity
{
    std::string format;
    std::string vendor;
    std::string product;
    std::string uniqueId;
    std::string version;
    std::string path;

    bool operator== (const PluginIdentity&) const = default;
};

struct Source
{
    std::string type;
    std::string sourceRef; // empty = none
    bool resolved = true;

    bool operator== (const Source&) const = default;
};

// How the sound is recalled: "quor_state" (ref is a library-relative state file) or
// "native_file" (ref is the source file's path).
struct Load
{
    std::string mechanism = "quor_state";
    std::string ref; // empty = none
    bool sourceDependent = false;

    bool operator== (const Load&) const = default;
};

struct CategoryPair
{
    std::string category;
    std::string subcategory;

    bool operator== (const CategoryPair&) const = default;
};

struct PresetMetadata
{
    std::string category;
    std::string subcategory;
    std::vector<CategoryPair> categories;
    std::string description;
    std::string vendor;
    std::string product;
    std::string bank;
    std::string pack;
    std::string author;
    std::vector<std::string> tags;
    std::vector<std::string> character;

    bool operator== (const PresetMetadata&) const = default;
};

struct PresetBrowser
{
    std::string displayName;
    std::string hardwareLabel;
    std::string artworkRef;      // empty = none
    std::string previewAudioRef; // empty = none
    bool favorite = false;

    bool operator== (const PresetBrowser&) const = default;
};

// An empty importer means "no provenance": nothing of it is written.
struct Provenance
{
    std::string importer;
    std::string importerVersion;
    std::string importedAt; // empty = unknown
    float confidence = 1.0f;

    bool operator== (const Provenance&) const = default;
};

struct PresetDefinition
{
    std::string presetId;
    std::string name;
    PresetKind kind = PresetKind::Instrument;
    PluginIdentity identity;
    Source source;
    Load load;
    std::string templateRef; // a templateId, empty = no template
    PresetMetadata metadata;
    PresetBrowser browser;
    Provenance provenance;

    bool operator== (const PresetDefinition&) const = default;
};

struct PresetFile
{
    PresetDefinition definition;
    Extras extras; // unknown top-level keys, as read

    bool operator== (const PresetFile&) const = default;
};

// A new random id of the shared identifier form.
std::string generatePresetId();

// Writes the file, replacing an existing one. The text is produced first: text that is not
// valid UTF-8 throws the JSON library's type error 316 and nothing is written. A file that
// cannot be written throws std::runtime_error "cannot write preset <path>" and the old file, if
// any, stays whole. Creates no folder.
void save (const PresetFile& file, const std::filesystem::path& path,
           core::Durability durability = core::Durability::Flushed);

// Reads a preset file. Throws std::runtime_error "no preset at <path>" when it cannot be
// opened, the JSON library's errors for bad JSON or wrongly typed or out-of-range members, and
// std::runtime_error "preset schema_version N is newer than supported" for N above 1.
PresetFile load (const std::filesystem::path& path);

std::string toJsonString (const PresetDefinition& definition);
PresetDefinition fromJsonString (const std::string& text);

namespace detail
{
nlohmann::json toJson (const PresetDefinition& definition);
PresetDefinition fromJson (nlohmann::json json);
const std::set<std::string>& knownTopLevelKeys();
} // namespace detail

} // namespace quor::preset
