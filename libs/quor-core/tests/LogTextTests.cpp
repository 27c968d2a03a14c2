/*
 * Tests logSafeText and shownText. logSafeText rewrites control characters, separators, direction
 * controls and invalid UTF-8 as visible backslash escapes, and cuts long text with an ellipsis and
 * its byte size. shownText fits that escaped text into a fixed count of shown characters.
 * expectPrintableUtf8 is the check both share: no raw control byte survives, and escaping the
 * output again leaves it unchanged.
 */
#include "quor/core/LogText.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using quor::core::logSafeText;
using quor::core::shownText;

struct Case
{
    const char* name;
    std::string text;
    std::string safe;
};

// No byte of the result is a control character or a separator, and it is valid UTF-8: the
// result read as text from a file again comes out unchanged.
void expectPrintableUtf8 (const std::string& text)
{
    // Checks ASCII controls byte by byte; multi-byte controls and broken sequences are caught by
    // the second pass below.
    for (const char c : text)
    {
        const auto byte = static_cast<unsigned char> (c);
        EXPECT_FALSE (byte < 0x20 || byte == 0x7f) << "raw control byte " << int (byte);
    }
    // A limit of size + 1 is never reached, since no text has more characters than bytes, so any
    // difference comes from escaping, not cutting.
    EXPECT_EQ (logSafeText (text, text.size() + 1), text) << "not printable UTF-8";
}

} // namespace

TEST (LogText, ControlsAndBrokenUtf8AreEscapedAndEverythingElseKept)
{
    const Case cases[] = {
        { "plain", "/home/me/.vst3/Synth.vst3", "/home/me/.vst3/Synth.vst3" },
        { "a backslash stays", "a\\nb", "a\\nb" },
        { "UTF-8 stays", "Caf\xc3\xa9 \xe2\x80\x94 \xf0\x9f\x8e\xb9",
          "Caf\xc3\xa9 \xe2\x80\x94 \xf0\x9f\x8e\xb9" },
        { "line feed, return, tab", "a\nb\rc\td", "a\\nb\\rc\\td" },
        { "a forged log line", "x\nQuor Rack: all fine", "x\\nQuor Rack: all fine" },
        { "NUL inside", std::string ("a4a3cc96\0zz", 11), "a4a3cc96\\x00zz" },
        { "ESC sequence", "\x1b[2J\x1b]0;title\x07", "\\x1b[2J\\x1b]0;title\\x07" },
        { "DEL", "a\x7f", "a\\x7f" },
        { "C1 controls", "\xc2\x85\xc2\x9b", "\\u0085\\u009b" },
        { "line and paragraph separators", "\xe2\x80\xa8\xe2\x80\xa9", "\\u2028\\u2029" },
        { "direction overrides and embeddings",
          "a\xe2\x80\xaa\xe2\x80\xab\xe2\x80\xac"
          "b\xe2\x80\xad\xe2\x80\xae",
          "a\\u202a\\u202b\\u202cb\\u202d\\u202e" },
        { "direction isolates", "\xe2\x81\xa6\xe2\x81\xa7\xe2\x81\xa8\xe2\x81\xa9",
          "\\u2066\\u2067\\u2068\\u2069" },
        { "an override disguising a name",
          "Synth\xe2\x80\xae"
          "3tsv.exe",
          "Synth\\u202e3tsv.exe" },
        { "neighbours of the direction controls stay",
          "\xe2\x80\xa9\xe2\x80\xaf\xe2\x81\xa5\xe2\x81\xaa",
          "\\u2029\xe2\x80\xaf\xe2\x81\xa5\xe2\x81\xaa" },
        { "stray bytes",
          "\xff\xfe"
          "a\x80",
          "\\xff\\xfea\\x80" },
        { "overlong NUL", "\xc0\x80", "\\xc0\\x80" },
        { "surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80" },
        { "past U+10FFFF", "\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80" },
        { "cut short at the end", "ab\xe2\x80", "ab\\xe2\\x80" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto safe = logSafeText (c.text);
        EXPECT_EQ (safe, c.safe);
        expectPrintableUtf8 (safe);
        EXPECT_EQ (logSafeText (safe), safe) << "escaping twice changes nothing";
    }
}

// A long text is cut after the limit's characters, never inside one, and says how long it was.
TEST (LogText, ALongTextIsCutAndSaysItsSize)
{
    // The default limit is 256 characters: a mebibyte of 'a' keeps 256 of them, then the ellipsis
    // and the input's size in bytes, 1048576.
    const std::string megabyte (1024 * 1024, 'a');
    const auto safe = logSafeText (megabyte);
    EXPECT_EQ (safe, std::string (256, 'a') + "\xe2\x80\xa6 (1048576 bytes)");

    const std::string twoByte = "\xc3\xa9\xc3\xa9\xc3\xa9";
    // The limit counts characters, not bytes. A limit of 2 keeps two two-byte characters (4 bytes)
    // and reports the input's 6 bytes; a limit of 3 equals the length and cuts nothing.
    EXPECT_EQ (logSafeText (twoByte, 2), "\xc3\xa9\xc3\xa9\xe2\x80\xa6 (6 bytes)");
    EXPECT_EQ (logSafeText (twoByte, 3), twoByte) << "exactly the limit is not cut";

    // Each line feed grows to two bytes, yet the output for 5000 of them stays under 600 bytes, so
    // the cut bounds what is written.
    const std::string feeds (5000, '\n');
    const auto cut = logSafeText (feeds);
    EXPECT_EQ (cut.substr (0, 4), "\\n\\n");
    EXPECT_LT (cut.size(), 600u);
    expectPrintableUtf8 (cut);
    // Empty input gives empty output, with no size note.
    EXPECT_EQ (logSafeText (""), "");
}

// Cut to a place's room, the escapes count as the characters they show, and the cut falls
// before an escape, never through it; the ellipsis takes the last character's place.
TEST (LogText, ShownTextIsCutBeforeAnEscape)
{
    const std::string ellipsis = "\xe2\x80\xa6";
    // With room 6, an escape counts as the characters it shows, so \x1b counts as 4. "abcdefgh"
    // keeps 5 characters and the ellipsis. In "abc\x1bdef" the 4-character escape does not fit
    // after abc in the 5 before the ellipsis, so it is dropped whole. "a\x1bbcd" fits a and the
    // escape. "ab\x1b" is exactly 6 and is not cut.
    const Case cases[] = {
        { "fits", "ab\x1b", "ab\\x1b" },
        { "plain cut", "abcdefgh", "abcde" + ellipsis },
        { "escape across the cut",
          "abc\x1b"
          "def",
          "abc" + ellipsis },
        { "escape fits, then cut",
          "a\x1b"
          "bcd",
          "a\\x1b" + ellipsis },
        { "invalid byte across the cut", "abcd\xff", "abcd" + ellipsis },
        { "multi-byte characters count once",
          "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9",
          "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9" + ellipsis },
        { "empty", "", "" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto shown = shownText (c.text, 6);
        EXPECT_EQ (shown, c.safe);
        expectPrintableUtf8 (shown);
    }
    // Room 0 shows nothing, not even the ellipsis.
    EXPECT_EQ (shownText ("abc", 0), "");
}
