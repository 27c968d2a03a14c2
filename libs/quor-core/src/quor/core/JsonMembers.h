#pragma once

// Reading the members of a parsed JSON object, the one way every file format of ours does it: a
// missing key gives the field's default, a present one is converted to the field's type. A value
// of the wrong kind (null included) raises the JSON library's type error 302, as a plain get<>
// would; numbers are narrowed through JsonNumbers.h under the rule the format passes.
//
// Here a value that is not an object simply has no members. Whether a format accepts such a
// value at all is its own rule, checked before these are called (the content library's files
// refuse it with type error 306, the set format with the library's get_ref error).
//
// Texts that may be missing are written as null when empty and read back empty from null, so
// the two never mean different things.
//
// Plain functions of their arguments: safe from any thread.

#include "quor/core/JsonNumbers.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace quor::core
{

// The member `key` of `object` read with `read`, or `fallback` when there is no such member.
template <typename T, typename Read>
T jsonMember (const nlohmann::json& object, const char* key, T fallback, Read read)
{
    const auto it = object.find (key);
    return it == object.end() ? std::move (fallback) : read (*it);
}

std::string jsonText (const nlohmann::json& object, const char* key,
                      const std::string& fallback = {});
bool jsonFlag (const nlohmann::json& object, const char* key, bool fallback);

// `fallback` when missing; else the number narrowed under `rule`, so under
// OutOfRange::ReadsAsAbsent a present number that does not fit gives nothing.
std::optional<std::int32_t> jsonInt32Member (const nlohmann::json& object, const char* key,
                                             std::int32_t fallback, OutOfRange rule);
std::optional<float> jsonFloatMember (const nlohmann::json& object, const char* key, float fallback,
                                      OutOfRange rule);

// A text that is written as null when empty: missing or null reads as empty.
std::string jsonOptionalText (const nlohmann::json& object, const char* key);

// How such a text is written: null when empty, the text otherwise.
nlohmann::json jsonTextOrNull (const std::string& text);

} // namespace quor::core
