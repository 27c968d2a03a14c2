#pragma once

#include <string>
#include <string_view>

// The plug-in key: one text that names a plug-in everywhere in the library (its artwork file,
// its plug-in card, the grouping of its presets, the plug-in path cache). Two spellings of a
// name that differ only in case, spacing or punctuation give the same key.
namespace quor::asset
{

// ASCII letters lower-cased and digits kept; every run of other bytes (punctuation, blanks,
// each byte of a multi-byte UTF-8 character) becomes one '-', never at the start or the end.
std::string slugOf (std::string_view text);

// slugOf (vendor) + "__" + slugOf (product). Never fails; the result is always a safe file
// name stem (only a-z, 0-9, '-' and '_').
std::string assetSlug (std::string_view vendor, std::string_view product);

} // namespace quor::asset
