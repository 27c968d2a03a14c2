#pragma once

// Parsing JSON text that comes from outside (set files, library files, configuration files).
//
// Such text may be damaged or written by hand. Two kinds of it would otherwise hurt the reader:
// arrays or objects nested far deeper than any real file (every later copy, comparison or dump
// of the value recurses once per level and overflows the stack, and the indented text grows
// with the square of the depth), and numbers too large for a double, which the JSON library
// reports with an error kind of its own. Both are refused here as ordinary parse errors, so a
// reader meets every malformed text as nlohmann::json::parse_error. Real files nest a handful
// of levels, far below the limit; for them nothing changes.
//
// Plain functions of their arguments: safe from any thread.

#include <nlohmann/json.hpp>

#include <cstddef>
#include <string_view>

namespace quor::core
{

// The deepest nesting of arrays and objects that text from outside may have.
inline constexpr int kMaxJsonNesting = 512;

// The byte offset of the first '[' or '{' (outside strings) that opens a level deeper than
// maxDepth, or std::string_view::npos when the text stays within it. Reads the bytes only: the
// text need not be valid JSON. Strings may be quoted with '"' or '\'', as JUCE's parser allows;
// to the JSON library a '\'' outside a string is an error at which it stops, so the count
// never falls below the depth either parser reaches.
std::size_t findJsonNestingBeyond (std::string_view text, int maxDepth = kMaxJsonNesting);

// nlohmann::json::parse without comments, refusing text nested deeper than kMaxJsonNesting
// and numbers that overflow a double. Throws nlohmann::json::parse_error for every text that
// is not accepted.
nlohmann::json parseJsonText (std::string_view text);

} // namespace quor::core
