#include "quor/preset/JsonFields.h"

#include <cmath>
#include <limits>

namespace quor::preset::fields
{
namespace
{
[[noreturn]] void throwOutOfRange (const Json& value, const char* key, const char* field)
{
    throw Json::out_of_range::create (
        406, "number " + value.dump() + " of \"" + key + "\" does not fit a " + field, &value);
}

[[noreturn]] void throwNotNumber (const Json& value)
{
    throw Json::type_error::create (
        302, std::string ("type must be number, but is ") + value.type_name(), &value);
}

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

std::int32_t toInt32 (const Json& value, const char* key)
{
    constexpr auto lowest = std::numeric_limits<std::int32_t>::min();
    constexpr auto highest = std::numeric_limits<std::int32_t>::max();

    if (value.is_boolean())
        return value.get<bool>() ? 1 : 0;
    if (value.is_number_unsigned())
    {
        const auto number = value.get<std::uint64_t>();
        if (number > static_cast<std::uint64_t> (highest))
            throwOutOfRange (value, key, "32-bit integer");
        return static_cast<std::int32_t> (number);
    }
    if (value.is_number_integer())
    {
        const auto number = value.get<std::int64_t>();
        if (number < lowest || number > highest)
            throwOutOfRange (value, key, "32-bit integer");
        return static_cast<std::int32_t> (number);
    }
    if (value.is_number_float())
    {
        const double truncated = std::trunc (value.get<double>());
        if (!(truncated >= lowest && truncated <= highest))
            throwOutOfRange (value, key, "32-bit integer");
        return static_cast<std::int32_t> (truncated);
    }
    throwNotNumber (value);
}

float toFloat (const Json& value, const char* key)
{
    if (value.is_boolean())
        return value.get<bool>() ? 1.0f : 0.0f;
    if (!value.is_number())
        throwNotNumber (value);

    const double number = value.get<double>();
    if (!(std::abs (number) <= static_cast<double> (std::numeric_limits<float>::max())))
        throwOutOfRange (value, key, "32-bit float");
    return static_cast<float> (number);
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
