#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Cutting one large array out of a JSON document so that its elements can be parsed on their
// own, in parallel: the browse index is the library's largest file (about 1.3 kB per card, so
// a 100,000-card library reads 130 MB) and parsing it as one document takes seconds.
//
// The cut reads bytes only (strings and their escapes are skipped, brackets counted); it does
// not validate. Callers validate by parsing the skeleton (the document with every element
// replaced by 0) and every element: a text whose skeleton and elements all parse is valid JSON
// with exactly those elements, because a valid value may stand wherever the 0 stood.
//
// Plain functions of their arguments: safe from any thread.
namespace quor::library
{

struct MemberArraySplit
{
    std::vector<std::string_view> elements; // views into the text, in order, blanks kept
    std::string skeleton;                   // the text with each element replaced by "0"
};

// The elements of the array that is the value of the member `name` of the top-level object.
// Nothing when the text does not start (after blanks) with an object, when no member or more
// than one member has that name, when any top-level member name holds an escape (it might
// spell the name), or when the member's value is not an array: callers then parse the
// document whole.
std::optional<MemberArraySplit> splitMemberArray (std::string_view text, std::string_view name);

} // namespace quor::library
