/*
 * Maps a library root to its fixed subfolders, and stores and reads presets there. An id becomes a
 * file name only after quor::preset::isPlainName accepts it, and a manifest reference becomes a
 * path only after isSafeRelativePath does. The file path is built before that check so the refusal
 * message can name it. addPreset writes the template before the preset, so a failed template save
 * leaves no preset naming it. readEntry reads the asset manifest only when the preset names a
 * vendor or a product.
 */
#include "quor/library/LibraryPaths.h"

#include "quor/asset/AssetManifest.h"
#include "quor/asset/AssetSlug.h"
#include "quor/library/PresetListing.h"
#include "quor/preset/SafeNames.h"

#include <stdexcept>

namespace quor::library
{
namespace fs = std::filesystem;

LibraryPaths LibraryPaths::under (const fs::path& root)
{
    // The braces fill the members in declaration order: root, presets, templates, plugin-states,
    // assets, index, registry. Changing the member order of LibraryPaths would silently swap
    // folders here.
    return { root,
             root / "presets",
             root / "templates",
             root / "plugin-states",
             root / "assets",
             root / "index",
             root / "registry" };
}

void initLibrary (const fs::path& root)
{
    const auto paths = LibraryPaths::under (root);
    for (const auto& folder : { paths.presets, paths.templates, paths.pluginStates,
                                paths.assets / "plugins", paths.index, paths.registry })
    {
        // Errors are dropped for each folder on its own, so one folder that cannot be made does
        // not stop the rest. The root is created as a parent of the first folder.
        std::error_code ignored;
        fs::create_directories (folder, ignored);
    }
}

void addPreset (const LibraryPaths& paths, quor::preset::PresetFile preset,
                const quor::tmpl::QuorTemplate* presetTemplate, core::Durability durability)
{
    const auto presetPath = paths.presets / (preset.definition.presetId + ".json");
    if (!quor::preset::isPlainName (preset.definition.presetId))
        throw std::runtime_error ("cannot write preset " + presetPath.string() +
                                  ": the preset id is not a plain file name");

    if (presetTemplate != nullptr)
    {
        const auto& id = presetTemplate->templateId;
        const auto templatePath = paths.templates / (id + ".json");
        if (!quor::preset::isPlainName (id))
            throw std::runtime_error ("cannot write template " + templatePath.string() +
                                      ": the template id is not a plain file name");

        quor::tmpl::save ({ *presetTemplate, {} }, templatePath, durability);
        // preset is a by-value copy, so naming the template changes only what is written, never
        // the caller's object.
        preset.definition.templateRef = id;
    }
    quor::preset::save (preset, presetPath, durability);
}

std::vector<std::string> listPresetIds (const LibraryPaths& paths)
{
    std::vector<std::string> ids;
    for (const auto& file : listPresetFiles (paths.presets))
        ids.push_back (file.stem().string());
    return ids;
}

LibraryEntry readEntry (const LibraryPaths& paths, const std::string& presetId)
{
    const auto path = paths.presets / (presetId + ".json");
    if (!quor::preset::isPlainName (presetId))
        throw std::runtime_error ("no preset at " + path.string());

    LibraryEntry entry;
    entry.definition = quor::preset::load (path).definition;
    entry.templateRef = entry.definition.templateRef;
    entry.stateRef = entry.definition.load.ref;

    const auto& identity = entry.definition.identity;
    // With no identity there is nothing to match. The manifest is then not read at all, so a
    // damaged manifest cannot make this call throw.
    if (identity.vendor.empty() && identity.product.empty())
        return entry;

    const auto key = quor::asset::assetSlug (identity.vendor, identity.product);
    for (const auto& asset : quor::asset::readManifest (paths.assets / "manifest.json").assets)
    {
        // Both sides go through assetSlug, so names are compared by slug rather than as raw text.
        // An entry whose ref is unsafe is skipped and the search goes on; the first safe entry
        // that matches wins.
        if (quor::preset::isSafeRelativePath (asset.ref) &&
            quor::asset::assetSlug (asset.vendor, asset.product) == key)
        {
            entry.artworkPath = "assets/" + asset.ref;
            break;
        }
    }
    return entry;
}

std::optional<fs::path> resolveInLibrary (const fs::path& root, const std::string& ref)
{
    if (!quor::preset::isSafeRelativePath (ref))
        return std::nullopt;
    return root / ref;
}

} // namespace quor::library
