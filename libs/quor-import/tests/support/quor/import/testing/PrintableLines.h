#pragma once

// What the refresh tests ask of the lines the tool writes: the text split at its line feeds,
// and the check that a terminal shows it as it stands.

#include "quor/core/LogText.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace quor::import::testing
{
// The lines of text, without their line feeds.
inline std::vector<std::string> linesOf (const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in (text);
    for (std::string line; std::getline (in, line);)
        lines.push_back (line);
    return lines;
}

// Text a terminal shows as it stands: valid UTF-8 with no control character but the line feeds
// that end its lines, no C1 control and no direction override, embedding or isolate.
inline void expectPrintableLines (const std::string& text)
{
    EXPECT_TRUE (quor::core::isUtf8 (text)) << text;
    for (const char c : text)
    {
        const auto byte = static_cast<unsigned char> (c);
        EXPECT_FALSE ((byte < 0x20 && c != '\n') || byte == 0x7f) << "raw byte " << int (byte);
    }
    for (const char* control :
         { "\xc2\x85", "\xc2\x9b", "\xe2\x80\xa8", "\xe2\x80\xa9", "\xe2\x80\xaa", "\xe2\x80\xab",
           "\xe2\x80\xac", "\xe2\x80\xad", "\xe2\x80\xae", "\xe2\x81\xa6", "\xe2\x81\xa7",
           "\xe2\x81\xa8", "\xe2\x81\xa9" })
        EXPECT_EQ (text.find (control), std::string::npos) << "a raw control in " << text;
}
} // namespace quor::import::testing
