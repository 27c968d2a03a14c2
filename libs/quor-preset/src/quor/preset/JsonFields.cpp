#include "quor/preset/JsonFields.h"

#include "quor/core/JsonNumbers.h"

namespace quor::preset::fields
{
namespace
{
const Json* find (const Json& object, const char* key)
{
    requireObject (object);
    const auto it = object.find (key);
    return it == object.end() ? nullptr : &*it;
}
} // namespace

void requireObject (const Json& object)
{
    if (!object.is_object())
        throw Json::type_error::create (
            306, std::string ("cannot use value() with ") + object.type_name(), &object);
}

// The content library refuses a file whose number does not fit its field.
std::int32_t toInt32 (const Json& value, const char* key)
{
    return *core::jsonToInt32 (value, core::OutOfRange::Throws, key);
}

float toFloat (const Json& value, const char* key)
{
    return *core::jsonToFloat (value, core::OutOfRange::Throws, key);
}

std::int32_t readInt32 (const Json& object, const char* key, std::int32_t fallback)
{
    const auto* value = find (object, key);
    return value == nullptr ? fallback : toInt32 (*value, key);
}

float readFloat (const Json& object, const char* key, float fallback)
{
    const auto* value = find (object, key);
    return value == nullptr ? fallback : toFloat (*value, key);
}

bool readBool (const Json& object, const char* key, bool fallback)
{
    const auto* value = find (object, key);
    return value == nullptr ? fallback : value->get<bool>();
}

std::string readText (const Json& object, const char* key, const std::string& fallback)
{
    const auto* value = find (object, key);
    return value == nullptr ? fallback : value->get<std::string>();
}

std::vector<std::string> readTextList (const Json& object, const char* key)
{
    const auto* value = find (object, key);
    return value == nullptr ? std::vector<std::string>{} : value->get<std::vector<std::string>>();
}

std::string readOptionalText (const Json& object, const char* key)
{
    const auto* value = find (object, key);
    return value == nullptr || value->is_null() ? std::string{} : value->get<std::string>();
}

Json optionalText (const std::string& text)
{
    return text.empty() ? Json (nullptr) : Json (text);
}

} // namespace quor::preset::fields
