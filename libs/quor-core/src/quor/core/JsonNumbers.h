#pragma once

// Narrowing the numbers of a parsed JSON file to the 32-bit fields of our formats, with the
// range checked first: a value that does not fit (a confidence of 1e300, an index beyond 32
// bits) never turns into infinity or a wrapped integer.
//
// What happens to such a value is each format's choice, made explicitly at the call:
// - OutOfRange::Throws: the JSON library's out_of_range error 406, naming the key, so the
//   file is refused as malformed (the content library's files: presets, templates, indexes).
// - OutOfRange::ReadsAsAbsent: no value, so the field keeps its default and the rest of the
//   file still loads (set files).
//
// Either way a boolean reads as 1 or 0, a fraction is cut toward zero for an integer field,
// and anything that is neither a number nor a boolean throws the JSON library's type error 302.
// Plain functions of their arguments: safe from any thread.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string_view>

namespace quor::core
{

enum class OutOfRange
{
    Throws,
    ReadsAsAbsent
};

// An integer that fits 32 bits. `key` names the field in the error of OutOfRange::Throws.
std::optional<std::int32_t> jsonToInt32 (const nlohmann::json& value, OutOfRange rule,
                                         std::string_view key = {});

// A finite number that fits a 32-bit float.
std::optional<float> jsonToFloat (const nlohmann::json& value, OutOfRange rule,
                                  std::string_view key = {});

// The range check alone, for readers that meet numbers as a stream parser's events rather than
// as values: the integer when it fits 32 bits (a fraction cut toward zero first), else nothing.
std::optional<std::int32_t> fittedInt32 (std::int64_t number);
std::optional<std::int32_t> fittedInt32 (std::uint64_t number);
std::optional<std::int32_t> fittedInt32 (double number);

} // namespace quor::core
