/*
 * Tests the guards around JSON parsing. findJsonNestingBeyond scans text for the first opening
 * bracket or brace that goes deeper than kMaxJsonNesting, skipping any inside single- or
 * double-quoted strings. It returns that bracket's offset, or npos. parseJsonText turns too-deep
 * text and numbers beyond a double into parse_errors, and otherwise parses as json::parse does.
 */
#include "quor/core/JsonText.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using nlohmann::json;
using quor::core::findJsonNestingBeyond;
using quor::core::kMaxJsonNesting;
using quor::core::parseJsonText;

// Wraps `inner` in nested arrays: nestedArrays (3, "7") gives "[[[7]]]".
std::string nestedArrays (int depth, const std::string& inner = "")
{
    return std::string (static_cast<size_t> (depth), '[') + inner +
           std::string (static_cast<size_t> (depth), ']');
}

// Objects nested `depth` deep: {"k":{"k":...{}...}}.
std::string nestedObjects (int depth)
{
    std::string text;
    for (int i = 1; i < depth; ++i)
        text += R"({"k":)";
    text += "{}";
    // Depth 1 gives "{}" and depth 2 gives {"k":{}}. Each outer level adds the five bytes {"k":,
    // so the innermost brace of depth n sits at offset (n - 1) * 5, which is what the one-past
    // case expects.
    return text + std::string (static_cast<size_t> (depth - 1), '}');
}

struct NestingCase
{
    const char* name;
    std::string text;
    size_t beyond; // npos when within the limit
};

TEST (JsonText, FindsTheFirstBracketPastTheLimitOutsideStrings)
{
    const auto npos = std::string_view::npos;
    // These 600 brackets inside a string would pass the limit if they counted.
    const std::string quotedBrackets = "\"" + std::string (600, '[') + "\"";
    // Offsets are zero-based, and one past the limit the bracket at index kMaxJsonNesting is the
    // first too deep. In the escaped-backslash case the 7-byte prefix ["\\", holds the outer
    // level, so the offending bracket sits at 7 + kMaxJsonNesting - 1. The single-quote prefixes
    // are 6 bytes, giving 6 + kMaxJsonNesting - 1. Closed levels free room again, and stray
    // closers do not push the count below zero.
    const NestingCase cases[] = {
        { "flat", R"({"a": [1, 2], "b": {"c": 3}})", npos },
        { "arrays at the limit", nestedArrays (kMaxJsonNesting), npos },
        { "arrays one past", nestedArrays (kMaxJsonNesting + 1), size_t (kMaxJsonNesting) },
        { "objects at the limit", nestedObjects (kMaxJsonNesting), npos },
        { "objects one past", nestedObjects (kMaxJsonNesting + 1), size_t (kMaxJsonNesting) * 5 },
        { "brackets inside a string", "[" + quotedBrackets + "]", npos },
        { "an escaped quote does not end the string", R"(["\")" + std::string (600, '[') + "\"]",
          npos },
        { "an escaped backslash does end it", R"(["\\", )" + nestedArrays (kMaxJsonNesting) + "]",
          size_t (kMaxJsonNesting) + 6 },
        { "closed levels make room again",
          nestedArrays (kMaxJsonNesting) + nestedArrays (kMaxJsonNesting), npos },
        { "stray closers do not count below zero", "]]]]" + nestedArrays (kMaxJsonNesting), npos },
        { "brackets inside a single-quoted string", "['" + std::string (600, '[') + "']", npos },
        { "a double quote inside a single-quoted string does not open a string",
          "['\"', " + nestedArrays (kMaxJsonNesting) + "]", size_t (kMaxJsonNesting) + 5 },
        { "a single quote inside a double-quoted string does not open a string",
          "[\"'\", " + nestedArrays (kMaxJsonNesting) + "]", size_t (kMaxJsonNesting) + 5 },
        { "an escaped single quote does not end the string",
          "['\\'" + std::string (600, '[') + "']", npos },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (findJsonNestingBeyond (c.text), c.beyond);
    }
}

TEST (JsonText, TooDeepTextIsAParseErrorAtItsByte)
{
    // Both depths report the same byte, so the error points at the first bracket past the limit
    // however deep the text goes.
    for (const int depth : { kMaxJsonNesting + 1, 100000 })
    {
        SCOPED_TRACE (depth);
        // The prefix {"unknown": is 12 bytes and its object holds the first level. The bracket
        // past the limit therefore sits at zero-based offset 12 + kMaxJsonNesting - 1, and the
        // expected byte counts from one.
        const auto text = R"({"unknown": )" + nestedArrays (depth) + "}";
        try
        {
            (void) parseJsonText (text);
            FAIL() << "parsed";
        }
        catch (const json::parse_error& e)
        {
            EXPECT_EQ (e.byte, 12u + kMaxJsonNesting); // the opening bracket one level too deep
            EXPECT_NE (std::string (e.what()).find ("nesting deeper than 512 levels"),
                       std::string::npos);
        }
    }
    // Just under the limit the text parses, and the compact dump reproduces it byte for byte.
    EXPECT_EQ (parseJsonText (nestedArrays (kMaxJsonNesting - 1, "7")).dump(),
               nestedArrays (kMaxJsonNesting - 1, "7"));
}

TEST (JsonText, NumbersTooLargeForADoubleAreParseErrors)
{
    // Overflow at the top level, in an array, with an uppercase exponent, and deep inside an
    // object all fail the same way.
    for (const char* text :
         { R"({"selected_track": 1e400})", "[-1e400]", "1E+999", R"({"a": {"b": [0.5, 2e308]}})" })
    {
        SCOPED_TRACE (text);
        try
        {
            (void) parseJsonText (text);
            FAIL() << "parsed";
        }
        catch (const json::parse_error& e)
        {
            EXPECT_NE (std::string (e.what()).find ("number overflow parsing"), std::string::npos)
                << e.what();
        }
    }
    // Large but representable numbers, and huge integers (read as doubles), stay numbers.
    EXPECT_EQ (parseJsonText ("[1e308, -1e308, 1e-400, 123456789012345678901234567890]")
                   .at (0)
                   .get<double>(),
               1e308);
}

TEST (JsonText, OtherTextIsParsedAsTheLibraryDoes)
{
    EXPECT_THROW ((void) parseJsonText ("{ \"name\": "), json::parse_error);
    // Comments are rejected, so the library's comment skipping is not enabled.
    EXPECT_THROW ((void) parseJsonText ("{ // comment\n }"), json::parse_error);
    EXPECT_THROW ((void) parseJsonText (""), json::parse_error);
    const std::string real = R"({"b": [true, null, "t\u00e9xt"], "a": {"n": -0.25}})";
    EXPECT_EQ (parseJsonText (real), json::parse (real));
}
} // namespace
