/*
 * Runs each member reader over a table of cases and checks that its result or exception matches.
 * Every Case names an entry of `readers`, gives a document, and holds either the dumped result or
 * a marker. The test parses the document, calls the reader on key "k", and compares the dump.
 * Thrown type and range errors are caught and must match the markers. A second test writes text
 * with jsonTextOrNull and reads it back with jsonOptionalText.
 */
#include "quor/core/JsonMembers.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <vector>

namespace
{
using namespace quor::core;
using Json = nlohmann::json;

// One reader applied to one document; the result is dumped so every reader fits one table.
// "throws" stands for the JSON library's type error 302, "406" for its out_of_range error.
struct Case
{
    const char* reader;
    const char* document;
    const char* expected;
};

// A number read under OutOfRange::ReadsAsAbsent, or "absent".
template <typename T>
Json orAbsent (std::optional<T> value)
{
    // An empty optional becomes the string "absent", whose dump "\"absent\"" cannot be mistaken
    // for any number.
    return value ? Json (*value) : Json ("absent");
}

// Each reader uses key "k" and its own default ("dflt", true, 7, 0.5), so the expected column
// shows when a default came back. The Throws variants dereference the optional at once, since
// under that rule the table expects a range failure to throw instead.
const std::map<std::string, std::function<Json (const Json&)>> readers = {
    { "text", [] (const Json& j) { return Json (jsonText (j, "k", "dflt")); } },
    { "flag", [] (const Json& j) { return Json (jsonFlag (j, "k", true)); } },
    { "optionalText", [] (const Json& j) { return Json (jsonOptionalText (j, "k")); } },
    { "int32Throws",
      [] (const Json& j) { return Json (*jsonInt32Member (j, "k", 7, OutOfRange::Throws)); } },
    { "int32Absent", [] (const Json& j)
      { return orAbsent (jsonInt32Member (j, "k", 7, OutOfRange::ReadsAsAbsent)); } },
    { "floatThrows",
      [] (const Json& j) { return Json (*jsonFloatMember (j, "k", 0.5f, OutOfRange::Throws)); } },
    { "floatAbsent", [] (const Json& j)
      { return orAbsent (jsonFloatMember (j, "k", 0.5f, OutOfRange::ReadsAsAbsent)); } },
};

// A missing key, or a document that is not an object (an array, a string), gives the default. A
// present member of the wrong type is type error 302, null included for text and numbers. For
// optionalText, a null member or a null document reads as empty. Numbers truncate toward zero
// (-3.9 gives -3) and true reads as 1. 4294967296 is error 406 under Throws but "absent" under
// ReadsAsAbsent, which softens only range failures.
const std::vector<Case> cases = {
    { "text", R"({})", R"("dflt")" },
    { "text", R"({"k":"v"})", R"("v")" },
    { "text", R"({"k":null})", "throws" },
    { "text", R"({"k":1})", "throws" },
    { "text", R"([1])", R"("dflt")" },
    { "text", R"("k")", R"("dflt")" },
    { "flag", R"({})", "true" },
    { "flag", R"({"k":false})", "false" },
    { "flag", R"({"k":0})", "throws" },
    { "optionalText", R"({})", R"("")" },
    { "optionalText", R"({"k":null})", R"("")" },
    { "optionalText", R"({"k":"v"})", R"("v")" },
    { "optionalText", R"({"k":5})", "throws" },
    { "optionalText", R"(null)", R"("")" },
    { "int32Throws", R"({})", "7" },
    { "int32Throws", R"({"k":-3.9})", "-3" },
    { "int32Throws", R"({"k":true})", "1" },
    { "int32Throws", R"({"k":4294967296})", "406" },
    { "int32Throws", R"({"k":"1"})", "throws" },
    { "int32Absent", R"({})", "7" },
    { "int32Absent", R"({"k":4294967296})", R"("absent")" },
    { "int32Absent", R"({"k":null})", "throws" },
    { "floatThrows", R"({})", "0.5" },
    { "floatThrows", R"({"k":0.25})", "0.25" },
    { "floatThrows", R"({"k":1e300})", "406" },
    { "floatAbsent", R"({"k":1e300})", R"("absent")" },
    { "floatAbsent", R"({"k":[]})", "throws" },
};

TEST (JsonMembers, EachReaderFollowsItsRule)
{
    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.reader) + " of " + c.document);
        // at() is used so that a misspelled reader name throws instead of inserting an empty
        // function.
        const auto& read = readers.at (c.reader);
        const auto document = Json::parse (c.document);
        try
        {
            // dump() gives compact JSON, so strings compare with their quotes, e.g. "dflt" against
            // the row's R"("dflt")".
            EXPECT_EQ (read (document).dump(), c.expected);
        }
        catch (const Json::type_error& e)
        {
            // The handler passes only when the row expected this exception; what() is printed to
            // show the library's message.
            EXPECT_STREQ (c.expected, "throws") << e.what();
            EXPECT_EQ (e.id, 302);
        }
        catch (const Json::out_of_range& e)
        {
            EXPECT_STREQ (c.expected, "406") << e.what();
            EXPECT_EQ (e.id, 406);
            // The out-of-range message must name the member, quoted, so the error points at the
            // bad key.
            EXPECT_NE (std::string (e.what()).find ("\"k\""), std::string::npos);
        }
    }
}

TEST (JsonMembers, AnEmptyOptionalTextIsWrittenAsNullAndReadBackEmpty)
{
    // Covers empty, non-blank and blank text: only the empty one is written as null, so a lone
    // space is not treated as empty.
    for (const std::string text : { "", "x", " " })
    {
        SCOPED_TRACE (text);
        const Json written = jsonTextOrNull (text);
        EXPECT_EQ (written.is_null(), text.empty());
        // Reading back gives the same text each time, since jsonOptionalText reads the written
        // null as "".
        EXPECT_EQ (jsonOptionalText (Json{ { "k", written } }, "k"), text);
    }
}

} // namespace
