#pragma once

#include "quor/library/BrowseIndex.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Turning the text of the browse index (index/browser-index.json) into cards.
//
// The index is the library's largest file (about 1.3 kB per card: 130 MB for 100,000 cards), so
// its card array is cut into elements (see MemberArraySplit.h) and each card is filled straight
// from the parser's events on worker threads, with no document in between. Reading the document
// whole (readIndexCardsWhole) stays the reference: the stream takes only the ordinary shape of an
// index (an object whose "cards" member, given once, is an array of objects with members of the
// right kinds) and hands every other text to the document reader, so that both give the same
// cards, or the same error, for any text.
//
// The rules: missing members take their defaults, unknown members are ignored, the schema
// version is not checked, the last of two members of one name wins. A text that is not valid
// JSON, nests deeper than quor::core::kMaxJsonNesting or holds a number too large for a double
// throws nlohmann::json::parse_error; a document that is not an object, or a card or macro
// that is not one, throws type error 306; a member of the wrong kind throws type error 302 (the
// first in card order, then in the order the fields are read); a macro's parameter index beyond
// 32 bits throws out_of_range 406. An artwork reference, or a "quor_state" load reference, that
// would leave the library reads as empty.
//
// Plain functions of their arguments: safe from any thread.
namespace quor::library
{

// The cards of an index text, streamed; falls back to readIndexCardsWhole for any text that
// is not an ordinary index.
std::vector<BrowserCard> readIndexCards (std::string_view text);

// The stream alone: nothing when the text is not an ordinary, valid index.
std::optional<std::vector<BrowserCard>> streamIndexCards (std::string_view text);

// The cards of an index text read through the JSON library's document.
std::vector<BrowserCard> readIndexCardsWhole (std::string_view text);

// A "quor_state" load reference that would leave the library reads as empty; any other is kept
// (a "native_file" reference is the source file's own path).
std::string safeLoadRef (const std::string& mechanism, const std::string& ref);

} // namespace quor::library
