#include "quor/preset/JsonFields.h"

#include "quor/core/JsonMembers.h"

namespace quor::preset::fields
{
namespace
{
using core::OutOfRange;

// The content library refuses a member of anything but an object before it reads one.
const Json& checkedObject (const Json& object)
{
    requireObject (object);
    return object;
}
} // namespace

void requireObject (const Json& object)
{
    if (!object.is_object())
        throw Json::type_error::create (
            306, std::string ("cannot use value() with ") + object.type_name(), &object);
}

// The content library refuses a file whose number does not fit its field.
std::int32_t readInt32 (const Json& object, const char* key, std::int32_t fallback)
{
    return *core::jsonInt32Member (checkedObject (object), key, fallback, OutOfRange::Throws);
}

float readFloat (const Json& object, const char* key, float fallback)
{
    return *core::jsonFloatMember (checkedObject (object), key, fallback, OutOfRange::Throws);
}

bool readBool (const Json& object, const char* key, bool fallback)
{
    return core::jsonFlag (checkedObject (object), key, fallback);
}

std::string readText (const Json& object, const char* key, const std::string& fallback)
{
    return core::jsonText (checkedObject (object), key, fallback);
}

std::vector<std::string> readTextList (const Json& object, const char* key)
{
    return core::jsonMember (checkedObject (object), key, std::vector<std::string>{},
                             [] (const Json& value)
                             { return value.get<std::vector<std::string>>(); });
}

std::string readOptionalText (const Json& object, const char* key)
{
    return core::jsonOptionalText (checkedObject (object), key);
}

} // namespace quor::preset::fields
