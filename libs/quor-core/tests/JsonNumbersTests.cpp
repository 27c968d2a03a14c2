#include "quor/core/JsonNumbers.h"

#include <gtest/gtest.h>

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

struct IntCase
{
    const char* text;
    Outcome outcome;
    std::int32_t value = 0;
};

const IntCase intCases[] = {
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
    for (const auto& c : intCases)
    {
        SCOPED_TRACE (c.text);
        const auto value = Json::parse (c.text);
        switch (c.outcome)
        {
            case Outcome::Value:
                EXPECT_EQ (jsonToInt32 (value, OutOfRange::Throws, "k"), c.value);
                EXPECT_EQ (jsonToInt32 (value, OutOfRange::ReadsAsAbsent), c.value);
                break;
            case Outcome::OutOfRange:
                EXPECT_EQ (jsonToInt32 (value, OutOfRange::ReadsAsAbsent), std::nullopt);
                try
                {
                    (void) jsonToInt32 (value, OutOfRange::Throws, "index");
                    ADD_FAILURE() << "no error";
                }
                catch (const Json::out_of_range& e)
                {
                    EXPECT_EQ (e.id, 406);
                    EXPECT_NE (std::string (e.what()).find ("\"index\""), std::string::npos);
                }
                break;
            case Outcome::NotANumber:
                for (const auto rule : { OutOfRange::Throws, OutOfRange::ReadsAsAbsent })
                {
                    try
                    {
                        (void) jsonToInt32 (value, rule);
                        ADD_FAILURE() << "no error";
                    }
                    catch (const Json::type_error& e)
                    {
                        EXPECT_EQ (e.id, 302);
                    }
                }
                break;
        }
    }
}

struct FloatCase
{
    const char* text;
    Outcome outcome;
    float value = 0.0f;
};

const FloatCase floatCases[] = {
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
    for (const auto& c : floatCases)
    {
        SCOPED_TRACE (c.text);
        const auto value = Json::parse (c.text);
        switch (c.outcome)
        {
            case Outcome::Value:
                EXPECT_EQ (jsonToFloat (value, OutOfRange::Throws), c.value);
                EXPECT_EQ (jsonToFloat (value, OutOfRange::ReadsAsAbsent), c.value);
                break;
            case Outcome::OutOfRange:
                EXPECT_EQ (jsonToFloat (value, OutOfRange::ReadsAsAbsent), std::nullopt);
                EXPECT_THROW ((void) jsonToFloat (value, OutOfRange::Throws), Json::out_of_range);
                break;
            case Outcome::NotANumber:
                EXPECT_THROW ((void) jsonToFloat (value, OutOfRange::ReadsAsAbsent),
                              Json::type_error);
                EXPECT_THROW ((void) jsonToFloat (value, OutOfRange::Throws), Json::type_error);
                break;
        }
    }
}

} // namespace
