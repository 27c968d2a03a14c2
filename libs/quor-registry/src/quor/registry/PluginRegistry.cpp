/*
 * Converts plug-in registry entries to and from a JSON document holding a "plugins" array and a
 * schema version, and trims company-form words off vendor names. writeRegistry maps each entry
 * through entryToJson, renders the document in the library's text form and hands it to
 * writeFileAtomically. readRegistry reads the file under kMaxRegistryBytes and maps each element
 * back through entryFromJson. normalizeVendor repeatedly trims trailing blanks and punctuation,
 * then drops the last word while isCompanyWord accepts it.
 */
#include "quor/registry/PluginRegistry.h"

#include "quor/preset/JsonFields.h"
#include "quor/preset/LibraryDocument.h"
#include "quor/preset/LibraryText.h"

#include <array>
#include <string_view>

namespace quor::registry
{
using nlohmann::json;
using namespace quor::preset::fields;

namespace
{
json entryToJson (const PluginRegistryEntry& e)
{
    return json{ { "architecture", e.architecture },
                 { "category", e.category },
                 { "discoveredAt", e.discoveredAt },
                 { "format", e.format },
                 { "kind", e.kind },
                 { "path", e.path },
                 { "product", e.product },
                 { "registryId", e.registryId },
                 { "resolved", e.resolved },
                 { "source", e.source },
                 { "uniqueId", e.uniqueId },
                 { "updatedAt", e.updatedAt },
                 { "vendor", e.vendor },
                 { "version", e.version } };
}

// A missing member takes the fallback named here; "kind" falls back to "unknown" although the
// struct leaves it empty, so only a written entry round trips exactly.
PluginRegistryEntry entryFromJson (const json& j)
{
    PluginRegistryEntry e;
    e.registryId = readText (j, "registryId");
    e.format = readText (j, "format", "vst3");
    e.path = readText (j, "path");
    e.vendor = readText (j, "vendor");
    e.product = readText (j, "product");
    e.uniqueId = readText (j, "uniqueId");
    e.version = readText (j, "version");
    e.kind = readText (j, "kind", "unknown");
    e.architecture = readText (j, "architecture");
    e.category = readText (j, "category");
    e.discoveredAt = readText (j, "discoveredAt");
    e.updatedAt = readText (j, "updatedAt");
    e.resolved = readBool (j, "resolved", true);
    e.source = readText (j, "source", "vst3_scan");
    return e;
}

// Takes the word by value so it can be lowered in place; only ASCII letters change case.
bool isCompanyWord (std::string word)
{
    static constexpr std::array<std::string_view, 9> words{ "gmbh",    "inc",   "ltd",
                                                            "llc",     "co",    "corp",
                                                            "limited", "s.a.s", "software" };
    for (auto& c : word)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char> (c - 'A' + 'a');
    for (const auto candidate : words)
        if (word == candidate)
            return true;
    return false;
}

void trimEnd (std::string& text)
{
    while (!text.empty() &&
           (text.back() == '\t' || text.back() == ' ' || text.back() == ',' || text.back() == '.'))
        text.pop_back();
}
} // namespace

bool writeRegistry (const std::vector<PluginRegistryEntry>& entries,
                    const std::filesystem::path& file)
{
    auto plugins = json::array();
    for (const auto& entry : entries)
        plugins.push_back (entryToJson (entry));
    const json document{ { "plugins", std::move (plugins) }, { "schema_version", 1 } };
    const auto text = quor::preset::toLibraryText (document);

    // A folder that cannot be made is not reported here; the write that follows fails and returns
    // false instead.
    std::error_code ignored;
    if (file.has_parent_path())
        std::filesystem::create_directories (file.parent_path(), ignored);
    return quor::preset::writeFileAtomically (file, text);
}

std::vector<PluginRegistryEntry> readRegistry (const std::filesystem::path& file)
{
    // No document means the file could not be opened, which gives an empty list rather than an
    // error.
    const auto document = quor::preset::readJsonFileIfAny (file, kMaxRegistryBytes);
    if (!document)
        return {};
    return readEach (*document, "plugins", entryFromJson);
}

std::string normalizeVendor (const std::string& vendor)
{
    // Skips leading blanks and tabs; the min turns npos for an all-blank text into its size,
    // giving an empty string.
    std::string text = vendor.substr (std::min (vendor.find_first_not_of (" \t"), vendor.size()));
    while (true)
    {
        trimEnd (text);
        // Words split at the last space or comma, so "Acme,Inc" yields "Inc"; a text with neither,
        // such as "Software", is returned whole.
        const auto separator = text.find_last_of (" ,");
        if (separator == std::string::npos || !isCompanyWord (text.substr (separator + 1)))
            return text;
        // Example: "Acme Co., Ltd." trims to "Acme Co., Ltd", loses " Ltd", trims to "Acme Co",
        // loses " Co", and "Acme" has no separator left. ", Inc" erases from 0 and ends empty.
        // "Foo S.A.S." matches "s.a.s" only after the final period is trimmed.
        text.erase (separator);
    }
}

} // namespace quor::registry
