/*
 * Converts a PresetDefinition to and from a JSON tree, and moves a preset between disk and memory.
 * detail::toJson always writes the fixed sections and adds metadata, browser and provenance only
 * when they carry something. fromJson reads them back, filling in defaults for members that are
 * missing. save hands the tree and the extras to writeDocument. load decodes the known keys and
 * collects every other top-level key from the same document into extras. The string forms leave
 * both the file and the extras out.
 */
#include "quor/preset/PresetFile.h"

#include "quor/core/Identifier.h"
#include "quor/core/JsonMembers.h"
#include "quor/core/JsonText.h"
#include "quor/preset/JsonFields.h"
#include "quor/preset/LibraryDocument.h"
#include "quor/preset/LibraryText.h"

namespace quor::preset
{
using nlohmann::json;
using quor::core::jsonTextOrNull;
using namespace fields;

namespace
{
// All six identity members are written every time, so an empty identity appears with "" values
// rather than being left out.
json identityToJson (const PluginIdentity& identity)
{
    return json{ { "format", identity.format },   { "vendor", identity.vendor },
                 { "product", identity.product }, { "unique_id", identity.uniqueId },
                 { "version", identity.version }, { "path", identity.path } };
}

// Decides whether a "metadata" section is written at all: it is only skipped when every one of the
// eleven members is empty.
bool isEmpty (const PresetMetadata& m)
{
    return m.category.empty() && m.subcategory.empty() && m.categories.empty() &&
           m.description.empty() && m.vendor.empty() && m.product.empty() && m.bank.empty() &&
           m.pack.empty() && m.author.empty() && m.tags.empty() && m.character.empty();
}

json metadataToJson (const PresetMetadata& m)
{
    // Starts as an explicit array, so no category pairs comes out as [] rather than null.
    auto categories = json::array();
    for (const auto& pair : m.categories)
        categories.push_back (
            { { "category", pair.category }, { "subcategory", pair.subcategory } });

    return json{ { "category", m.category },   { "subcategory", m.subcategory },
                 { "categories", categories }, { "description", m.description },
                 { "vendor", m.vendor },       { "product", m.product },
                 { "bank", m.bank },           { "pack", m.pack },
                 { "author", m.author },       { "tags", m.tags },
                 { "character", m.character } };
}

// favorite counts as content, so a preset that is only marked favourite still writes the whole
// section, with empty texts and null references.
bool isEmpty (const PresetBrowser& b)
{
    return b.displayName.empty() && b.hardwareLabel.empty() && b.artworkRef.empty() &&
           b.previewAudioRef.empty() && !b.favorite;
}

json browserToJson (const PresetBrowser& b)
{
    return json{ { "display_name", b.displayName },
                 { "hardware_label", b.hardwareLabel },
                 { "artwork_ref", jsonTextOrNull (b.artworkRef) },
                 { "preview_audio_ref", jsonTextOrNull (b.previewAudioRef) },
                 { "favorite", b.favorite } };
}

json provenanceToJson (const Provenance& p)
{
    return json{ { "importer", p.importer },
                 { "importer_version", p.importerVersion },
                 { "imported_at", jsonTextOrNull (p.importedAt) },
                 { "confidence", static_cast<double> (p.confidence) } };
}

// Each member is read on its own, so a missing key leaves that member at its default ({} reads
// back as a default PresetDefinition).
void readIdentity (const json& j, PluginIdentity& identity)
{
    identity.format = readText (j, "format");
    identity.vendor = readText (j, "vendor");
    identity.product = readText (j, "product");
    identity.uniqueId = readText (j, "unique_id");
    identity.version = readText (j, "version");
    identity.path = readText (j, "path");
}

void readMetadata (const json& j, PresetMetadata& m)
{
    m.category = readText (j, "category");
    m.subcategory = readText (j, "subcategory");
    m.description = readText (j, "description");

    // Categories are read only when the key is present and holds an array; an object there is
    // skipped silently. Pairs are appended, so m must start with no categories, as the fresh
    // definition in fromJson does.
    const auto categories = j.find ("categories");
    if (categories != j.end() && categories->is_array())
        for (const auto& pair : *categories)
            m.categories.push_back (
                { readText (pair, "category"), readText (pair, "subcategory") });

    m.vendor = readText (j, "vendor");
    m.product = readText (j, "product");
    m.bank = readText (j, "bank");
    m.pack = readText (j, "pack");
    m.author = readText (j, "author");
    m.tags = readTextList (j, "tags");
    m.character = readTextList (j, "character");
}

void readBrowser (const json& j, PresetBrowser& b)
{
    b.displayName = readText (j, "display_name");
    b.hardwareLabel = readText (j, "hardware_label");
    b.artworkRef = readOptionalText (j, "artwork_ref");
    b.previewAudioRef = readOptionalText (j, "preview_audio_ref");
    // The false default matches PresetBrowser, so a section without the key reads back as the
    // struct default.
    b.favorite = readBool (j, "favorite", false);
}

void readProvenance (const json& j, Provenance& p)
{
    p.importer = readText (j, "importer");
    p.importerVersion = readText (j, "importer_version");
    p.importedAt = readOptionalText (j, "imported_at");
    // The 1.0f default matches Provenance::confidence, so missing provenance compares equal to
    // Provenance{}.
    p.confidence = readFloat (j, "confidence", 1.0f);
}

} // namespace

std::string generatePresetId()
{
    return core::generateIdentifier();
}

namespace detail
{
json toJson (const PresetDefinition& d)
{
    // The version written is always 1, whatever version the definition was read from.
    json j{ { "schema_version", 1 },
            { "preset_id", d.presetId },
            { "name", d.name },
            { "kind", d.kind == PresetKind::Fx ? "fx" : "instrument" },
            { "plugin_identity", identityToJson (d.identity) },
            { "source",
              { { "type", d.source.type },
                { "source_ref", jsonTextOrNull (d.source.sourceRef) },
                { "resolved", d.source.resolved } } },
            { "load",
              { { "mechanism", d.load.mechanism },
                { "ref", jsonTextOrNull (d.load.ref) },
                { "source_dependent", d.load.sourceDependent } } },
            { "template_ref", jsonTextOrNull (d.templateRef) } };

    if (!isEmpty (d.metadata))
        j["metadata"] = metadataToJson (d.metadata);
    if (!isEmpty (d.browser))
        j["browser"] = browserToJson (d.browser);
    // Provenance depends on the importer alone: importedAt or confidence set without an importer
    // is dropped on write and lost on the next read.
    if (!d.provenance.importer.empty())
        j["provenance"] = provenanceToJson (d.provenance);
    return j;
}

PresetDefinition fromJson (json j)
{
    // The version is checked before any member is read, so a file that is too new fails without
    // building a partial definition.
    checkSchemaVersion (j, "preset");

    PresetDefinition d;
    d.presetId = readText (j, "preset_id");
    d.name = readText (j, "name");
    // Only the exact text "fx" gives Fx; "FX", unknown texts and a missing key all give
    // Instrument.
    d.kind = readText (j, "kind", "instrument") == "fx" ? PresetKind::Fx : PresetKind::Instrument;

    // A section that is absent leaves its struct at the defaults. A section that is present but
    // null throws the library's type error instead, as the read cases show.
    readSection (j, "plugin_identity", [&] (const json& s) { readIdentity (s, d.identity); });
    readSection (j, "source",
                 [&] (const json& s)
                 {
                     d.source.type = readText (s, "type");
                     d.source.sourceRef = readOptionalText (s, "source_ref");
                     d.source.resolved = readBool (s, "resolved", true);
                 });
    readSection (j, "load",
                 [&] (const json& s)
                 {
                     // The defaults match Load's member defaults, so a file without "load" reads
                     // back equal to a default Load.
                     d.load.mechanism = readText (s, "mechanism", "quor_state");
                     d.load.ref = readOptionalText (s, "ref");
                     d.load.sourceDependent = readBool (s, "source_dependent", false);
                 });
    d.templateRef = readOptionalText (j, "template_ref");
    readSection (j, "metadata", [&] (const json& s) { readMetadata (s, d.metadata); });
    readSection (j, "browser", [&] (const json& s) { readBrowser (s, d.browser); });
    readSection (j, "provenance", [&] (const json& s) { readProvenance (s, d.provenance); });
    return d;
}

// This set must name every key toJson writes. A written key left out of it would be copied into
// extras on load, and on save would override the freshly written member.
const std::set<std::string>& knownTopLevelKeys()
{
    static const std::set<std::string> keys{ "schema_version", "preset_id",       "name",
                                             "kind",           "plugin_identity", "source",
                                             "load",           "template_ref",    "metadata",
                                             "browser",        "provenance" };
    return keys;
}
} // namespace detail

void save (const PresetFile& file, const std::filesystem::path& path, core::Durability durability)
{
    // The definition becomes a tree first, then writeDocument lays the extras over it; an extra
    // with a known name replaces the written member.
    writeDocument (detail::toJson (file.definition), file.extras, path, durability, "preset");
}

PresetFile load (const std::filesystem::path& path)
{
    const auto document = readDocument (path, "preset");
    // One read serves both parts. fromJson takes its argument by value, so it works on its own
    // copy and document stays intact for unknownMembers.
    return { detail::fromJson (document), unknownMembers (document, detail::knownTopLevelKeys()) };
}

std::string toJsonString (const PresetDefinition& definition)
{
    // Indented text without the final line feed and without any extras.
    return toIndentedText (detail::toJson (definition));
}

PresetDefinition fromJsonString (const std::string& text)
{
    // Parse errors, including trailing text or empty input, come from parseJsonText before any
    // member is read.
    return detail::fromJson (quor::core::parseJsonText (text));
}

} // namespace quor::preset
