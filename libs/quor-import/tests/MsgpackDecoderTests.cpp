/*
 * Tests for decodeMsgpack, which decodes one MessagePack value from a subset of the format and
 * reports success through its ok flag. The cases cover each supported form, the refusal of every
 * other type byte, input cut short, and the nesting limit kMaxMsgpackDepth applied to arrays and
 * maps together. The MsgValue type is also checked: moves empty the source, and find looks only
 * into maps.
 */
#include "quor/import/MsgpackDecoder.h"
#include "quor/import/testing/NksFixture.h"

#include <gtest/gtest.h>

#include <set>

using namespace quor::import;
using quor::import::testing::Bytes;
using quor::import::testing::MsgpackWriter;

namespace
{

MsgValue decode (const Bytes& bytes, bool& ok)
{
    return decodeMsgpack (bytes.data(), bytes.size(), ok);
}

MsgValue integer (int64_t v)
{
    return MsgValue::makeInteger (v);
}
MsgValue text (std::string v)
{
    return MsgValue::makeText (std::move (v));
}

// The name serves both as the printed value and as the generated test name, so a failing form is
// reported by name.
struct DecodeCase
{
    const char* name;
    Bytes bytes;
    MsgValue expected;
};

// Without this overload gtest would print the whole struct, including its byte vector.
void PrintTo (const DecodeCase& c, std::ostream* os)
{
    *os << c.name;
}

class DecodesSupportedForms : public ::testing::TestWithParam<DecodeCase>
{
};

TEST_P (DecodesSupportedForms, GivesTheValue)
{
    bool ok = false;
    EXPECT_EQ (decode (GetParam().bytes, ok), GetParam().expected);
    EXPECT_TRUE (ok);
}

// The later cases fix rules beyond the plain forms. Text bytes are not checked as UTF-8. A pair
// whose key is not text is dropped. A repeated key keeps its last value. Bytes after the first
// complete value are ignored, even type bytes the decoder would refuse (0xC1, 0xCA).
INSTANTIATE_TEST_SUITE_P (
    Msgpack, DecodesSupportedForms,
    ::testing::Values (
        DecodeCase{ "fixint_zero", { 0x00 }, integer (0) },
        DecodeCase{ "fixint_max", { 0x7F }, integer (127) },
        DecodeCase{ "negative_fixint_minus_one", { 0xFF }, integer (-1) },
        DecodeCase{ "negative_fixint_minus_32", { 0xE0 }, integer (-32) },
        DecodeCase{ "uint8", { 0xCC, 0xC8 }, integer (200) },
        DecodeCase{ "uint16", { 0xCD, 0x12, 0x34 }, integer (0x1234) },
        DecodeCase{ "uint32_max", { 0xCE, 0xFF, 0xFF, 0xFF, 0xFF }, integer (4294967295LL) },
        DecodeCase{ "nil", { 0xC0 }, MsgValue() },
        DecodeCase{ "false", { 0xC2 }, MsgValue::makeBoolean (false) },
        DecodeCase{ "true", { 0xC3 }, MsgValue::makeBoolean (true) },
        DecodeCase{ "fixstr", { 0xA3, 'a', 'b', 'c' }, text ("abc") },
        DecodeCase{ "empty_fixstr", { 0xA0 }, text ("") },
        DecodeCase{ "str8", { 0xD9, 3, 'x', 'y', 'z' }, text ("xyz") },
        DecodeCase{ "str16", { 0xDA, 0, 2, 'h', 'i' }, text ("hi") },
        DecodeCase{ "str32", { 0xDB, 0, 0, 0, 1, 'q' }, text ("q") },
        DecodeCase{
            "text_bytes_unchecked", { 0xA2, 0xFF, 0x00 }, text (std::string ("\xFF\0", 2)) },
        DecodeCase{ "empty_fixarray", { 0x90 }, MsgValue::makeArray() },
        DecodeCase{ "fixarray",
                    { 0x92, 0x01, 0xA1, 'a' },
                    MsgValue::makeArray ({ integer (1), text ("a") }) },
        DecodeCase{ "array16",
                    { 0xDC, 0, 2, 0xC3, 0xC0 },
                    MsgValue::makeArray ({ MsgValue::makeBoolean (true), MsgValue() }) },
        DecodeCase{ "empty_fixmap", { 0x80 }, MsgValue::makeMap() },
        DecodeCase{ "map16",
                    { 0xDE, 0, 1, 0xA1, 'k', 0xC3 },
                    MsgValue::makeMap ({ { "k", MsgValue::makeBoolean (true) } }) },
        DecodeCase{ "non_text_key_dropped",
                    { 0x82, 0x01, 0x02, 0xA1, 'a', 0x03 },
                    MsgValue::makeMap ({ { "a", integer (3) } }) },
        DecodeCase{ "repeated_key_keeps_last",
                    { 0x82, 0xA1, 'n', 0x01, 0xA1, 'n', 0x02 },
                    MsgValue::makeMap ({ { "n", integer (2) } }) },
        DecodeCase{ "bytes_after_value_ignored", { 0x01, 0xC1, 0xCA }, integer (1) }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST (MsgpackDecoder, RefusesEveryUnsupportedTypeByte)
{
    // Everything outside the subset: 0xC1, bin, ext, floats, uint 64, signed ints, fixext,
    // array 32, map 32. Each is followed by enough bytes to be complete in real MessagePack.
    const std::set<int> supported{
        0xC0, 0xC2, 0xC3, 0xCC, 0xCD, 0xCE, 0xD9, 0xDA, 0xDB, 0xDC, 0xDE
    };
    // 0xC0..0xDF is the whole block of type bytes between fixstr and negative fixint. The set
    // lists the eleven bytes of that block that the decoder supports.
    for (int b = 0xC0; b < 0xE0; ++b)
    {
        if (supported.count (b) != 0)
            continue;
        SCOPED_TRACE (b);
        Bytes bytes (17, 0);
        bytes[0] = static_cast<unsigned char> (b);
        bool ok = true;
        // On a refused type the value returned is nil, not a partly read one.
        EXPECT_TRUE (decode (bytes, ok).isNil());
        EXPECT_FALSE (ok);
    }
}

// The first pair is valid. The float32 value in the second pair fails the whole map, not just that
// pair.
TEST (MsgpackDecoder, UnsupportedValueInsideAMapFailsTheWhole)
{
    bool ok = true;
    decode (
        MsgpackWriter().mapHeader (2).text ("a").integer (1).text ("gain").float32 (0.5f).bytes(),
        ok);
    EXPECT_FALSE (ok);
}

TEST (MsgpackDecoder, ValuesCutShortFail)
{
    const std::vector<Bytes> cases{
        {},                                    // no type byte at all
        { 0xCC },                              // uint 8 without its byte
        { 0xCE, 0x00, 0x01 },                  // uint 32 with two of four bytes
        { 0xD9 },                              // str 8 without its length
        { 0xDA, 0x00 },                        // str 16 with half its length
        { 0xDB, 0x7F, 0xFF, 0xFF, 0xFF, 'x' }, // 2 GiB text with one byte
        { 0x93, 0x01, 0x02 },                  // array of three with two
        { 0xDC, 0xFF, 0xFF, 0xC0 },            // array 16 of 65535 with one
        { 0x81, 0xA1, 'k' },                   // map pair without its value
        { 0xDE, 0xFF, 0xFF },                  // map 16 of 65535 with none
    };
    for (const auto& bytes : cases)
    {
        SCOPED_TRACE (::testing::PrintToString (bytes));
        bool ok = true;
        decode (bytes, ok);
        EXPECT_FALSE (ok);
    }
}

// A fixstr of four with two bytes returns "ab" followed by a zero, three bytes in all, while ok is
// false. Unlike a refused type, a cut-short text can come back partly filled.
TEST (MsgpackDecoder, TextCutShortKeepsItsBytesAndAZero)
{
    bool ok = true;
    EXPECT_EQ (decode ({ 0xA4, 'a', 'b' }, ok), text (std::string ("ab\0", 3)));
    EXPECT_FALSE (ok);
}

// A null pointer with a nonzero size is treated as no input: the result is nil and ok is false.
TEST (MsgpackDecoder, NullDataIsEmpty)
{
    bool ok = true;
    EXPECT_TRUE (decodeMsgpack (nullptr, 5, ok).isNil());
    EXPECT_FALSE (ok);
}

// ---- Nesting ---------------------------------------------------------------------------------

Bytes nested (int depth, bool maps)
{
    // Each container holds exactly one child, and the innermost value is the integer 7. For
    // example, depth 2 without maps gives 0x91 0x91 0x07. Maps use the key "k".
    MsgpackWriter writer;
    for (int i = 0; i < depth; ++i)
    {
        if (maps)
            writer.mapHeader (1).text ("k");
        else
            writer.arrayHeader (1);
    }
    return writer.integer (7).bytes();
}

// Follows the first element or first pair down to the leaf. The integer 7 counts 0, so nested (n,
// …) measures n.
int depthOf (const MsgValue& value)
{
    if (value.isArray() && !value.array.empty())
        return 1 + depthOf (value.array.front());
    if (value.isMap() && !value.map.empty())
        return 1 + depthOf (value.map.begin()->second);
    return 0;
}

// Exactly kMaxMsgpackDepth containers must decode and keep their full depth.
TEST (MsgpackDecoder, AcceptsNestingUpToTheCap)
{
    for (bool maps : { false, true })
    {
        SCOPED_TRACE (maps ? "maps" : "arrays");
        bool ok = false;
        const auto value = decode (nested (kMaxMsgpackDepth, maps), ok);
        EXPECT_TRUE (ok);
        EXPECT_EQ (depthOf (value), kMaxMsgpackDepth);
    }
}

TEST (MsgpackDecoder, RefusesNestingBeyondTheCap)
{
    // One level over the cap fails, and so does input that would exhaust the stack if the
    // decoder recursed once per level without a limit.
    for (int depth : { kMaxMsgpackDepth + 1, 2'000'000 })
    {
        for (bool maps : { false, true })
        {
            SCOPED_TRACE (::testing::Message() << depth << (maps ? " maps" : " arrays"));
            bool ok = true;
            decode (nested (depth, maps), ok);
            EXPECT_FALSE (ok);
        }
    }
}

// Each round adds an array and a map, so the limit must apply to their combined count rather than
// to each kind separately.
TEST (MsgpackDecoder, MixedNestingCountsBothKinds)
{
    MsgpackWriter writer;
    for (int i = 0; i < kMaxMsgpackDepth / 2; ++i)
        writer.arrayHeader (1).mapHeader (1).text ("k");
    writer.arrayHeader (1).nil(); // one container too many
    bool ok = true;
    decode (writer.bytes(), ok);
    EXPECT_FALSE (ok);
}

// ---- The value type --------------------------------------------------------------------------

TEST (MsgValue, MoveLeavesTheSourceEmpty)
{
    // The fields outside the map kind are also filled, to check that a move resets every field and
    // not only the active one.
    auto source = MsgValue::makeMap ({ { "a", integer (1) } });
    source.text = "stray";
    source.integer = 5;
    source.boolean = true;
    source.array.push_back (integer (2));

    // Both move assignment and move construction are checked. The target keeps the stray integer
    // 5, so every field moves, and the source ends equal to a default MsgValue.
    MsgValue target;
    target = std::move (source);
    EXPECT_TRUE (target.isMap());
    EXPECT_EQ (target.integer, 5);
    EXPECT_EQ (source, MsgValue()); // NOLINT(bugprone-use-after-move): that is the point

    MsgValue constructed (std::move (target));
    EXPECT_TRUE (constructed.isMap());
    EXPECT_EQ (target, MsgValue()); // NOLINT(bugprone-use-after-move)
}

// find returns nullptr for a missing key. It also returns nullptr for a non-map value, even a text
// equal to the key.
TEST (MsgValue, FindLooksOnlyIntoMaps)
{
    const auto map = MsgValue::makeMap ({ { "name", text ("x") } });
    ASSERT_NE (map.find ("name"), nullptr);
    EXPECT_EQ (map.find ("name")->text, "x");
    EXPECT_EQ (map.find ("other"), nullptr);
    EXPECT_EQ (text ("name").find ("name"), nullptr);
}

} // namespace
