/*
 * Turns a JSON value into the library's text forms: dumpWith fixes the settings the forms share
 * (blank fill, non-ASCII text kept, strict UTF-8 check), and the three public functions differ
 * only in indent and the final line feed.
 */
#include "quor/preset/LibraryText.h"

namespace quor::preset
{
namespace
{
std::string dumpWith (const nlohmann::json& value, int indent)
{
    return value.dump (indent, ' ', false, nlohmann::json::error_handler_t::strict);
}

} // namespace

std::string toLibraryText (const nlohmann::json& value)
{
    return toIndentedText (value) + '\n';
}

std::string toIndentedText (const nlohmann::json& value)
{
    return dumpWith (value, 2);
}

std::string toCompactText (const nlohmann::json& value)
{
    // An indent of -1 makes the JSON library leave out every line break and indentation.
    return dumpWith (value, -1);
}

} // namespace quor::preset
