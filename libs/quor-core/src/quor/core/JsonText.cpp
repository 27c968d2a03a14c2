#include "quor/core/JsonText.h"

#include <string>

namespace quor::core
{
namespace
{
constexpr int kNumberOverflow = 406; // the JSON library's out_of_range id for it

// The library's message without its "[json.exception.out_of_range.406] " prefix.
std::string messageOf (const nlohmann::json::exception& error)
{
    const std::string what = error.what();
    const auto end = what.find ("] ");
    return end == std::string::npos ? what : what.substr (end + 2);
}
} // namespace

std::size_t findJsonNestingBeyond (std::string_view text, int maxDepth)
{
    int depth = 0;
    char quote = 0; // the quote that opened the string being read, 0 outside strings
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        const char c = text[i];
        if (quote != 0)
        {
            if (c == '\\')
                ++i; // the escaped character cannot end the string
            else if (c == quote)
                quote = 0;
        }
        else if (c == '"' || c == '\'')
            quote = c;
        else if (c == '[' || c == '{')
        {
            if (++depth > maxDepth)
                return i;
        }
        else if ((c == ']' || c == '}') && depth > 0)
            --depth;
    }
    return std::string_view::npos;
}

nlohmann::json parseJsonText (std::string_view text)
{
    if (const auto at = findJsonNestingBeyond (text); at != std::string_view::npos)
        throw nlohmann::json::parse_error::create (
            101, at + 1,
            "syntax error while parsing value - nesting deeper than " +
                std::to_string (kMaxJsonNesting) + " levels",
            nullptr);
    try
    {
        return nlohmann::json::parse (text);
    }
    catch (const nlohmann::json::out_of_range& error)
    {
        if (error.id != kNumberOverflow)
            throw;
        throw nlohmann::json::parse_error::create (101, 0, messageOf (error), nullptr);
    }
}

} // namespace quor::core
