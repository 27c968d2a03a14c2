#pragma once

#include <juce_core/juce_core.h>

#include <utility>
#include <vector>

// Shared by the two small configuration files: both are written as hand-assembled text with
// CRLF line ends and read back with JUCE's JSON parser. Internal to the hosting library.

namespace quor::app::configtext
{

// A JSON string literal of the text, quoted and escaped by JUCE, all on one line.
juce::String quoted (const juce::String& text);

// Writes the text (assembled with "\n") as UTF-8 without a byte-order mark, every line feed
// turned into CR LF: the bytes of juce::File::replaceWithText (text, false, false, "\r\n").
// The parent folder is created when missing. The bytes go through quor::core's atomic writer:
// a failed write leaves the old file as it was. Returns false on failure.
bool writeCrlf (const juce::File& file, const juce::String& text);

// The elements of the array property `listName` of the file's top-level object. A file that
// does not parse, nests deeper than quor::core::kMaxJsonNesting (one log line says so) or has no
// such array gives nothing, and so does a FIFO, device or folder in the file's place, without a
// wait. A link to a regular file is followed.
juce::Array<juce::var> readList (const juce::File& file, const char* listName);

// The `keyName` and `valueName` properties of each element of readList, as texts (missing ones
// empty). Elements with an empty key are skipped.
std::vector<std::pair<juce::String, juce::String>> readPairs (const juce::File& file,
                                                              const char* listName,
                                                              const char* keyName,
                                                              const char* valueName);

} // namespace quor::app::configtext
