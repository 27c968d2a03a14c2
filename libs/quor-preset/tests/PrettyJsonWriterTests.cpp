/*
 * Checks that PrettyJsonWriter, driven one call at a time, produces byte for byte the text
 * toLibraryText gives for the same document, and that it throws the JSON library's type_error for
 * invalid UTF-8. writeValue walks a parsed document recursively, and written gives each document a
 * fresh writer before returning finish().
 */
#include "quor/preset/LibraryText.h"
#include "quor/preset/PrettyJsonWriter.h"

#include <gtest/gtest.h>

namespace
{
using namespace quor::preset;
using nlohmann::json;

// Drives the writer with the same document the JSON library dumps (objects iterate their keys
// in byte order, as the writer's callers must give them).
void writeValue (PrettyJsonWriter& writer, const json& value)
{
    if (value.is_object())
    {
        writer.beginObject();
        for (const auto& [key, member] : value.items())
        {
            writer.key (key);
            writeValue (writer, member);
        }
        writer.endObject();
    }
    else if (value.is_array())
    {
        writer.beginArray();
        for (const auto& element : value)
            writeValue (writer, element);
        // Any value that is not an object, array, string or boolean is written as a 64-bit
        // integer, so the documents below hold no floats or nulls.
        writer.endArray();
    }
    else if (value.is_string())
        writer.value (value.get_ref<const std::string&>());
    else if (value.is_boolean())
        writer.value (value.get<bool>());
    else
        writer.value (value.get<std::int64_t>());
}

std::string written (const json& document)
{
    PrettyJsonWriter writer;
    writeValue (writer, document);
    return writer.finish();
}

TEST (PrettyJsonWriter, WritesExactlyWhatTheLibraryTextFormWrites)
{
    // Bytes 0 through 0x7F, including control characters, the quote and the backslash, so both
    // sides must escape every one of them alike.
    std::string everyAsciiByte;
    for (int c = 0; c < 0x80; ++c)
        everyAsciiByte += static_cast<char> (c);

    // The cases cover empty containers, nesting, negative integers near the int64 bound, booleans,
    // multi-byte UTF-8 and empty strings.
    const json documents[] = {
        json::object(),
        json::array(),
        json{ { "cards", json::array() }, { "schema_version", 5 } },
        json{ { "a", { { "b", json::object() }, { "c", json::array ({ json::array(), 1 }) } } },
              { "B", -9223372036854775807LL },
              { "_", true },
              { "z", false } },
        json{ { "text", everyAsciiByte },
              { "utf8", "Caf\xc3\xa9 \xc2\xb7 \xf0\x9f\x8e\xb9" },
              { "list", { "x", "", "\"quoted\"" } } },
        json::array ({ json{ { "label", "L" }, { "paramIndex", -2 } }, json::object() }),
    };
    for (const auto& document : documents)
    {
        SCOPED_TRACE (document.dump());
        EXPECT_EQ (written (document), toLibraryText (document));
    }
}

TEST (PrettyJsonWriter, InvalidUtf8ThrowsTheLibrarysTypeError)
{
    for (const std::string bad : { "\xff", "\xc3", "\xed\xa0\x80", "ok\xc0\xaf" })
    {
        PrettyJsonWriter writer;
        // A key is given first so the string is written as an object member's value.
        writer.beginObject();
        writer.key ("k");
        EXPECT_THROW (writer.value (bad), json::type_error);
    }
}

} // namespace
