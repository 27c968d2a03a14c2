/*
 * Checks jsonToInt32 and jsonToFloat on parsed JSON values under both OutOfRange rules. Each Case
 * pairs a text with its Outcome and, for Value rows, the number expected. expectOutcomes parses
 * the text and calls the reader once per rule. It then checks for a value, an empty optional,
 * error 406 naming the key, or type error 302, as the outcome and rule require.
 */
#include "quor/core/JsonNumbers.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using quor::core::jsonToFloat;
using quor::core::jsonToInt32;
using quor::core::OutOfRange;
using Json = nlohmann::json;

// What a value gives: a number, nothing (out of range under ReadsAsAbsent; under Throws the
// same values raise error 406), or type error 302 under either rule.
enum class Outcome
{
    Value,
    OutOfRange,
    NotANumber
};

template <typename T>
struct Case
{
    const char* text;
    Outcome outcome;
    // Left at T{} on rows that expect no value.
    T value{};
};

// Checks every case under both rules. `read` is jsonToInt32 or jsonToFloat.
template <typename T, typename Read>
void expectOutcomes (const std::vector<Case<T>>& cases, Read read)
{
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        const auto value = Json::parse (c.text);
        for (const auto rule : { OutOfRange::Throws, OutOfRange::ReadsAsAbsent })
        {
            SCOPED_TRACE (rule == OutOfRange::Throws ? "throws" : "reads as absent");
            if (c.outcome == Outcome::Value)
            {
                // A Value row must read the same under both rules.
                EXPECT_EQ (read (value, rule, "k"), c.value);
                continue;
            }
            // This is the only non-Value case that should return rather than throw.
            const bool absent =
                c.outcome == Outcome::OutOfRange && rule == OutOfRange::ReadsAsAbsent;
            try
            {
                // The key is "index" here, not "k", so the message check below proves that the
                // caller's key is what goes into the error.
                const auto result = read (value, rule, "index");
                // value_or keeps the failure message from throwing when the optional is empty.
                EXPECT_TRUE (absent && !result.has_value()) << "read " << result.value_or (T{});
            }
            catch (const Json::out_of_range& e)
            {
                EXPECT_TRUE (c.outcome == Outcome::OutOfRange && !absent) << e.what();
                EXPECT_EQ (e.id, 406);
                EXPECT_NE (std::string (e.what()).find ("\"index\""), std::string::npos);
            }
            catch (const Json::type_error& e)
            {
                EXPECT_EQ (c.outcome, Outcome::NotANumber) << e.what();
                EXPECT_EQ (e.id, 302);
            }
        }
    }
}

// Fractions truncate toward zero, so 2.9 gives 2 and -2.9 gives -2; -2147483648.9 still fits while
// 2147483648.0 does not. The minimum is written -2147483647 - 1 because 2147483648 is not an int
// literal. Booleans read as 1 and 0; strings, null, arrays and objects are type errors.
const std::vector<Case<std::int32_t>> intCases = {
    { "0", Outcome::Value, 0 },
    { "2147483647", Outcome::Value, 2147483647 },
    { "-2147483648", Outcome::Value, -2147483647 - 1 },
    { "2147483648", Outcome::OutOfRange },
    { "-2147483649", Outcome::OutOfRange },
    { "4294967296", Outcome::OutOfRange },
    { "18446744073709551615", Outcome::OutOfRange },
    { "2.9", Outcome::Value, 2 },
    { "-2.9", Outcome::Value, -2 },
    { "2147483647.9", Outcome::Value, 2147483647 },
    { "-2147483648.9", Outcome::Value, -2147483647 - 1 },
    { "2147483648.0", Outcome::OutOfRange },
    { "1e300", Outcome::OutOfRange },
    { "-1e300", Outcome::OutOfRange },
    { "true", Outcome::Value, 1 },
    { "false", Outcome::Value, 0 },
    { "\"7\"", Outcome::NotANumber },
    { "null", Outcome::NotANumber },
    { "[1]", Outcome::NotANumber },
    { "{}", Outcome::NotANumber },
};

TEST (JsonNumbers, Int32FitsOrFollowsTheChosenRule)
{
    expectOutcomes (intCases, jsonToInt32);
}

// Integers beyond 32 bits still fit a float's range, rounded. 1e-50 underflows to 0 rather than
// counting as out of range, and 3.5e38 exceeds the largest float, about 3.4e38.
const std::vector<Case<float>> floatCases = {
    { "0.25", Outcome::Value, 0.25f },
    { "-7", Outcome::Value, -7.0f },
    { "18446744073709551615", Outcome::Value, 18446744073709551615.0f },
    { "3.4e38", Outcome::Value, 3.4e38f },
    { "1e-50", Outcome::Value, 0.0f },
    { "3.5e38", Outcome::OutOfRange },
    { "-3.5e38", Outcome::OutOfRange },
    { "1e300", Outcome::OutOfRange },
    { "true", Outcome::Value, 1.0f },
    { "false", Outcome::Value, 0.0f },
    { "\"0.5\"", Outcome::NotANumber },
    { "null", Outcome::NotANumber },
};

TEST (JsonNumbers, FloatFitsOrFollowsTheChosenRule)
{
    expectOutcomes (floatCases, jsonToFloat);
}

} // namespace
