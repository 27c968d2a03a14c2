#include "quor/project/JsonValues.h"

#include "quor/core/JsonNumbers.h"

namespace quor::project::json_values
{

// A set file still loads when one of its numbers does not fit: that field keeps its default.
std::optional<std::int32_t> toInt32 (const nlohmann::json& value)
{
    return core::jsonToInt32 (value, core::OutOfRange::ReadsAsAbsent);
}

std::optional<float> toFloat (const nlohmann::json& value)
{
    return core::jsonToFloat (value, core::OutOfRange::ReadsAsAbsent);
}

std::optional<std::int32_t> int32Member (const nlohmann::json& object, const char* key,
                                         std::int32_t fallback)
{
    const auto it = object.find (key);
    return it == object.end() ? std::optional (fallback) : toInt32 (*it);
}

} // namespace quor::project::json_values
