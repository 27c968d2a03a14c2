#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <type_traits>
#include <vector>

// Field readers shared by every reader of the content library: the readers of
// quor/core/JsonMembers.h under this library's rules.
//
// "Read with default": when the object has the key, its value converted to the field's type,
// else the default. A value of the wrong kind (null included) throws the JSON library's type
// error 302; reading from something that is not an object throws type error 306. Numbers are
// range-checked: a value that does not fit its field (a confidence of 1e300, an index beyond
// 32 bits) throws the JSON library's out_of_range error 406 instead of turning into infinity or
// a wrapped integer (the content library's choice of quor::core::OutOfRange::Throws). A boolean
// reads as 1 or 0 for a numeric field, and a fraction is cut toward zero for an integer field.
namespace quor::preset::fields
{

using Json = nlohmann::json;

// Throws type error 306 when the value is not an object.
void requireObject (const Json& object);

std::int32_t readInt32 (const Json& object, const char* key, std::int32_t fallback);
float readFloat (const Json& object, const char* key, float fallback);
bool readBool (const Json& object, const char* key, bool fallback);
std::string readText (const Json& object, const char* key, const std::string& fallback = {});
std::vector<std::string> readTextList (const Json& object, const char* key);

// "Optional text": absent or null leaves the field empty; any other kind but a text throws 302.
// Such a text is written with quor::core::jsonTextOrNull.
std::string readOptionalText (const Json& object, const char* key);

// Reads a nested section only when its key is present; a present non-object throws 306 from
// its first read.
template <typename Reader>
void readSection (const Json& object, const char* key, Reader&& reader)
{
    const auto it = object.find (key);
    if (it != object.end())
        reader (*it);
}

// Each element of the member `key` converted with `read`; none when the member is missing. The
// values of an object count as its elements, as the JSON library iterates them.
template <typename Read>
auto readEach (const Json& object, const char* key, Read&& read)
{
    std::vector<std::decay_t<decltype (read (object))>> elements;
    requireObject (object);
    if (const auto it = object.find (key); it != object.end())
        for (const auto& element : *it)
            elements.push_back (read (element));
    return elements;
}

} // namespace quor::preset::fields
