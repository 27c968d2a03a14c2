#pragma once

#include "quor/preset/LibraryText.h"
#include "quor/preset/PrettyJsonWriter.h"

#include <cstdint>
#include <filesystem>
#include <vector>

// The shape both index files share: one object holding the cards as an array member and the
// schema version, {"<member>": [...], "schema_version": N}. The array's key must sort before
// "schema_version", as the library's objects list their keys in byte order.
//
// Written straight to text (the browser index is the library's largest file) and replaced
// atomically. Call from one thread per file.
namespace quor::library
{

// False when the file cannot be written; the old one then stays whole. Text that is not valid
// UTF-8 throws the JSON library's type error 316 before anything is written.
template <typename Card, typename WriteCard>
bool writeIndexDocument (const std::filesystem::path& file, std::string_view member,
                         const std::vector<Card>& cards, std::int32_t schemaVersion,
                         WriteCard&& writeCard)
{
    quor::preset::PrettyJsonWriter writer;
    writer.beginObject();
    writer.key (member);
    writer.beginArray();
    for (const auto& card : cards)
        writeCard (writer, card);
    writer.endArray();
    writer.key ("schema_version");
    writer.value (schemaVersion);
    writer.endObject();
    return quor::preset::writeFileAtomically (file, writer.finish());
}

} // namespace quor::library
