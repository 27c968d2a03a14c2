#include "quor/library/PluginIndex.h"

#include "quor/preset/JsonFields.h"
#include "quor/preset/LibraryText.h"
#include "quor/preset/SafeNames.h"

namespace quor::library
{
using nlohmann::json;
using namespace quor::preset::fields;

namespace
{
std::filesystem::path indexFile (const LibraryPaths& paths)
{
    return paths.index / "plugin-index.json";
}

json cardToJson (const PluginCard& c)
{
    return json{ { "categories", c.categories },
                 { "format", c.format },
                 { "imageRef", c.imageRef },
                 { "path", c.path },
                 { "pluginId", c.pluginId },
                 { "presetCount", c.presetCount },
                 { "product", c.product },
                 { "source", c.source },
                 { "type", c.type },
                 { "uniqueId", c.uniqueId },
                 { "vendor", c.vendor } };
}

PluginCard cardFromJson (const json& j)
{
    PluginCard c;
    c.pluginId = readText (j, "pluginId");
    c.vendor = readText (j, "vendor");
    c.product = readText (j, "product");
    c.type = readText (j, "type", "instrument");
    c.imageRef = readText (j, "imageRef");
    c.presetCount = readInt32 (j, "presetCount", 0);
    c.categories = readTextList (j, "categories");
    c.source = readText (j, "source", "nks");
    c.path = readText (j, "path");
    c.format = readText (j, "format");
    c.uniqueId = readText (j, "uniqueId");

    if (!c.imageRef.empty() && !quor::preset::isSafeRelativePath (c.imageRef))
        c.imageRef.clear();
    return c;
}
} // namespace

bool writePluginIndex (const std::vector<PluginCard>& plugins, const LibraryPaths& paths)
{
    auto array = json::array();
    for (const auto& card : plugins)
        array.push_back (cardToJson (card));
    const json document{ { "plugins", std::move (array) }, { "schema_version", 1 } };
    return quor::preset::writeFileAtomically (indexFile (paths),
                                              quor::preset::toLibraryText (document));
}

std::vector<PluginCard> readPluginIndex (const LibraryPaths& paths)
{
    std::vector<PluginCard> cards;
    const auto text = quor::preset::readWholeFile (indexFile (paths));
    if (!text)
        return cards;

    const auto document = json::parse (*text);
    requireObject (document);
    if (const auto plugins = document.find ("plugins"); plugins != document.end())
        for (const auto& element : *plugins)
            cards.push_back (cardFromJson (element));
    return cards;
}

} // namespace quor::library
