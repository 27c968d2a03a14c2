#pragma once

#include "quor/core/AtomicFile.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>

// Reading and writing whole documents of the content library, the one way its formats do it.
//
// A preset or template document is forward-tolerant: top-level keys its version does not know
// are kept as extras and written back unchanged, so data other tools add survives a load and
// save. Each format names itself ("preset", "template") for the error texts and converts its own
// members; the frame around them is here. Text is written in the library's form (LibraryText.h)
// through a temporary file, so a failed save leaves the old file whole.
//
// Plain functions of their arguments: safe from any thread, for distinct files.
namespace quor::preset
{

// Unknown top-level members of a document, as read.
using Extras = std::map<std::string, nlohmann::json>;

// The parsed content of a file that may not exist: nothing when it cannot be read. Text that is
// not JSON throws nlohmann::json::parse_error (see quor/core/JsonText.h).
std::optional<nlohmann::json> readJsonFileIfAny (const std::filesystem::path& file);

// The same for a file read with a limit (quor/core/WholeFile.h): one larger than maxBytes
// throws quor::core::FileTooLarge before a byte is read.
std::optional<nlohmann::json> readJsonFileIfAny (const std::filesystem::path& file,
                                                 std::uint64_t maxBytes);

// The same for a file that must exist: std::runtime_error "no <noun> at <path>" otherwise.
nlohmann::json readDocument (const std::filesystem::path& file, const std::string& noun);

// The top-level members of `document` whose keys are not `known`.
Extras unknownMembers (const nlohmann::json& document, const std::set<std::string>& known);

// Writes `document` with `extras` set over its members. Text that is not valid UTF-8 throws
// type error 316 before anything is written; a file that cannot be written throws
// std::runtime_error "cannot write <noun> <path>". Creates no folder.
void writeDocument (nlohmann::json document, const Extras& extras,
                    const std::filesystem::path& file, core::Durability durability,
                    const std::string& noun);

// std::runtime_error "<noun> schema_version N is newer than supported" for N above 1; the
// field's own errors as the field readers (JsonFields.h) raise them.
void checkSchemaVersion (const nlohmann::json& document, const std::string& noun);

} // namespace quor::preset
