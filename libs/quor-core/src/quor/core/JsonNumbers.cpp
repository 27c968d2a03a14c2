/*
 * Narrows JSON values to 32-bit integers or floats with the range checked before any cast.
 * jsonToInt32 and jsonToFloat turn booleans into 1 or 0 and throw type error 302 for anything that
 * is not a number. A number that does not fit goes to outOfRange, which gives nullopt or throws
 * out_of_range 406, as the caller's rule says. The three fittedInt32 overloads hold the integer
 * range check, one for each kind of number the library stores.
 */
#include "quor/core/JsonNumbers.h"

#include <cmath>
#include <limits>
#include <string>

namespace quor::core
{
namespace
{
using Json = nlohmann::json;

template <typename T>
std::optional<T> outOfRange (const Json& value, OutOfRange rule, std::string_view key,
                             const char* field)
{
    // Under ReadsAsAbsent the field is simply missing; otherwise the error text names the number,
    // the key and the field type, as in "number … of \"index\" does not fit a 32-bit integer".
    if (rule == OutOfRange::ReadsAsAbsent)
        return std::nullopt;
    throw Json::out_of_range::create (
        406, "number " + value.dump() + " of \"" + std::string (key) + "\" does not fit a " + field,
        &value);
}

[[noreturn]] void throwNotNumber (const Json& value)
{
    throw Json::type_error::create (
        302, std::string ("type must be number, but is ") + value.type_name(), &value);
}

// The integer when it lies within [lowest, highest], else nothing.
template <typename Number>
std::optional<std::int32_t> fitted (Number number)
{
    constexpr auto lowest = std::numeric_limits<std::int32_t>::min();
    constexpr auto highest = std::numeric_limits<std::int32_t>::max();
    // Written as a negated conjunction so that NaN, for which both comparisons are false, is
    // rejected too; -2147483649 fails the lower bound.
    if (!(number >= static_cast<Number> (lowest) && number <= static_cast<Number> (highest)))
        return std::nullopt;
    return static_cast<std::int32_t> (number);
}

std::optional<std::int32_t> int32Of (const Json& value)
{
    // Each kind of number is read as its own type, so a large unsigned value is never turned into
    // a negative or rounded one before the check.
    if (value.is_number_unsigned())
        return fittedInt32 (value.get<std::uint64_t>());
    if (value.is_number_integer())
        return fittedInt32 (value.get<std::int64_t>());
    return fittedInt32 (value.get<double>());
}
} // namespace

std::optional<std::int32_t> fittedInt32 (std::int64_t number)
{
    return fitted (number);
}

std::optional<std::int32_t> fittedInt32 (std::uint64_t number)
{
    // An unsigned value cannot be below the range, so only the upper bound is tested: 2147483647
    // fits, 2147483648 gives nothing.
    if (number > static_cast<std::uint64_t> (std::numeric_limits<std::int32_t>::max()))
        return std::nullopt;
    return static_cast<std::int32_t> (number);
}

std::optional<std::int32_t> fittedInt32 (double number)
{
    // The fraction is cut toward zero before the range check: 3.9 becomes 3 and -2.5 becomes -2.
    // NaN and the infinities still fail inside fitted.
    return fitted (std::trunc (number));
}

std::optional<std::int32_t> jsonToInt32 (const Json& value, OutOfRange rule, std::string_view key)
{
    if (value.is_boolean())
        return value.get<bool>() ? 1 : 0;
    if (!value.is_number())
        throwNotNumber (value);
    if (const auto number = int32Of (value))
        return number;
    return outOfRange<std::int32_t> (value, rule, key, "32-bit integer");
}

std::optional<float> jsonToFloat (const Json& value, OutOfRange rule, std::string_view key)
{
    if (value.is_boolean())
        return value.get<bool>() ? 1.0f : 0.0f;
    if (!value.is_number())
        throwNotNumber (value);

    const double number = value.get<double>();
    // Negated so that NaN fails as well; std::abs applies one bound to both signs, so 3.5e38 and
    // -3.5e38 both exceed the float maximum of about 3.4e38 and go to outOfRange.
    if (!(std::abs (number) <= static_cast<double> (std::numeric_limits<float>::max())))
        return outOfRange<float> (value, rule, key, "32-bit float");
    return static_cast<float> (number);
}

} // namespace quor::core
