#pragma once

// The set format's rules for reading parsed set files, over the shared member readers of
// quor/core/JsonMembers.h. Numbers are range-checked before they are narrowed: a value that does
// not fit its field reads as absent, so that neither a huge index nor a huge float turns into
// something else (the set format's choice of quor::core::OutOfRange::ReadsAsAbsent). Values of
// the wrong JSON type raise the JSON library's own type error, as a plain get<> would.

#include "quor/core/JsonMembers.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>

namespace quor::project::json_values
{

// A finite number that fits a 32-bit float. Absent otherwise.
std::optional<float> toFloat (const nlohmann::json& value);

// An integer member: `fallback` when missing, absent when present but out of range; floats are
// truncated when they fit.
std::optional<std::int32_t> int32Member (const nlohmann::json& object, const char* key,
                                         std::int32_t fallback);

// A float member: `fallback` when missing, absent when present but out of range.
std::optional<float> floatMember (const nlohmann::json& object, const char* key, float fallback);

// A 32-bit float widened to 64 bits, as the set format writes every float.
inline nlohmann::json widened (float f)
{
    return nlohmann::json (static_cast<double> (f));
}

// Throws the JSON library's type error unless the value is an object.
inline const nlohmann::json& requireObject (const nlohmann::json& value)
{
    value.get_ref<const nlohmann::json::object_t&>();
    return value;
}

} // namespace quor::project::json_values
