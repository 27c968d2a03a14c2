#pragma once

#include "quor/preset/PresetFile.h"
#include "quor/tmpl/TemplateFile.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// The content library's folder layout under one root, and the operations that store and find
// presets in it.
//
//   presets/<presetId>.json        templates/<templateId>.json     plugin-states/*.state
//   assets/manifest.json           assets/plugins/<key>.png
//   index/browser-index.json       index/plugin-index.json
//   registry/plugins.json          registry/.scan-pedal
//
// Ids only become file names when they are plain names, and references read from files only
// become paths when they stay inside the library (see quor/preset/SafeNames.h), so a damaged or
// hostile file can never make the library read or write outside its root.
namespace quor::library
{

struct LibraryPaths
{
    std::filesystem::path root;
    std::filesystem::path presets;
    std::filesystem::path templates;
    std::filesystem::path pluginStates;
    std::filesystem::path assets;
    std::filesystem::path index;
    std::filesystem::path registry;

    // The folder set under a root; touches no disk. A relative root gives relative paths.
    static LibraryPaths under (const std::filesystem::path& root);

    bool operator== (const LibraryPaths&) const = default;
};

// One stored preset as the library sees it.
struct LibraryEntry
{
    quor::preset::PresetDefinition definition;
    std::string templateRef;
    std::string stateRef;
    std::string artworkPath; // "assets/<manifest ref>", relative to the root; empty when none

    bool operator== (const LibraryEntry&) const = default;
};

// Creates presets, templates, plugin-states, assets/plugins, index and registry (and the root)
// with any missing parents. Never fails and reports nothing: callers check the root afterwards.
void initLibrary (const std::filesystem::path& root);

// Stores a preset, and its template first when one is given; the stored preset then names that
// template. Overwrites files of the same name. Save errors pass through unchanged ("cannot
// write template ..." / "cannot write preset ..."); when the template cannot be written, the
// preset is not written either. An id that is not a plain file name is refused with the same
// error before anything is written. Creates no folder.
void addPreset (const LibraryPaths& paths, quor::preset::PresetFile preset,
                const quor::tmpl::QuorTemplate* presetTemplate = nullptr,
                core::Durability durability = core::Durability::Flushed);

// The stems of presets/*.json (extension exactly ".json"), in file-name order. A missing or
// unreadable folder gives none; an error while listing ends the list there.
std::vector<std::string> listPresetIds (const LibraryPaths& paths);

// Loads presets/<presetId>.json and finds its artwork through the manifest by the preset's
// identity vendor and product. Throws what the preset load throws; an id that is not a plain
// file name reads as a missing preset ("no preset at ...").
LibraryEntry readEntry (const LibraryPaths& paths, const std::string& presetId);

// root/ref when ref is a relative path that stays inside the root, else nothing. Use it for
// every library reference read from a file (load references, artwork references).
std::optional<std::filesystem::path> resolveInLibrary (const std::filesystem::path& root,
                                                       const std::string& ref);

} // namespace quor::library
