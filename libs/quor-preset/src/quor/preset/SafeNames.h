#pragma once

#include <string_view>

// Checks that decide whether text read from a library file may become part of a path.
//
// Ids (preset ids, template ids and references) name one file in one folder, so they must be
// plain names. References to files of the library (state files, artwork) must be relative
// paths that stay inside the library folder. Anything else is treated as missing by the
// readers, so a hostile or damaged file can never make the library read or write elsewhere.
namespace quor::preset
{

// Not empty, not "." or "..", no '/', '\\' or NUL byte.
bool isPlainName (std::string_view name);

// Not empty, relative (no root), no ".." component, no '\\' or NUL byte; judged on the text
// alone, so it holds whatever the current folder is.
bool isSafeRelativePath (std::string_view path);

} // namespace quor::preset
