#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Writes the library's text form straight from values, for the large files (the indexes) where
// building an nlohmann::json tree first costs more than everything else.
//
// The output is byte for byte what toLibraryText gives for the same document: two-blank
// indentation, one blank after each colon, {} and [] for empty containers, text escaped exactly
// as the JSON library escapes it (text that is not valid UTF-8 throws its type error 316). The
// caller must give an object's keys in ascending byte order, as the library's objects list them.
namespace quor::preset
{

class PrettyJsonWriter
{
public:
    void beginObject();
    void endObject();
    void beginArray();
    void endArray();

    // Starts a member of the current object; the next value or container is its value.
    void key (std::string_view name);

    void value (std::string_view text);
    void value (const char* text) { value (std::string_view (text)); }
    void value (std::int64_t number);
    void value (std::int32_t number) { value (static_cast<std::int64_t> (number)); }
    void value (bool flag);
    void valueTextArray (const std::vector<std::string>& texts);

    // The finished text followed by one line feed.
    std::string finish();

private:
    struct Level
    {
        bool isObject;
        bool empty = true;
    };

    void beforeValue_();
    void newLineAndIndent_();
    void close_ (char bracket);

    std::string out_;
    std::vector<Level> levels_;
    bool afterKey_ = false;
};

// Appends the quoted, escaped JSON text of a string as the JSON library writes it with
// ensure_ascii off and the strict error handler.
void appendJsonString (std::string& out, std::string_view text);

} // namespace quor::preset
