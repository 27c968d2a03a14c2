/*
 * Writes and reads index/plugin-index.json. writeCard emits every PluginCard field under a fixed
 * key, in alphabetical order, and writeIndexDocument puts the cards under the "plugins" member.
 * Reading takes the whole file through readJsonFileIfAny, with kMaxPluginIndexBytes as the limit,
 * and turns each element of "plugins" into a card with cardFromJson.
 */
#include "quor/library/PluginIndex.h"

#include "quor/library/IndexDocument.h"
#include "quor/preset/JsonFields.h"
#include "quor/preset/LibraryDocument.h"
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

void writeCard (quor::preset::PrettyJsonWriter& w, const PluginCard& c)
{
    w.beginObject();
    w.key ("categories");
    w.valueTextArray (c.categories);
    w.key ("format");
    w.value (c.format);
    w.key ("imageRef");
    w.value (c.imageRef);
    w.key ("path");
    w.value (c.path);
    w.key ("pluginId");
    w.value (c.pluginId);
    w.key ("presetCount");
    w.value (c.presetCount);
    w.key ("product");
    w.value (c.product);
    w.key ("source");
    w.value (c.source);
    w.key ("type");
    w.value (c.type);
    w.key ("uniqueId");
    w.value (c.uniqueId);
    w.key ("vendor");
    w.value (c.vendor);
    w.endObject();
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

    // An artwork reference that would leave the library root is cleared rather than refused, so
    // the rest of the card is kept.
    if (!c.imageRef.empty() && !quor::preset::isSafeRelativePath (c.imageRef))
        c.imageRef.clear();
    return c;
}
} // namespace

bool writePluginIndex (const std::vector<PluginCard>& plugins, const LibraryPaths& paths)
{
    return writeIndexDocument (indexFile (paths), "plugins", plugins, 1, writeCard);
}

std::vector<PluginCard> readPluginIndex (const LibraryPaths& paths)
{
    const auto document = quor::preset::readJsonFileIfAny (indexFile (paths), kMaxPluginIndexBytes);
    // No document means the file could not be opened, which reads as an empty index rather than an
    // error.
    if (!document)
        return {};
    return readEach (*document, "plugins", cardFromJson);
}

} // namespace quor::library
