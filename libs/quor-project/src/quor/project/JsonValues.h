#pragma once

// Reading numbers and optional texts from parsed set files. Numbers are range-checked before
// they are narrowed: a value that does not fit its field reads as absent, so that neither a
// huge index nor a huge float turns into something else (the set format's choice of
// quor::core::OutOfRange::ReadsAsAbsent). Values of the wrong JSON type raise
// the JSON library's own type error, as a plain get<> would.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace quor::project::json_values
{

// An integer that fits 32 bits; floats are truncated when they fit. Absent when out of range.
std::optional<std::int32_t> toInt32 (const nlohmann::json& value);

// A finite number that fits a 32-bit float. Absent otherwise.
std::optional<float> toFloat (const nlohmann::json& value);

// The member `key` of `object` read with `read`, or `fallback` when the key is missing.
template <typename T, typename Read>
T member (const nlohmann::json& object, const char* key, T fallback, Read read)
{
    const auto it = object.find (key);
    return it == object.end() ? fallback : read (*it);
}

inline std::string text (const nlohmann::json& object, const char* key, std::string fallback = {})
{
    return member (object, key, std::move (fallback),
                   [] (const nlohmann::json& v) { return v.get<std::string>(); });
}

inline bool flag (const nlohmann::json& object, const char* key)
{
    return member (object, key, false, [] (const nlohmann::json& v) { return v.get<bool>(); });
}

// A text that is written as null when empty: read when present and not null.
inline std::string optionalText (const nlohmann::json& object, const char* key)
{
    const auto it = object.find (key);
    return it == object.end() || it->is_null() ? std::string() : it->get<std::string>();
}

// An integer member: `fallback` when missing, absent when present but out of range.
std::optional<std::int32_t> int32Member (const nlohmann::json& object, const char* key,
                                         std::int32_t fallback);

// Null for empty texts, the text otherwise.
inline nlohmann::json textOrNull (const std::string& s)
{
    return s.empty() ? nlohmann::json (nullptr) : nlohmann::json (s);
}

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
