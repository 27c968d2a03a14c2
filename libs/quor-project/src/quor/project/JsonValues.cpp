#include "quor/project/JsonValues.h"

namespace quor::project::json_values
{
using core::OutOfRange;

// A set file still loads when one of its numbers does not fit: that field keeps its default.
std::optional<float> toFloat (const nlohmann::json& value)
{
    return core::jsonToFloat (value, OutOfRange::ReadsAsAbsent);
}

std::optional<std::int32_t> int32Member (const nlohmann::json& object, const char* key,
                                         std::int32_t fallback)
{
    return core::jsonInt32Member (object, key, fallback, OutOfRange::ReadsAsAbsent);
}

std::optional<float> floatMember (const nlohmann::json& object, const char* key, float fallback)
{
    return core::jsonFloatMember (object, key, fallback, OutOfRange::ReadsAsAbsent);
}

} // namespace quor::project::json_values
