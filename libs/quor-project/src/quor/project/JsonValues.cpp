#include "quor/project/JsonValues.h"

#include <cmath>
#include <limits>

namespace quor::project::json_values
{

std::optional<std::int32_t> toInt32 (const nlohmann::json& value)
{
    constexpr auto lo = std::numeric_limits<std::int32_t>::min();
    constexpr auto hi = std::numeric_limits<std::int32_t>::max();

    if (value.is_number_unsigned())
    {
        const auto u = value.get<std::uint64_t>();
        return u <= static_cast<std::uint64_t> (hi) ? std::optional (static_cast<std::int32_t> (u))
                                                    : std::nullopt;
    }
    if (value.is_number_integer())
    {
        const auto i = value.get<std::int64_t>();
        return i >= lo && i <= hi ? std::optional (static_cast<std::int32_t> (i)) : std::nullopt;
    }
    if (value.is_number_float())
    {
        const auto d = std::trunc (value.get<double>());
        return std::isfinite (d) && d >= lo && d <= hi
                   ? std::optional (static_cast<std::int32_t> (d))
                   : std::nullopt;
    }
    return value.get<std::int32_t>(); // booleans as the library reads them; others throw
}

std::optional<float> toFloat (const nlohmann::json& value)
{
    if (!value.is_number())
        return value.get<float>(); // booleans as the library reads them; others throw

    const auto d = value.get<double>();
    if (!std::isfinite (d) || std::fabs (d) > std::numeric_limits<float>::max())
        return std::nullopt;
    return static_cast<float> (d);
}

std::optional<std::int32_t> int32Member (const nlohmann::json& object, const char* key,
                                         std::int32_t fallback)
{
    const auto it = object.find (key);
    return it == object.end() ? std::optional (fallback) : toInt32 (*it);
}

} // namespace quor::project::json_values
