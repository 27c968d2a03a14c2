/*
 * Checks splitMemberArray against a table of texts, then checks readIndex against a
 * browser-index.json written into a fresh library under a temporary folder. The IndexReading
 * fixture builds the folder, then the library paths under it, then the index folder, so each test
 * only has to write the file. The tests compare readIndex three ways: with the cards writeIndex
 * stored, with the exception type a damaged file raises, and with the cards that unusual but valid
 * documents yield.
 */
#include "quor/library/BrowseIndex.h"
#include "quor/library/MemberArraySplit.h"
#include "quor/testing/FileBytes.h"
#include "quor/testing/GoldenFile.h"
#include "quor/testing/TemporaryFolder.h"

#include <gtest/gtest.h>

// The browse index is read by cutting its card array into elements parsed in parallel; these
// tests hold that reading to what parsing the whole document gives.
namespace
{
using namespace quor::library;
namespace fs = std::filesystem;
using quor::testing::TemporaryFolder;
using quor::testing::writeFileBytes;

TEST (MemberArraySplit, CutsTheNamedTopLevelArrayIntoItsElements)
{
    // One split case: elements is nullopt where the split must refuse the text, and skeleton is
    // compared only when it succeeds.
    struct Case
    {
        const char* name;
        const char* text;
        std::optional<std::vector<std::string>> elements;
        // The text with each element replaced by 0, e.g. {"cards":[{"a":1}, {"b":[2,3]}],"x":1}
        // becomes {"cards":[0,0],"x":1}; elements keep their surrounding blanks, as " {"b":[2,3]}"
        // shows.
        const char* skeleton;
    };
    // Refused cases include a repeated name, an escaped name, a non-array value and broken text;
    // the readIndex tests below expect the repeated and escaped forms to read as a whole parse
    // gives them.
    const Case cases[] = {
        { "two elements", R"({"cards":[{"a":1}, {"b":[2,3]}],"x":1})",
          std::vector<std::string>{ R"({"a":1})", R"( {"b":[2,3]})" }, R"({"cards":[0,0],"x":1})" },
        { "empty array", R"( {"cards": [ ] })", std::vector<std::string>{}, R"( {"cards": [ ] })" },
        { "strings hide brackets and commas", R"({"cards":["],[\"",{"k":"}, {"}]})",
          std::vector<std::string>{ R"("],[\"")", R"({"k":"}, {"})" }, R"({"cards":[0,0]})" },
        { "a nested member of that name is not it", R"({"a":{"cards":[1]},"cards":[2]})",
          std::vector<std::string>{ "2" }, R"({"a":{"cards":[1]},"cards":[0]})" },
        { "a value of that text is not it", R"({"a":"cards","cards":[2]})",
          std::vector<std::string>{ "2" }, R"({"a":"cards","cards":[0]})" },
        { "a trailing comma leaves a blank element", R"({"cards":[1,]})",
          std::vector<std::string>{ "1", "" }, R"({"cards":[0,0]})" },
        { "no such member", R"({"other":[1]})", std::nullopt, "" },
        { "twice", R"({"cards":[1],"cards":[2]})", std::nullopt, "" },
        { "not an array", R"({"cards":{"a":1}})", std::nullopt, "" },
        { "an escaped member name", R"({"c\u0061rds":[1]})", std::nullopt, "" },
        { "not an object", R"([{"cards":[1]}])", std::nullopt, "" },
        { "unterminated string", R"({"cards":["abc)", std::nullopt, "" },
        { "unclosed array", R"({"cards":[1,2)", std::nullopt, "" },
        { "array closed by a brace", R"({"cards":[1,2}})", std::nullopt, "" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto split = splitMemberArray (c.text, "cards");
        // An ASSERT here ends the whole test on a mismatch, so *c.elements below is never read
        // when it is empty.
        ASSERT_EQ (split.has_value(), c.elements.has_value());
        if (!split)
            continue;
        // Copied into strings so they compare with the expected vector, whatever element type the
        // split holds.
        const std::vector<std::string> elements (split->elements.begin(), split->elements.end());
        EXPECT_EQ (elements, *c.elements);
        EXPECT_EQ (split->skeleton, c.skeleton);
    }
}

class IndexReading : public ::testing::Test
{
protected:
    // Members initialise in declaration order, so paths already refers to folder when this body
    // creates the index folder.
    IndexReading() { fs::create_directories (paths.index); }

    void write (const std::string& text)
    {
        writeFileBytes (paths.index / "browser-index.json", text);
    }

    TemporaryFolder folder;
    LibraryPaths paths = LibraryPaths::under (folder.path());
};

TEST_F (IndexReading, ManyCardsReadBackInOrder)
{
    // A thousand cards, enough for the cut path, with commas, brackets and braces inside the
    // titles.
    std::vector<BrowserCard> cards (1000);
    for (std::size_t i = 0; i < cards.size(); ++i)
    {
        cards[i].presetId = "p" + std::to_string (i);
        cards[i].title = "Title, with [brackets] and {braces} " + std::to_string (i);
        // Bytes outside ASCII, which must come back unchanged.
        cards[i].character = "a \xc2\xb7 b";
        // Each card's macro index is its position, so any reordering makes the comparison below
        // fail.
        cards[i].macros = { { static_cast<std::int32_t> (i), "M" } };
    }
    ASSERT_TRUE (writeIndex (cards, paths));
    EXPECT_EQ (readIndex (paths), cards);
}

TEST_F (IndexReading, ADamagedIndexRaisesWhatReadingItWholeRaises)
{
    // Many cards, so the cut path is the one taken; one damaged card somewhere in them.
    const auto many = [] (const std::string& damaged, std::size_t at)
    {
        std::string text = R"({"cards":[)";
        for (std::size_t i = 0; i < 300; ++i)
        {
            if (i > 0)
                text += ",";
            text += i == at ? damaged : R"({"title":"t"})";
        }
        return text + "]}";
    };
    write (many (R"({"title":)", 200));
    EXPECT_THROW (readIndex (paths), nlohmann::json::parse_error);
    write (many (R"({"favorite":"yes"})", 10));
    EXPECT_THROW (readIndex (paths), nlohmann::json::type_error);
    // 4294967296 does not fit in 32 bits, so the range check raises out_of_range rather than
    // wrapping.
    write (many (R"({"macros":[{"paramIndex":4294967296}]})", 250));
    EXPECT_THROW (readIndex (paths), nlohmann::json::out_of_range);
    write (many (R"({"title":1e999})", 299));
    EXPECT_THROW (readIndex (paths), nlohmann::json::parse_error);

    // A bad text anywhere wins over a wrongly typed card before it, as it does read whole.
    auto text = many (R"({"favorite":"yes"})", 3);
    // size() - 2 is just before the closing "]}", so a card with a trailing comma becomes element
    // 301, after the wrongly typed card at index 3.
    text.insert (text.size() - 2, R"(,{"title":"x",})");
    write (text);
    EXPECT_THROW (readIndex (paths), nlohmann::json::parse_error);

    // The first wrongly typed card decides the error.
    text = many (R"({"favorite":"yes"})", 3);
    // This later card would raise out_of_range, but the type_error from the card at index 3 comes
    // first.
    text.insert (text.size() - 2, R"(,{"macros":[{"paramIndex":4294967296}]})");
    write (text);
    EXPECT_THROW (readIndex (paths), nlohmann::json::type_error);

    // Damage outside the cards.
    write (many (R"({"title":"t"})", 0) + "x");
    EXPECT_THROW (readIndex (paths), nlohmann::json::parse_error);
    // Damage in a member after the cards array, in a file with only one card.
    write (R"({"cards":[{"title":"t"}], "schema_version": })");
    EXPECT_THROW (readIndex (paths), nlohmann::json::parse_error);
}

TEST_F (IndexReading, UnusualButValidIndexesReadAsWhole)
{
    struct Case
    {
        const char* name;
        const char* text;
        std::vector<std::string> titles;
    };
    // Each expected list is what a whole-document parse gives: the repeated "cards" keeps the last
    // array, and a document without cards gives no cards.
    const Case cases[] = {
        { "cards twice: the last wins",
          R"({"cards":[{"title":"a"}],"cards":[{"title":"b"}]})",
          { "b" } },
        { "escaped member name", R"({"c\u0061rds":[{"title":"a"}]})", { "a" } },
        { "blanks everywhere",
          " \n{ \"cards\" :\n [ {\"title\":\"a\"} ,\n{\"title\":\"b\"} ] }\n",
          { "a", "b" } },
        { "no cards", R"({"schema_version":5})", {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Each case overwrites the same index file before reading it.
        write (c.text);
        std::vector<std::string> titles;
        for (const auto& card : readIndex (paths))
            titles.push_back (card.title);
        EXPECT_EQ (titles, c.titles);
    }
}
} // namespace
