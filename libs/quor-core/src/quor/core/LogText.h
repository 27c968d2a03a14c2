#pragma once

// Text from a file (a set, a library file, a configuration file) on its way into a log line or
// a message shown to the musician.
//
// Such text may hold anything: a line feed that would start a forged line of its own in the
// log, a terminal escape sequence that would act on whoever reads the log in a terminal, bytes
// that are not UTF-8, or a megabyte of characters in one line. logSafeText turns it into one
// short line of printable UTF-8 that still shows what the file held:
// - control characters (below 0x20, 0x7f, U+0080..U+009F), the Unicode line and paragraph
//   separators and the right-to-left and left-to-right embeddings, overrides and isolates
//   (U+202A..U+202E, U+2066..U+2069, which would turn the rest of a line around) are written as
//   escapes: "\n", "\r", "\t", "\x1b" for the other C0 controls and 0x7f, "\u0085" for the
//   C1 controls, "\u202e" for the separators and direction controls;
// - a byte that is not part of valid UTF-8 is written as "\xff" (its value in hexadecimal);
// - a text longer than `maxCharacters` characters (an invalid byte counts as one) is cut there
//   and ends with "… (N bytes)", N being the size of the whole text.
// A backslash is not escaped: the result is for people to read, not to decode, and text that is
// already safe comes out unchanged. Plain functions of their arguments: safe from any thread.

#include <cstddef>
#include <string>
#include <string_view>

namespace quor::core
{

// How many characters of a text from a file a log line shows: enough for any real path, name or
// id, short enough that a damaged file cannot flood the log.
inline constexpr std::size_t kLogTextCharacters = 256;

std::string logSafeText (std::string_view text, std::size_t maxCharacters = kLogTextCharacters);

// The same escaping for a place with room for `maxShown` characters of the result, escapes
// included: a longer result is cut to fewer, ending with "…", and the cut falls before an
// escape, never inside one ("\x1…" would show a character the text does not hold).
std::string shownText (std::string_view text, std::size_t maxShown);

} // namespace quor::core
