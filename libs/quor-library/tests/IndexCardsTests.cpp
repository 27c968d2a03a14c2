/*
 * Drives the streaming card reader and the whole-document reader with the same texts and compares
 * what they give. The texts are generated from seeded random choices or are hand-made damaged
 * cases. outcomeOf turns either a card list or a thrown nlohmann::json exception into one Outcome,
 * so expectSameOutcome can require equal error strings and equal cards, field by field, through
 * expectSameCard. The LargeIndexFile tests hold LargeFileText::read to
 * quor::preset::readWholeFile's bytes, to its size limit and through moves. The last test ties
 * readIndex on multi-megabyte files to the document reader.
 */
#include "quor/library/BrowseIndex.h"
#include "quor/library/IndexCards.h"
#include "quor/library/LargeFileText.h"
#include "quor/preset/LibraryText.h"
#include "quor/testing/FileBytes.h"
#include "quor/testing/OddFiles.h"
#include "quor/testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <random>
#include <typeinfo>

// The browse index is streamed card by card; reading its document whole is the reference. These
// tests hold the two together on generated and on damaged texts, field by field and error by
// error, so that neither can drift from the other.
namespace
{
using namespace quor::library;
namespace fs = std::filesystem;
using quor::testing::TemporaryFolder;
using quor::testing::writeFileBytes;

// Every member is compared with EXPECT so one call reports all differing fields. The macro count
// is asserted first, so the index loop below never reads past the shorter vector; that ASSERT
// returns only from this function.
void expectSameCard (const BrowserCard& a, const BrowserCard& b)
{
    EXPECT_EQ (a.presetId, b.presetId);
    EXPECT_EQ (a.title, b.title);
    EXPECT_EQ (a.subtitle, b.subtitle);
    EXPECT_EQ (a.imageRef, b.imageRef);
    EXPECT_EQ (a.category, b.category);
    EXPECT_EQ (a.character, b.character);
    EXPECT_EQ (a.vendor, b.vendor);
    EXPECT_EQ (a.product, b.product);
    EXPECT_EQ (a.favorite, b.favorite);
    EXPECT_EQ (a.kind, b.kind);
    EXPECT_EQ (a.bank, b.bank);
    EXPECT_EQ (a.pack, b.pack);
    EXPECT_EQ (a.author, b.author);
    EXPECT_EQ (a.loadMechanism, b.loadMechanism);
    EXPECT_EQ (a.loadRef, b.loadRef);
    EXPECT_EQ (a.sourceDependent, b.sourceDependent);
    EXPECT_EQ (a.pluginPath, b.pluginPath);
    EXPECT_EQ (a.pluginFormat, b.pluginFormat);
    EXPECT_EQ (a.pluginUniqueId, b.pluginUniqueId);
    ASSERT_EQ (a.macros.size(), b.macros.size());
    for (std::size_t m = 0; m < a.macros.size(); ++m)
    {
        EXPECT_EQ (a.macros[m].paramIndex, b.macros[m].paramIndex) << "macro " << m;
        EXPECT_EQ (a.macros[m].label, b.macros[m].label) << "macro " << m;
    }
}

// Stops at the first card that fails, so one shifted card does not produce a failure for every
// card after it.
void expectSameCards (const std::vector<BrowserCard>& a, const std::vector<BrowserCard>& b)
{
    ASSERT_EQ (a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i)
    {
        SCOPED_TRACE ("card " + std::to_string (i));
        expectSameCard (a[i], b[i]);
        if (::testing::Test::HasFailure())
            return;
    }
}

// What a reader gives for a text: its cards, or its error's kind, number and message.
struct Outcome
{
    // Empty whenever error is set.
    std::vector<BrowserCard> cards;
    // Empty when the reader returned normally.
    std::string error;
};

// Only nlohmann::json exceptions are caught; any other exception leaves the test as an error. The
// message joins the dynamic type name, the numeric id and what(), so two readers match only with
// the same exception class, id and message.
template <typename Reader>
Outcome outcomeOf (Reader&& reader, std::string_view text)
{
    try
    {
        return { reader (text), {} };
    }
    catch (const nlohmann::json::exception& e)
    {
        return { {},
                 std::string (typeid (e).name()) + " " + std::to_string (e.id) + " " + e.what() };
    }
}

void expectSameOutcome (std::string_view text)
{
    // Both lambdas take auto so either reader fits outcomeOf's single Reader parameter.
    const auto streamed = outcomeOf ([] (auto t) { return readIndexCards (t); }, text);
    const auto whole = outcomeOf ([] (auto t) { return readIndexCardsWhole (t); }, text);
    EXPECT_EQ (streamed.error, whole.error);
    expectSameCards (streamed.cards, whole.cards);
}

// Texts of every kind a card member can hold, escapes and multi-byte characters included.
class TextMaker
{
public:
    // Holds one mt19937 seeded by the caller, so a seed gives the same texts on every run with a
    // given standard library.
    explicit TextMaker (unsigned seed)
        : random (seed)
    {
    }

    std::string quoted()
    {
        static const char* const pieces[] = {
            "Bass",
            " \xc2\xb7 ",
            "\\\"",
            "\\\\",
            "\\n",
            "\\u00e9",
            "\\ud83c\\udfb9",
            "\xe2\x82\xac",
            "[{,:}]",
            "../escape",
            "/abs/path",
            "plug-ins/a.png",
            "",
            "\\/",
            "\\t",
            "Keys 12",
            "\xf0\x9f\x8e\xb9",
        };
        std::string text = "\"";
        // pick (4) gives 0 to 3 pieces, so a text can be the empty string; with 2, two pieces are
        // drawn with repeats allowed.
        for (auto n = pick (4); n > 0; --n)
            text += pieces[pick (std::size (pieces))];
        return text + "\"";
    }

    std::size_t pick (std::size_t count)
    {
        // Uniform over 0 to count - 1, so count must be at least 1.
        return std::uniform_int_distribution<std::size_t> (0, count - 1) (random);
    }

    // pick (100) is 0 to 99, so chance (20) is true for 20 of the 100 values, chance (0) never and
    // chance (100) always.
    bool chance (int percent) { return static_cast<int> (pick (100)) < percent; }

private:
    std::mt19937 random;
};

std::string member (const std::string& name, const std::string& value)
{
    // The name goes in unescaped and the value must already be JSON text.
    return "\"" + name + "\":" + value;
}

// Takes members by value and shuffles the copy, so member order differs from card to card. An
// empty vector gives "{}".
std::string joinedMembers (std::vector<std::string> members, TextMaker& maker)
{
    // Swaps position i - 1 with a pick from 0 to i - 1, stepping down to i = 2, so every order can
    // come out.
    for (std::size_t i = members.size(); i > 1; --i)
        std::swap (members[i - 1], members[maker.pick (i)]);
    std::string text = "{";
    for (std::size_t i = 0; i < members.size(); ++i)
        text += (i == 0 ? "" : (maker.chance (20) ? " ,\n  " : ",")) + members[i];
    return text + "}";
}

std::string paramIndexText (TextMaker& maker)
{
    // Integers at the 32-bit limits, fractions, exponent forms and booleans; the test fixes none
    // of their results, only that both readers agree.
    static const char* const numbers[] = { "0",           "7",     "-3",    "2147483647",
                                           "-2147483648", "12.9",  "-0.5",  "1e3",
                                           "true",        "false", "3.0E+1" };
    return numbers[maker.pick (std::size (numbers))];
}

std::string macroText (TextMaker& maker)
{
    std::vector<std::string> members;
    if (maker.chance (90))
        members.push_back (member ("paramIndex", paramIndexText (maker)));
    if (maker.chance (90))
        members.push_back (member ("label", maker.quoted()));
    // An unknown member holding nested arrays, objects and null, which a reader has to skip whole.
    if (maker.chance (10))
        members.push_back (member ("unknown", R"({"deep":[[1,{"x":null}]]})"));
    if (maker.chance (5))
        members.push_back (member ("label", maker.quoted())); // the last one wins
    return joinedMembers (members, maker);
}

std::string macrosText (TextMaker& maker)
{
    // One macro list in twenty is null instead of an array.
    if (maker.chance (5))
        return "null";
    std::string text = "[";
    // pick (10) gives 0 to 9 macros, with commas only between them, so an empty list comes out as
    // "[]".
    for (auto n = maker.pick (10); n > 0; --n)
        text += macroText (maker) + (n > 1 ? "," : "");
    return text + "]";
}

std::string cardText (TextMaker& maker)
{
    // Each of these text members is present with 85 percent chance and holds a generated text.
    static const char* const textMembers[] = {
        "presetId", "title",      "subtitle",     "imageRef",       "category", "character",
        "vendor",   "product",    "kind",         "bank",           "pack",     "author",
        "loadRef",  "pluginPath", "pluginFormat", "pluginUniqueId",
    };
    std::vector<std::string> members;
    for (const auto* name : textMembers)
        if (maker.chance (85))
            members.push_back (member (name, maker.quoted()));
    if (maker.chance (85))
        members.push_back (
            member ("loadMechanism", maker.chance (70) ? "\"quor_state\"" : "\"native_file\""));
    for (const auto* name : { "favorite", "sourceDependent" })
        if (maker.chance (85))
            members.push_back (member (name, maker.chance (50) ? "true" : "false"));
    if (maker.chance (85))
        members.push_back (member ("macros", macrosText (maker)));
    // The text value "}" inside this unknown member means a reader has to track strings when it
    // skips the member.
    if (maker.chance (15))
        members.push_back (member ("extra", R"({"a":[1,2,{"b":"}"}],"c":-1.5e-3})"));
    if (maker.chance (5))
        members.push_back (member ("title", maker.quoted())); // the last one wins
    if (maker.chance (5))
        members.push_back (member ("macros", macrosText (maker)));
    return joinedMembers (members, maker);
}

// Wraps the cards in a "cards" array followed by schema_version 5. after is placed after
// schema_version and before the final brace, so tests can add members or damage after the cards.
// indexText ({}) still gives a well-formed document with an empty array.
std::string indexText (const std::vector<std::string>& cards, const std::string& after = {})
{
    std::string text = "{\n  \"cards\": [";
    for (std::size_t i = 0; i < cards.size(); ++i)
        text += (i == 0 ? "\n    " : ",\n    ") + cards[i];
    return text + "\n  ],\n  \"schema_version\": 5" + after + "\n}\n";
}

// The same count and seed always give the same card texts, so a later call with seed 9 is a fixed
// background.
std::vector<std::string> generatedCards (std::size_t count, unsigned seed)
{
    TextMaker maker (seed);
    std::vector<std::string> cards;
    for (std::size_t i = 0; i < count; ++i)
        cards.push_back (cardText (maker));
    return cards;
}

// Four seeds of 600 generated cards each.
TEST (IndexCards, GeneratedIndexesReadAlikeStreamedAndWhole)
{
    for (const unsigned seed : { 1u, 2u, 3u, 4u })
    {
        SCOPED_TRACE ("seed " + std::to_string (seed));
        const auto text = indexText (generatedCards (600, seed));
        // The stream really reads these: none of them may pass to the document reader.
        const auto streamed = streamIndexCards (text);
        ASSERT_TRUE (streamed.has_value());
        // The document reader is the reference the streamed cards must equal.
        expectSameCards (*streamed, readIndexCardsWhole (text));
    }
}

TEST (IndexCards, WrittenIndexesStreamAsTheyWereWritten)
{
    TemporaryFolder folder;
    const auto paths = LibraryPaths::under (folder.path());
    fs::create_directories (paths.index);
    // 300 cards are written by writeIndex and streamed back from the file written.
    std::vector<BrowserCard> cards (300);
    for (std::size_t i = 0; i < cards.size(); ++i)
    {
        auto& card = cards[i];
        card.presetId = "p" + std::to_string (i);
        // The title holds a quote, a backslash and a multi-byte character, all of which the writer
        // has to encode.
        card.title = "T\xc2\xb7 \"quoted\" \\ " + std::to_string (i);
        card.loadMechanism = i % 2 == 0 ? "quor_state" : "native_file";
        card.loadRef = "plugin-states/" + std::to_string (i) + ".state";
        card.imageRef = "assets/a.png";
        // The modulo tests vary the load mechanism, favorite and sourceDependent independently of
        // each other.
        card.favorite = i % 3 == 0;
        card.sourceDependent = i % 5 == 0;
        // i is cast before 150 is subtracted, so the indexes run from -150 to 149. The label's
        // line break must survive escaping.
        card.macros = { { static_cast<std::int32_t> (i) - 150, "M\n" } };
    }
    ASSERT_TRUE (writeIndex (cards, paths));
    const auto text = quor::preset::readWholeFile (paths.index / "browser-index.json");
    ASSERT_TRUE (text.has_value());
    const auto streamed = streamIndexCards (*text);
    ASSERT_TRUE (streamed.has_value());
    expectSameCards (*streamed, cards);
}

// Damaged and unusual texts, each alone and each placed among many ordinary cards (so that it is
// met on a worker thread, after and before cards that stream).
TEST (IndexCards, DamagedAndUnusualIndexesReadAlikeStreamedAndWhole)
{
    // Inside indexText a card sits at depth three: the document object, the cards array and the
    // card object. atLimit therefore reaches 512 levels and pastLimit 513; deep is well past both.
    const std::string deep = std::string (600, '[') + std::string (600, ']');
    const std::string atLimit = std::string (509, '[') + std::string (509, ']');
    const std::string pastLimit = std::string (510, '[') + std::string (510, ']');
    struct Case
    {
        const char* name;
        std::string card;
    };
    // The ordinary card is a control for the damaged ones below.
    const Case cards[] = {
        { "ordinary", R"({"title":"t","macros":[{"paramIndex":1,"label":"a"}]})" },
        { "unterminated", R"({"title":)" },
        { "trailing comma in a card", R"({"title":"t",})" },
        { "a bare word", R"({"title":tee})" },
        { "a control character in a text", "{\"title\":\"a\x01\"}" },
        { "a broken escape", R"({"title":"\x41"})" },
        { "a lone surrogate", R"({"title":"\ud800"})" },
        { "bytes that are not UTF-8", "{\"title\":\"\xc3\x28\"}" },
        { "an overlong encoding", "{\"title\":\"\xc0\xaf\"}" },
        { "a number past a double", R"({"extra":1e999})" },
        { "a paramIndex past a double", R"({"macros":[{"paramIndex":-1e400}]})" },
        { "nesting past the limit in an unknown member", R"({"extra":)" + deep + "}" },
        { "nesting at the limit", R"({"extra":)" + atLimit + "}" },
        { "nesting one past the limit", R"({"extra":)" + pastLimit + "}" },
        { "nesting past the limit in a macro", R"({"macros":[{"x":)" + deep + "}]}" },
        { "a text member holding a number", R"({"title":1})" },
        { "a text member holding null", R"({"vendor":null})" },
        { "a text member holding an object", R"({"kind":{}})" },
        { "a flag holding a text", R"({"favorite":"yes"})" },
        { "a flag holding a number", R"({"sourceDependent":1})" },
        { "two wrong members: the first read decides", R"({"favorite":"x","title":2})" },
        { "a card that is a number", "5" },
        { "a card that is null", "null" },
        { "a card that is an array", R"([{"title":"t"}])" },
        { "macros as an object", R"({"macros":{"b":{"label":"B"},"a":{"label":"A"}}})" },
        { "macros as a text", R"({"macros":"x"})" },
        { "macros as null after macros", R"({"macros":[{"label":"a"}],"macros":null})" },
        { "a macro that is a number", R"({"macros":[1]})" },
        { "a macro that is null", R"({"macros":[null]})" },
        { "a paramIndex past 32 bits", R"({"macros":[{"paramIndex":4294967296}]})" },
        { "a paramIndex below 32 bits", R"({"macros":[{"paramIndex":-2147483649}]})" },
        { "a fractional paramIndex past 32 bits", R"({"macros":[{"paramIndex":2147483647.5}]})" },
        { "a paramIndex as text", R"({"macros":[{"paramIndex":"3"}]})" },
        { "a paramIndex as null", R"({"macros":[{"paramIndex":null}]})" },
        { "a label as a number", R"({"macros":[{"label":3}]})" },
        { "a wrong member then a right one", R"({"title":1,"title":"t"})" },
        { "a right member then a wrong one", R"({"title":"t","title":1})" },
        { "an unsafe artwork reference", R"({"imageRef":"../../etc/passwd"})" },
        { "an unsafe state reference", R"({"loadMechanism":"quor_state","loadRef":"/etc/x"})" },
        { "an escaped member name", R"({"t\u0069tle":"t","f\u0061vorite":true})" },
        { "a byte order mark before a card", "\xef\xbb\xbf{\"title\":\"t\"}" },
        { "a byte order mark inside a card", "{\xef\xbb\xbf\"title\":\"t\"}" },
    };
    for (const auto& c : cards)
    {
        SCOPED_TRACE (c.name);
        expectSameOutcome (indexText ({ c.card }));
        // Each case is read alone and then at position 250 among 400 cards from seed 9, for 401
        // cards in all.
        auto many = generatedCards (400, 9);
        many.insert (many.begin() + 250, c.card);
        expectSameOutcome (indexText (many));
        // Stops at the first failing case so later cases do not bury its report.
        if (::testing::Test::HasFailure())
            return;
    }
}

TEST (IndexCards, DamagedAndUnusualDocumentsReadAlikeStreamedAndWhole)
{
    // Two hundred cards from seed 5, reused for the trailing text, comment, byte order mark and
    // truncation cases.
    const auto ordinary = indexText (generatedCards (200, 5));
    // 600 opening braces followed by 600 closing ones.
    const std::string deep = std::string (600, '{') + std::string (600, '}');
    const std::vector<std::pair<const char*, std::string>> texts = {
        { "empty", "" },
        { "blanks", " \n\t " },
        { "null", "null" },
        { "an array", R"([{"cards":[]}])" },
        { "a text", R"("cards")" },
        { "no cards", R"({"schema_version":5})" },
        { "empty cards", R"({"cards":[]})" },
        { "cards null", R"({"cards":null})" },
        { "cards a number", R"({"cards":5})" },
        { "cards a text", R"({"cards":"x"})" },
        { "cards an object, read in key order",
          R"({"cards":{"b":{"title":"B"},"a":{"title":"A"},"b":{"title":"C"}}})" },
        { "cards twice", R"({"cards":[{"title":"a"}],"cards":[{"title":"b"}]})" },
        { "cards twice, the first damaged", R"({"cards":[{"title":1}],"cards":[]})" },
        { "an escaped cards", R"({"c\u0061rds":[{"title":"a"}]})" },
        { "cards inside another member", R"({"x":{"cards":[{"title":"a"}]}})" },
        { "a trailing comma in cards", R"({"cards":[{"title":"a"},]})" },
        { "an empty element", R"({"cards":[{"title":"a"},,{"title":"b"}]})" },
        { "cards closed by a brace", R"({"cards":[{"title":"a"}}})" },
        { "text after the document", ordinary + "x" },
        { "a second document", ordinary + "{}" },
        { "a comment", "/* c */" + ordinary },
        { "a byte order mark", "\xef\xbb\xbf" + ordinary },
        { "a byte order mark before the first card",
          "{\"cards\":[\xef\xbb\xbf{\"title\":\"a\"}]}" },
        { "a byte order mark before a later card",
          "{\"cards\":[{\"title\":\"a\"},\xef\xbb\xbf{\"title\":\"b\"}]}" },
        { "damage after the cards", indexText (generatedCards (200, 6), ",\"x\":") },
        { "a wrong card before damage after the cards",
          indexText ({ R"({"title":1})" }, ",\"x\":") },
        { "nesting past the limit after the cards", indexText ({}, ",\"x\":" + deep) },
        { "nesting past the limit before damage", "{\"x\":" + deep + ",\"cards\":[{\"t\":}]}" },
        { "a number past a double after the cards", indexText ({}, ",\"x\":1e400") },
        { "the schema version of another kind",
          R"({"cards":[{"title":"a"}],"schema_version":"x"})" },
        { "truncated", ordinary.substr (0, ordinary.size() / 2) },
    };
    // No early stop here: each document is reported separately.
    for (const auto& [name, text] : texts)
    {
        SCOPED_TRACE (name);
        expectSameOutcome (text);
    }
}

// Each test gets its own temporary folder, and file names a path inside it.
class LargeIndexFile : public ::testing::Test
{
protected:
    fs::path file (const std::string& name) const { return folder.path() / name; }

    TemporaryFolder folder;
};

// Files around the size at which they are read into mapped memory read byte for byte as the
// plain reader reads them.
TEST_F (LargeIndexFile, ReadsTheSameBytesAsThePlainReader)
{
    // Sizes sit one byte either side of 2 MiB and at and below 4 MiB, with an empty file and a
    // 10-byte one as small cases.
    constexpr std::size_t mebibyte = 1 << 20;
    for (const std::size_t size :
         { std::size_t{ 0 }, std::size_t{ 10 }, 2 * mebibyte - 1, 2 * mebibyte, 2 * mebibyte + 1,
           4 * mebibyte - 1, 4 * mebibyte })
    {
        SCOPED_TRACE ("size " + std::to_string (size));
        std::string bytes (size, '\0');
        for (std::size_t i = 0; i < size; ++i)
            bytes[i] = static_cast<char> ((i * 131 + i / 7) & 0xff);
        writeFileBytes (file ("f"), bytes);
        const auto read = LargeFileText::read (file ("f"), kMaxBrowseIndexBytes);
        ASSERT_TRUE (read.has_value());
        // Compared inside EXPECT_TRUE so a failure does not print megabytes of both values.
        EXPECT_TRUE (read->text() == bytes);
    }

    // A link to the file, as a library kept elsewhere may hold, reads the same.
    fs::create_symlink (file ("f"), file ("link"));
    // The link points at the last file written, the 4 MiB one.
    const auto linked = LargeFileText::read (file ("link"), kMaxBrowseIndexBytes);
    ASSERT_TRUE (linked.has_value());
    EXPECT_TRUE (linked->text() == quor::testing::readFileBytes (file ("f")));
}

TEST_F (LargeIndexFile, WhatCannotBeOpenedReadsAsThePlainReaderReadsIt)
{
    const quor::testing::ReadWatchdog watchdog (10); // a FIFO opened for reading waits
    // This file is never created.
    std::vector<fs::path> paths{ file ("missing") };
    // Only the odd files placeOddFile manages to create on this system are checked.
    for (const auto kind : quor::testing::kOddFiles)
        if (quor::testing::placeOddFile (kind, file (quor::testing::nameOf (kind))))
            paths.push_back (file (quor::testing::nameOf (kind)));
    for (const auto& path : paths)
    {
        SCOPED_TRACE (path.string());
        const auto plain = quor::preset::readWholeFile (path);
        const auto read = LargeFileText::read (path, kMaxBrowseIndexBytes);
        // Both readers must agree on whether there is a result, and when there is one its bytes
        // must match.
        ASSERT_EQ (read.has_value(), plain.has_value());
        if (read)
        {
            EXPECT_EQ (read->text(), *plain);
        }
    }
}

// A file over the limit is refused by its size, whichever way it would be read (ordinary memory
// below 2 MB, mapped memory above); one at the limit is read.
TEST_F (LargeIndexFile, AFileOverTheLimitIsRefusedAndOneAtItIsRead)
{
    constexpr std::size_t mebibyte = 1 << 20;
    // 100 bytes stays below the 2 MB size; 3 MiB goes above it.
    for (const std::size_t size : { std::size_t{ 100 }, 3 * mebibyte })
    {
        SCOPED_TRACE ("size " + std::to_string (size));
        const std::string bytes (size, 'x');
        writeFileBytes (file ("f"), bytes);
        // why is reset before each call, so a value left by an earlier call cannot satisfy the
        // check.
        auto why = quor::core::FileRefusal::none;
        EXPECT_FALSE (LargeFileText::read (file ("f"), size - 1, &why).has_value());
        EXPECT_EQ (why, quor::core::FileRefusal::tooLarge);

        why = quor::core::FileRefusal::none;
        const auto read = LargeFileText::read (file ("f"), size, &why);
        ASSERT_TRUE (read.has_value());
        EXPECT_TRUE (read->text() == bytes);
        // Only tooLarge is ruled out; on success the test does not require any particular value in
        // why.
        EXPECT_NE (why, quor::core::FileRefusal::tooLarge);
    }
}

TEST_F (LargeIndexFile, AMovedTextKeepsItsBytes)
{
    // Three MiB, above the 2 MB size, so the moved object holds a file read the larger way.
    const std::string bytes (3 << 20, 'k');
    writeFileBytes (file ("f"), bytes);
    auto read = LargeFileText::read (file ("f"), kMaxBrowseIndexBytes);
    ASSERT_TRUE (read.has_value());
    LargeFileText moved = std::move (*read);
    EXPECT_TRUE (moved.text() == bytes);
    // A second read gives a live object for the move assignment. That assignment must drop the old
    // contents and keep the moved bytes.
    auto other = LargeFileText::read (file ("f"), kMaxBrowseIndexBytes);
    ASSERT_TRUE (other.has_value());
    *other = std::move (moved);
    EXPECT_TRUE (other->text() == bytes);
}

// Indexes of several megabytes, ordinary and damaged, read through the library's own reader,
// give what the document reader gives for their text.
TEST_F (LargeIndexFile, LargeIndexesReadAsTheirDocuments)
{
    const auto paths = LibraryPaths::under (folder.path());
    fs::create_directories (paths.index);
    // Few cards, each with a long unknown member, keep the document reader quick.
    auto cards = generatedCards (2500, 11);
    // Each card gets a 700-byte notes member inserted just after its opening brace. Over 2500
    // cards this pushes the text past the 2 MiB that is asserted below.
    for (auto& card : cards)
        card.insert (1, "\"notes\":\"" + std::string (700, 'n') + "\",");
    const auto ordinary = indexText (cards);
    ASSERT_GT (ordinary.size(), std::size_t{ 2 } << 20);
    auto wrongCard = cards;
    // Card 1800 has a wrongly typed flag and card 2400 is nested 600 arrays deep, so the damage
    // comes well into the file.
    wrongCard[1800] = R"({"favorite":"yes"})";
    auto deepCard = cards;
    deepCard[2400] = "{\"x\":" + std::string (600, '[') + std::string (600, ']') + "}";
    const std::pair<const char*, std::string> texts[] = {
        { "ordinary", ordinary },
        { "a wrongly typed card", indexText (wrongCard) },
        { "a card nested too deep", indexText (deepCard) },
        { "truncated", ordinary.substr (0, ordinary.size() - 100) },
    };
    for (const auto& [name, text] : texts)
    {
        SCOPED_TRACE (name);
        writeFileBytes (paths.index / "browser-index.json", text);
        // readIndex reads the file just written rather than its argument. The lambda takes auto
        // only so that it fits outcomeOf.
        const auto read = outcomeOf ([&] (auto) { return readIndex (paths); }, text);
        const auto whole = outcomeOf ([] (auto t) { return readIndexCardsWhole (t); }, text);
        EXPECT_EQ (read.error, whole.error);
        expectSameCards (read.cards, whole.cards);
    }
}
} // namespace
