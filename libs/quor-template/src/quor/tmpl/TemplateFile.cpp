/*
 * Converts a control template between its in-memory QuorTemplate form and the JSON document kept
 * on disk, and reads and writes template files. toJson builds the whole document from one helper
 * per section and always stamps schema version 1. fromJson first checks the schema version and
 * then fills each section leniently: a container of the wrong shape gives an empty section, while
 * a wrongly typed or out-of-range member throws the JSON library's errors. save and load hand the
 * document to the preset library's writer and reader, using knownTopLevelKeys to split unknown
 * top-level keys off into extras. The string forms skip files, and fromJsonString returns no
 * extras.
 */
#include "quor/tmpl/TemplateFile.h"

#include "quor/core/Identifier.h"
#include "quor/core/JsonMembers.h"
#include "quor/core/JsonText.h"
#include "quor/preset/JsonFields.h"
#include "quor/preset/LibraryDocument.h"
#include "quor/preset/LibraryText.h"

namespace quor::tmpl
{
using nlohmann::json;
using quor::core::jsonTextOrNull;
using namespace quor::preset::fields;

namespace detail
{
namespace
{
// The five identity fields are written as plain strings under the same keys that identityFromJson
// reads.
json identityToJson (const PluginIdentity& identity)
{
    return json{ { "format", identity.format },
                 { "vendor", identity.vendor },
                 { "name", identity.name },
                 { "unique_id", identity.uniqueId },
                 { "version", identity.version } };
}

// A missing member reads as empty text. A section that is not an object, such as null, throws type
// error 306; the reading cases check this.
PluginIdentity identityFromJson (const json& j)
{
    PluginIdentity identity;
    identity.format = readText (j, "format");
    identity.vendor = readText (j, "vendor");
    identity.name = readText (j, "name");
    identity.uniqueId = readText (j, "unique_id");
    identity.version = readText (j, "version");
    return identity;
}

json encoderToJson (const Encoder& encoder)
{
    // The float range values are widened to double for the JSON value. encoderFromJson narrows
    // them again through readFloat.
    const auto& d = encoder.descriptor;
    json j{ { "param_id", d.id },
            { "display_name", d.displayName },
            { "short_name", d.shortName },
            { "min", static_cast<double> (d.min) },
            { "max", static_cast<double> (d.max) },
            { "default", static_cast<double> (d.defaultValue) },
            { "unit", d.unit },
            { "curve", d.curve },
            { "automatable", d.automatable },
            { "lockable", d.lockable },
            { "index", encoder.index } };
    // Only a non-negative member index is written. Any negative index, not only -1, is left out
    // and so reads back as -1.
    if (encoder.memberIndex >= 0)
        j["member_index"] = encoder.memberIndex;
    return j;
}

Encoder encoderFromJson (const json& j)
{
    Encoder encoder;
    auto& d = encoder.descriptor;
    d.id = readText (j, "param_id");
    d.displayName = readText (j, "display_name");
    d.shortName = readText (j, "short_name");
    // These fallbacks, together with the index fallback of 0 and the member-index fallback of -1,
    // match a default-constructed Encoder. A file holding only "param_id" therefore reads back
    // equal to Encoder{} with that id.
    d.min = readFloat (j, "min", 0.0f);
    d.max = readFloat (j, "max", 1.0f);
    d.defaultValue = readFloat (j, "default", 0.0f);
    d.unit = readText (j, "unit");
    d.curve = readText (j, "curve", "linear");
    d.automatable = readBool (j, "automatable", true);
    d.lockable = readBool (j, "lockable", true);
    encoder.index = readInt32 (j, "index", 0);
    encoder.memberIndex = readInt32 (j, "member_index", -1);
    return encoder;
}

json pagesToJson (const std::vector<Page>& pages)
{
    // Each page becomes an object holding its name, its short name and its encoders in their
    // stored order. The list is written even when it is empty.
    auto array = json::array();
    for (const auto& page : pages)
    {
        auto encoders = json::array();
        for (const auto& encoder : page.encoders)
            encoders.push_back (encoderToJson (encoder));
        array.push_back ({ { "name", page.name },
                           { "short_name", page.shortName },
                           { "encoders", std::move (encoders) } });
    }
    return array;
}

std::vector<Page> pagesFromJson (const json& value)
{
    std::vector<Page> pages;
    // A pages value that is null, an object or any other non-array gives no pages rather than an
    // error.
    if (!value.is_array())
        return pages;

    for (const auto& element : value)
    {
        Page page;
        // A page element that is not an object, such as the number 5, throws type error 306 here.
        page.name = readText (element, "name");
        page.shortName = readText (element, "short_name");
        if (const auto encoders = element.find ("encoders"); encoders != element.end())
            for (const auto& encoder : *encoders) // an object iterates its values
                page.encoders.push_back (encoderFromJson (encoder));
        pages.push_back (std::move (page));
    }
    return pages;
}

// "raw_source" holds JSON the template was made from; text that is not JSON, or nests deeper
// than any file we read, is kept as a JSON text.
json rawSourceToJson (const std::string& rawSource)
{
    // Empty text is written as null. fromJson skips a null raw_source, so empty stays empty.
    if (rawSource.empty())
        return nullptr;
    // This check runs before parsing, so deeply nested text is never turned into a value. For
    // example, 100,000 '[' followed by 100,000 ']' is stored as one JSON string.
    if (quor::core::findJsonNestingBeyond (rawSource) != std::string::npos)
        return json (rawSource);
    // Parsing is done without exceptions. Anything that is not JSON, such as "hello", comes back
    // discarded and is stored as the string "hello".
    auto parsed = json::parse (rawSource, nullptr, false);
    // Parsed text is stored as a value. Reading converts it back to compact text, so "[1, 2]"
    // returns as "[1,2]", and the text "null" becomes JSON null and reads back as empty.
    return parsed.is_discarded() ? json (rawSource) : parsed;
}

const char* kindText (TemplateKind kind)
{
    // The switch has no default case. Instrument, and any value outside the three enumerators,
    // falls through to "instrument".
    switch (kind)
    {
        case TemplateKind::FxChain:
            return "fx_chain";
        case TemplateKind::Fx:
            return "fx";
        case TemplateKind::Instrument:
            break;
    }
    return "instrument";
}

TemplateKind kindFromText (const std::string& text)
{
    // The comparison is exact and case-sensitive. "FX_CHAIN", an empty string or any other text
    // gives Instrument.
    if (text == "fx")
        return TemplateKind::Fx;
    if (text == "fx_chain")
        return TemplateKind::FxChain;
    return TemplateKind::Instrument;
}

json controlMappingToJson (const ControlMapping& mapping)
{
    // Every macro is written with all its targets. The three page lists and the macro list are
    // always present in the output, even when empty.
    auto macros = json::array();
    for (const auto& macro : mapping.macros)
    {
        auto targets = json::array();
        for (const auto& target : macro.targets)
            targets.push_back ({ { "param_id", target.paramId },
                                 { "depth", static_cast<double> (target.depth) } });
        macros.push_back ({ { "name", macro.name }, { "targets", std::move (targets) } });
    }
    return json{ { "voice_pages", pagesToJson (mapping.voicePages) },
                 { "fx_pages", pagesToJson (mapping.fxPages) },
                 { "chain_pages", pagesToJson (mapping.chainPages) },
                 { "macros", std::move (macros) } };
}

ControlMapping controlMappingFromJson (const json& value)
{
    ControlMapping mapping;
    // A control_mapping that is text, null or an array gives an empty mapping rather than an
    // error.
    if (!value.is_object())
        return mapping;

    // A missing page list leaves that list empty. A present one goes through pagesFromJson, which
    // tolerates non-arrays.
    if (const auto it = value.find ("voice_pages"); it != value.end())
        mapping.voicePages = pagesFromJson (*it);
    if (const auto it = value.find ("fx_pages"); it != value.end())
        mapping.fxPages = pagesFromJson (*it);
    if (const auto it = value.find ("chain_pages"); it != value.end())
        mapping.chainPages = pagesFromJson (*it);

    if (const auto macros = value.find ("macros"); macros != value.end())
    {
        // Unlike the page lists, macros are iterated without a shape check. A text target such as
        // "x" throws type error 306, and a depth outside the float range, such as -1e300, throws
        // out-of-range error 406.
        for (const auto& element : *macros)
        {
            Macro macro;
            macro.name = readText (element, "name");
            if (const auto targets = element.find ("targets"); targets != element.end())
                for (const auto& target : *targets)
                    macro.targets.push_back (
                        { readText (target, "param_id"), readFloat (target, "depth", 1.0f) });
            mapping.macros.push_back (std::move (macro));
        }
    }
    return mapping;
}

json normalizationToJson (const Normalization& normalization)
{
    auto mappings = json::array();
    // Empty source ids and names are written as null through jsonTextOrNull. The full-template
    // round trip shows they read back as empty text.
    for (const auto& m : normalization.mappings)
        mappings.push_back ({ { "concept", m.conceptName },
                              { "source_param_id", jsonTextOrNull (m.sourceParamId) },
                              { "source_param_name", jsonTextOrNull (m.sourceParamName) },
                              { "confidence", static_cast<double> (m.confidence) } });
    return json{ { "mappings", std::move (mappings) } };
}

std::vector<NormalizationMapping> mappingsFromJson (const json& value)
{
    std::vector<NormalizationMapping> mappings;
    if (!value.is_object())
        return mappings;
    // A missing list, or a null one, gives no mappings.
    const auto list = value.find ("mappings");
    if (list == value.end())
        return mappings;

    // An object here iterates its values in key order. So {"z":{...},"a":{...}} yields the "a"
    // mapping first. A number such as 5 iterates as itself and then throws type error 306 in
    // readText.
    for (const auto& element : *list)
    {
        NormalizationMapping m;
        m.conceptName = readText (element, "concept");
        m.confidence = readFloat (element, "confidence", 1.0f);
        m.sourceParamId = readOptionalText (element, "source_param_id");
        m.sourceParamName = readOptionalText (element, "source_param_name");
        mappings.push_back (std::move (m));
    }
    return mappings;
}

std::vector<ChainMember> chainFromJson (const json& value)
{
    std::vector<ChainMember> chain;
    // A chain given as an object, or as any other non-array, is dropped entirely and gives no
    // members.
    if (!value.is_array())
        return chain;

    for (const auto& element : value)
    {
        ChainMember member;
        // A non-object element still adds a default member. Later members therefore keep their
        // positions, which an encoder's memberIndex counts.
        if (element.is_object())
        {
            if (const auto it = element.find ("identity"); it != element.end())
                member.identity = identityFromJson (*it);
            member.templateRef = readOptionalText (element, "template_ref");
        }
        chain.push_back (std::move (member));
    }
    return chain;
}

} // namespace

json toJson (const QuorTemplate& t)
{
    // The member order here sets the order in which these keys appear in the written document.
    json j{
        { "schema_version", 1 },
        { "template_id", t.templateId },
        { "kind", kindText (t.kind) },
        { "public_name", t.publicName },
        { "identity", identityToJson (t.identity) },
        { "raw_source", rawSourceToJson (t.rawSource) },
        { "semantic_metadata",
          { { "category", t.semanticMetadata.category },
            { "subcategory", t.semanticMetadata.subcategory },
            { "tags", t.semanticMetadata.tags },
            { "character", t.semanticMetadata.character } } },
        { "normalization", normalizationToJson (t.normalization) },
        { "control_mapping", controlMappingToJson (t.controlMapping) },
        { "performance_hints",
          { { "favorites", t.performanceHints.favorites },
            { "suggested_plock_lanes", t.performanceHints.suggestedPlockLanes } } },
        { "provenance",
          { { "source", t.provenance.source },
            { "source_version", jsonTextOrNull (t.provenance.sourceVersion) },
            { "imported_at", jsonTextOrNull (t.provenance.importedAt) },
            { "confidence", static_cast<double> (t.provenance.confidence) } } },
    };

    // The chain key is written for every FxChain, even with no members, and for any other kind
    // that has members. An instrument with an empty chain has no "chain" key.
    if (t.kind == TemplateKind::FxChain || !t.chain.empty())
    {
        auto chain = json::array();
        for (const auto& member : t.chain)
            chain.push_back ({ { "identity", identityToJson (member.identity) },
                               { "template_ref", jsonTextOrNull (member.templateRef) } });
        j["chain"] = std::move (chain);
    }
    return j;
}

QuorTemplate fromJson (json j)
{
    // The version check comes first, so a document with a newer schema version throws before any
    // section is read.
    quor::preset::checkSchemaVersion (j, "template");

    QuorTemplate t;
    t.templateId = readText (j, "template_id");
    // A missing kind reads as "instrument". kindFromText also maps unknown text to Instrument.
    t.kind = kindFromText (readText (j, "kind", "instrument"));
    t.publicName = readText (j, "public_name");

    readSection (j, "identity", [&] (const json& s) { t.identity = identityFromJson (s); });
    // Any non-null value is kept as compact text. A stored string such as "hello" therefore comes
    // back quoted, as "\"hello\"". A second save parses that text back to the same string.
    if (const auto raw = j.find ("raw_source"); raw != j.end() && !raw->is_null())
        t.rawSource = quor::preset::toCompactText (*raw);

    readSection (j, "semantic_metadata",
                 [&] (const json& s)
                 {
                     t.semanticMetadata.category = readText (s, "category");
                     t.semanticMetadata.subcategory = readText (s, "subcategory");
                     t.semanticMetadata.tags = readTextList (s, "tags");
                     t.semanticMetadata.character = readTextList (s, "character");
                 });
    readSection (j, "normalization",
                 [&] (const json& s) { t.normalization.mappings = mappingsFromJson (s); });
    readSection (j, "control_mapping",
                 [&] (const json& s) { t.controlMapping = controlMappingFromJson (s); });
    readSection (j, "performance_hints",
                 [&] (const json& s)
                 {
                     t.performanceHints.favorites = readTextList (s, "favorites");
                     t.performanceHints.suggestedPlockLanes =
                         readTextList (s, "suggested_plock_lanes");
                 });
    readSection (j, "provenance",
                 [&] (const json& s)
                 {
                     // A missing source reads as "manual" and a missing confidence as 1, which
                     // match Provenance's own defaults.
                     t.provenance.source = readText (s, "source", "manual");
                     t.provenance.confidence = readFloat (s, "confidence", 1.0f);
                     t.provenance.sourceVersion = readOptionalText (s, "source_version");
                     t.provenance.importedAt = readOptionalText (s, "imported_at");
                 });
    readSection (j, "chain", [&] (const json& s) { t.chain = chainFromJson (s); });
    return t;
}

const std::set<std::string>& knownTopLevelKeys()
{
    // The set holds every key that toJson can write. load treats any other top-level key as an
    // extra and keeps it for the next save.
    static const std::set<std::string> keys{
        "schema_version",    "template_id",   "kind",
        "public_name",       "identity",      "raw_source",
        "semantic_metadata", "normalization", "control_mapping",
        "performance_hints", "provenance",    "chain"
    };
    return keys;
}
} // namespace detail

std::string generateTemplateId()
{
    return quor::core::generateIdentifier();
}

void save (const TemplateFile& file, const std::filesystem::path& path, core::Durability durability)
{
    // The "template" label names the document in the writer's error messages, such as "cannot
    // write template <path>".
    quor::preset::writeDocument (detail::toJson (file.definition), file.extras, path, durability,
                                 "template");
}

TemplateFile load (const std::filesystem::path& path)
{
    // The document is read once. It is then used both to build the definition and to collect the
    // members outside knownTopLevelKeys.
    const auto document = quor::preset::readDocument (path, "template");
    return { detail::fromJson (document),
             quor::preset::unknownMembers (document, detail::knownTopLevelKeys()) };
}

std::string toJsonString (const QuorTemplate& definition)
{
    // The definition is written alone, without extras, as indented text.
    return quor::preset::toIndentedText (detail::toJson (definition));
}

QuorTemplate fromJsonString (const std::string& text)
{
    // Only the definition is returned. Unknown top-level keys in the text are read past and
    // dropped.
    return detail::fromJson (quor::core::parseJsonText (text));
}

} // namespace quor::tmpl
