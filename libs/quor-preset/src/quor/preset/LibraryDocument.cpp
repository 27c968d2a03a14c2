/*
 * Frames the content library's document files. readJsonFileIfAny parses a file's text, or gives
 * nothing when readWholeFile gives none. readDocument turns that absence into an error naming the
 * noun. unknownMembers keeps the top-level members a format does not know, and writeDocument sets
 * them back over the document before an atomic write, so they survive a load and save.
 */
#include "quor/preset/LibraryDocument.h"

#include "quor/core/JsonText.h"
#include "quor/preset/JsonFields.h"
#include "quor/preset/LibraryText.h"

#include <stdexcept>

namespace quor::preset
{

std::optional<nlohmann::json> readJsonFileIfAny (const std::filesystem::path& file)
{
    const auto text = readWholeFile (file);
    if (!text)
        return std::nullopt;
    return core::parseJsonText (*text);
}

std::optional<nlohmann::json> readJsonFileIfAny (const std::filesystem::path& file,
                                                 std::uint64_t maxBytes)
{
    const auto text = readWholeFile (file, maxBytes);
    if (!text)
        return std::nullopt;
    return core::parseJsonText (*text);
}

nlohmann::json readDocument (const std::filesystem::path& file, const std::string& noun)
{
    auto document = readJsonFileIfAny (file);
    if (!document)
        throw std::runtime_error ("no " + noun + " at " + file.string());
    // Moves the parsed document out of the optional instead of copying it.
    return std::move (*document);
}

Extras unknownMembers (const nlohmann::json& document, const std::set<std::string>& known)
{
    Extras extras;
    for (const auto& [key, value] : document.items())
        if (known.count (key) == 0)
            extras.emplace (key, value);
    return extras;
}

void writeDocument (nlohmann::json document, const Extras& extras,
                    const std::filesystem::path& file, core::Durability durability,
                    const std::string& noun)
{
    // Extras are set after the format's own members, so an extra with the same key replaces that
    // member.
    for (const auto& [key, value] : extras)
        document[key] = value;

    const auto text = toLibraryText (document);
    if (!writeFileAtomically (file, text, durability))
        throw std::runtime_error ("cannot write " + noun + " " + file.string());
}

void checkSchemaVersion (const nlohmann::json& document, const std::string& noun)
{
    // A missing schema_version reads as 0 and passes; 2 throws e.g. "preset schema_version 2 is
    // newer than supported".
    const auto version = fields::readInt32 (document, "schema_version", 0);
    if (version > 1)
        throw std::runtime_error (noun + " schema_version " + std::to_string (version) +
                                  " is newer than supported");
}

} // namespace quor::preset
