/*
 * Converts AssetManifest to and from the library's JSON text. Writing builds one object per entry
 * and hands the text to writeFileAtomically. Reading uses the shared field readers, and readEach
 * maps each element of "assets" through entryFromJson.
 */
#include "quor/asset/AssetManifest.h"

#include "quor/preset/JsonFields.h"
#include "quor/preset/LibraryDocument.h"
#include "quor/preset/LibraryText.h"

namespace quor::asset
{
using nlohmann::json;
using namespace quor::preset::fields;

namespace
{
AssetEntry entryFromJson (const json& j)
{
    return { readText (j, "vendor"), readText (j, "product"),     readText (j, "kind"),
             readText (j, "ref"),    readText (j, "source_path"), readText (j, "source_hash") };
}
} // namespace

bool writeManifest (const AssetManifest& manifest, const std::filesystem::path& file)
{
    auto assets = json::array();
    for (const auto& entry : manifest.assets)
        assets.push_back ({ { "kind", entry.kind },
                            { "product", entry.product },
                            { "ref", entry.ref },
                            { "source_hash", entry.sourceHash },
                            { "source_path", entry.sourcePath },
                            { "vendor", entry.vendor } });

    const json document{ { "assets", std::move (assets) },
                         { "schema_version", manifest.schemaVersion } };
    return quor::preset::writeFileAtomically (file, quor::preset::toLibraryText (document));
}

AssetManifest readManifest (const std::filesystem::path& file)
{
    AssetManifest manifest;
    const auto document = quor::preset::readJsonFileIfAny (file);
    if (!document)
        return manifest;

    // A missing schema_version reads as 1, and no version check follows.
    manifest.schemaVersion = readInt32 (*document, "schema_version", 1);
    manifest.assets = readEach (*document, "assets", entryFromJson);
    return manifest;
}

} // namespace quor::asset
