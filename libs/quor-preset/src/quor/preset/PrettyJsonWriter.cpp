/*
 * Writes library text by hand into one growing string. levels_ is a stack with one entry for each
 * open container, recording whether anything has been written inside it yet. afterKey_ marks that
 * a key has just been written, so its value follows on the same line. Every value and every
 * opening bracket passes through beforeValue_, which places the comma, line break and indentation.
 * Calls must nest properly, and finish must come last, because it moves the string out.
 */
#include "quor/preset/PrettyJsonWriter.h"

#include <nlohmann/json.hpp>

namespace quor::preset
{
namespace
{
// Printable ASCII other than the quotation mark and the backslash is written as it is.
bool needsNoEscape (std::string_view text)
{
    for (const char c : text)
    {
        const auto byte = static_cast<unsigned char> (c);
        // Control bytes, DEL and every byte of non-ASCII text take the slow path, so any non-ASCII
        // text is checked as UTF-8.
        if (byte < 0x20 || byte >= 0x7f || c == '"' || c == '\\')
            return false;
    }
    return true;
}
} // namespace

void appendJsonString (std::string& out, std::string_view text)
{
    if (needsNoEscape (text))
    {
        out += '"';
        out += text;
        out += '"';
        return;
    }
    // Everything else goes through the JSON library itself: its escapes and its UTF-8 check.
    out += nlohmann::json (std::string (text))
               .dump (-1, ' ', false, nlohmann::json::error_handler_t::strict);
}

void PrettyJsonWriter::newLineAndIndent_()
{
    out_ += '\n';
    // Indentation is two blanks per open level, counted after a push or pop. Members therefore sit
    // one level deeper than their container, and a closing bracket sits at its parent's depth.
    out_.append (levels_.size() * 2, ' ');
}

void PrettyJsonWriter::beforeValue_()
{
    if (afterKey_)
    {
        afterKey_ = false;
        return;
    }
    if (levels_.empty())
        return;

    auto& level = levels_.back();
    // A comma goes before every member but the first. For an array [1,2] at top level the output
    // grows "[", "\n  1", ",\n  2", "\n]".
    out_ += level.empty ? "" : ",";
    level.empty = false;
    newLineAndIndent_();
}

void PrettyJsonWriter::beginObject()
{
    beforeValue_();
    out_ += '{';
    levels_.push_back ({ true });
}

void PrettyJsonWriter::beginArray()
{
    beforeValue_();
    out_ += '[';
    levels_.push_back ({ false });
}

void PrettyJsonWriter::close_ (char bracket)
{
    const bool wasEmpty = levels_.back().empty;
    levels_.pop_back();
    // An empty container closes on the same line, giving {} or [] as the library does.
    if (!wasEmpty)
        newLineAndIndent_();
    out_ += bracket;
}

void PrettyJsonWriter::endObject()
{
    close_ ('}');
}

void PrettyJsonWriter::endArray()
{
    close_ (']');
}

void PrettyJsonWriter::key (std::string_view name)
{
    beforeValue_();
    appendJsonString (out_, name);
    out_ += ": ";
    afterKey_ = true;
}

void PrettyJsonWriter::value (std::string_view text)
{
    beforeValue_();
    appendJsonString (out_, text);
}

void PrettyJsonWriter::value (std::int64_t number)
{
    beforeValue_();
    out_ += std::to_string (number);
}

void PrettyJsonWriter::value (bool flag)
{
    beforeValue_();
    out_ += flag ? "true" : "false";
}

void PrettyJsonWriter::valueTextArray (const std::vector<std::string>& texts)
{
    beginArray();
    for (const auto& text : texts)
        value (std::string_view (text));
    endArray();
}

std::string PrettyJsonWriter::finish()
{
    out_ += '\n';
    // The string is moved out, so the writer holds nothing afterwards.
    return std::move (out_);
}

} // namespace quor::preset
