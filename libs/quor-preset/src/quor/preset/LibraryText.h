#pragma once

#include "quor/core/AtomicFile.h"
#include "quor/core/WholeFile.h"
#include <filesystem>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

// The text form every file of the content library shares, and the one safe way to put such a
// file on disk.
//
// Objects come out with their keys in byte order (nlohmann::json keeps them in a std::map),
// indented by two blanks, non-ASCII text kept as UTF-8, followed by one line feed. Text that is
// not valid UTF-8 makes serialisation throw the JSON library's type error 316, so a caller that
// serialises before writing never touches the old file with bad text.
//
// Writing goes through a temporary file beside the target that is flushed, closed, checked and
// then renamed over the target: a reader sees either the old file or the whole new one.
namespace quor::preset
{

// The library text of a value: indented dump plus one line feed. Throws type_error 316 on
// invalid UTF-8.
std::string toLibraryText (const nlohmann::json& value);

// The indented dump without the final line feed.
std::string toIndentedText (const nlohmann::json& value);

// The same conventions with no white space at all and no final line feed.
std::string toCompactText (const nlohmann::json& value);

// Temporary paths, atomic replacement and whole-file reading are shared with the set format.
using core::readWholeFile;
using core::temporaryPathBeside;
using core::writeFileAtomically;

} // namespace quor::preset
