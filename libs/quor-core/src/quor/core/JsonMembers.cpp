/*
 * Thin readers over parsed JSON objects. Most go through jsonMember, which gives the fallback for
 * a missing key and otherwise converts the member with get<> or with the narrowing of
 * JsonNumbers.h under the caller's rule. jsonOptionalText and jsonTextOrNull are the reading and
 * writing halves of texts stored as null when empty.
 */
#include "quor/core/JsonMembers.h"

namespace quor::core
{
using Json = nlohmann::json;

// Spelled out rather than through jsonMember: the indexes read a few million texts, and this
// copies the fallback only when it is used.
std::string jsonText (const Json& object, const char* key, const std::string& fallback)
{
    const auto it = object.find (key);
    return it == object.end() ? fallback : it->get<std::string>();
}

bool jsonFlag (const Json& object, const char* key, bool fallback)
{
    return jsonMember (object, key, fallback, [] (const Json& value) { return value.get<bool>(); });
}

std::optional<std::int32_t> jsonInt32Member (const Json& object, const char* key,
                                             std::int32_t fallback, OutOfRange rule)
{
    // The fallback is wrapped in an optional to match the lambda's result type, so a present
    // number that does not fit under ReadsAsAbsent gives nullopt, not the fallback.
    return jsonMember (object, key, std::optional (fallback),
                       [&] (const Json& value) { return jsonToInt32 (value, rule, key); });
}

std::optional<float> jsonFloatMember (const Json& object, const char* key, float fallback,
                                      OutOfRange rule)
{
    return jsonMember (object, key, std::optional (fallback),
                       [&] (const Json& value) { return jsonToFloat (value, rule, key); });
}

std::string jsonOptionalText (const Json& object, const char* key)
{
    const auto it = object.find (key);
    // A null member reads as empty here, whereas jsonText would call get<std::string> on it and
    // raise type error 302.
    return it == object.end() || it->is_null() ? std::string() : it->get<std::string>();
}

Json jsonTextOrNull (const std::string& text)
{
    return text.empty() ? Json (nullptr) : Json (text);
}

} // namespace quor::core
