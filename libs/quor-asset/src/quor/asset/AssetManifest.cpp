#include "quor/asset/AssetManifest.h"

#include "quor/core/JsonText.h"
#include "quor/preset/JsonFields.h"
#include "quor/preset/LibraryText.h"

namespace quor::asset
{
using nlohmann::json;
using namespace quor::preset::fields;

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
    const auto text = quor::preset::readWholeFile (file);
    if (!text)
        return manifest;

    const auto document = quor::core::parseJsonText (*text);
    manifest.schemaVersion = readInt32 (document, "schema_version", 1);
    if (const auto assets = document.find ("assets"); assets != document.end())
        for (const auto& element : *assets)
            manifest.assets.push_back (
                { readText (element, "vendor"), readText (element, "product"),
                  readText (element, "kind"), readText (element, "ref"),
                  readText (element, "source_path"), readText (element, "source_hash") });
    return manifest;
}

} // namespace quor::asset
