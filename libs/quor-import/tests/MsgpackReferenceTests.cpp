// Checks our decoder against msgpack-cxx (used only here) on random values: both decode the
// same bytes, and the trees must agree wherever ours supports the types; where the value holds
// a type outside our subset, or the bytes are cut short, ours must report failure.
#include "quor/import/MsgpackDecoder.h"

#include <gtest/gtest.h>
#include <msgpack.hpp>

#include <map>
#include <random>
#include <string>

using namespace quor::import;

namespace
{

class RandomMsgpack
{
public:
    RandomMsgpack (uint32_t seed, bool withUnsupported)
        : random_ (seed)
        , withUnsupported_ (withUnsupported)
    {
    }

    std::string encode()
    {
        msgpack::sbuffer buffer;
        msgpack::packer<msgpack::sbuffer> packer (buffer);
        value_ (packer, 0);
        return std::string (buffer.data(), buffer.size());
    }

    // Whether the last encode() wrote a form outside our subset.
    bool wroteUnsupported() const { return wroteUnsupported_; }

private:
    int below (int n) { return std::uniform_int_distribution<int> (0, n - 1) (random_); }

    template <typename T>
    T between (T low, T high)
    {
        return std::uniform_int_distribution<T> (low, high) (random_);
    }

    std::string text_ (size_t length)
    {
        std::string s (length, '\0');
        for (auto& c : s)
            c = static_cast<char> (random_());
        return s;
    }

    size_t textLength_()
    {
        switch (below (60))
        {
            case 0:
            case 1:
            case 2:
            case 3:
            case 4:
            case 5:
                return between<size_t> (32, 300); // str 8 and str 16
            case 6:
                return between<size_t> (65536, 66000); // str 32
            default:
                return between<size_t> (0, 31);
        }
    }

    uint32_t count_()
    {
        return below (8) == 0 ? between<uint32_t> (16, 40) : between<uint32_t> (0, 15);
    }

    void integer_ (msgpack::packer<msgpack::sbuffer>& p)
    {
        switch (below (7))
        {
            case 0:
                p.pack_uint32 (between<uint32_t> (0, 127)); // positive fixint
                break;
            case 1:
                p.pack_int8 (static_cast<int8_t> (between<int> (-32, -1))); // negative fixint
                break;
            case 2:
                p.pack_fix_uint8 (between<uint8_t> (0, 255));
                break;
            case 3:
                p.pack_fix_uint16 (between<uint16_t> (0, 65535));
                break;
            case 4:
                p.pack_fix_uint32 (between<uint32_t> (0, 0xFFFFFFFFu));
                break;
            default:
                p.pack_uint32 (between<uint32_t> (0, 0xFFFFFFFFu)); // the shortest form
                break;
        }
    }

    // Types our decoder refuses: floats, 64-bit and signed integers, bin, ext.
    void unsupported_ (msgpack::packer<msgpack::sbuffer>& p)
    {
        wroteUnsupported_ = true;
        switch (below (6))
        {
            case 0:
                p.pack_float (0.25f);
                break;
            case 1:
                p.pack_double (-1.5);
                break;
            case 2:
                p.pack_fix_uint64 (between<uint64_t> (0, ~0ull));
                break;
            case 3:
                p.pack_fix_int8 (static_cast<int8_t> (between<int> (-128, 127)));
                break;
            case 4:
                p.pack_bin (3).pack_bin_body ("abc", 3);
                break;
            default:
                p.pack_ext (2, 7).pack_ext_body ("xy", 2);
                break;
        }
    }

    void key_ (msgpack::packer<msgpack::sbuffer>& p)
    {
        // A small alphabet so keys repeat (the last value must win); now and then a key that
        // is not a text (the pair must be dropped).
        if (below (6) == 0)
        {
            integer_ (p);
            return;
        }
        const std::string key (1 + below (2), static_cast<char> ('a' + below (4)));
        p.pack_str (static_cast<uint32_t> (key.size())).pack_str_body (key.data(), key.size());
    }

    void value_ (msgpack::packer<msgpack::sbuffer>& p, int depth)
    {
        const int kinds = depth < 6 ? 7 : 5;
        if (withUnsupported_ && below (40) == 0)
            return unsupported_ (p);

        switch (below (kinds))
        {
            case 0:
                p.pack_nil();
                return;
            case 1:
                below (2) == 0 ? p.pack_true() : p.pack_false();
                return;
            case 2:
            case 3:
                integer_ (p);
                return;
            case 4:
            {
                const auto s = text_ (textLength_());
                p.pack_str (static_cast<uint32_t> (s.size())).pack_str_body (s.data(), s.size());
                return;
            }
            case 5:
            {
                const auto n = count_();
                p.pack_array (n);
                for (uint32_t i = 0; i < n; ++i)
                    value_ (p, depth + 1);
                return;
            }
            default:
            {
                const auto n = count_();
                p.pack_map (n);
                for (uint32_t i = 0; i < n; ++i)
                {
                    key_ (p);
                    value_ (p, depth + 1);
                }
                return;
            }
        }
    }

    std::mt19937 random_;
    bool withUnsupported_;
    bool wroteUnsupported_ = false;
};

// The reference sizes its buffers from the counts in the input, so it is held to counts that
// the input could hold at all (each element takes at least one byte); anything larger cannot
// decode and is refused either way.
msgpack::object_handle referenceUnpack (const std::string& bytes, std::size_t& offset)
{
    const auto n = static_cast<std::size_t> (bytes.size());
    const msgpack::unpack_limit limit (n, n, n, n, n);
    return msgpack::unpack (bytes.data(), bytes.size(), offset, nullptr, nullptr, limit);
}

void expectSame (const msgpack::object& ref, const MsgValue& ours);

void expectSameMap (const msgpack::object& ref, const MsgValue& ours)
{
    ASSERT_TRUE (ours.isMap());
    // The reference keeps every pair; ours keeps text keys only, the last value per key.
    std::map<std::string, const msgpack::object*> expected;
    for (uint32_t i = 0; i < ref.via.map.size; ++i)
    {
        const auto& kv = ref.via.map.ptr[i];
        if (kv.key.type == msgpack::type::STR)
            expected[std::string (kv.key.via.str.ptr, kv.key.via.str.size)] = &kv.val;
    }
    ASSERT_EQ (ours.map.size(), expected.size());
    for (const auto& [key, value] : expected)
    {
        const auto* found = ours.find (key);
        ASSERT_NE (found, nullptr) << key;
        expectSame (*value, *found);
    }
}

void expectSame (const msgpack::object& ref, const MsgValue& ours)
{
    switch (ref.type)
    {
        case msgpack::type::NIL:
            EXPECT_TRUE (ours.isNil());
            return;
        case msgpack::type::BOOLEAN:
            ASSERT_TRUE (ours.isBoolean());
            EXPECT_EQ (ours.boolean, ref.via.boolean);
            return;
        case msgpack::type::POSITIVE_INTEGER:
            ASSERT_TRUE (ours.isInteger());
            EXPECT_EQ (ours.integer, static_cast<int64_t> (ref.via.u64));
            return;
        case msgpack::type::NEGATIVE_INTEGER:
            ASSERT_TRUE (ours.isInteger());
            EXPECT_EQ (ours.integer, ref.via.i64);
            return;
        case msgpack::type::STR:
            ASSERT_TRUE (ours.isText());
            EXPECT_EQ (ours.text, std::string (ref.via.str.ptr, ref.via.str.size));
            return;
        case msgpack::type::ARRAY:
            ASSERT_TRUE (ours.isArray());
            ASSERT_EQ (ours.array.size(), ref.via.array.size);
            for (uint32_t i = 0; i < ref.via.array.size; ++i)
                expectSame (ref.via.array.ptr[i], ours.array[i]);
            return;
        case msgpack::type::MAP:
            expectSameMap (ref, ours);
            return;
        default:
            FAIL() << "reference type " << ref.type << " should not decode";
    }
}

// Compares both decoders on bytes; returns false when the reference could not decode them.
// The reference object does not tell which byte form a value came in, so the caller says
// whether the bytes hold only forms of our subset.
bool compareOn (const std::string& bytes, bool onlySupportedForms)
{
    bool ok = false;
    const auto ours =
        decodeMsgpack (reinterpret_cast<const unsigned char*> (bytes.data()), bytes.size(), ok);

    msgpack::object_handle reference;
    try
    {
        std::size_t offset = 0;
        reference = referenceUnpack (bytes, offset);
        EXPECT_EQ (offset, bytes.size()) << "the generator wrote one whole value";
    }
    catch (const std::exception&)
    {
        EXPECT_FALSE (ok) << "the reference refused bytes that we accepted";
        return false;
    }

    EXPECT_EQ (ok, onlySupportedForms);
    if (ok)
        expectSame (reference.get(), ours);
    return true;
}

constexpr uint32_t kRounds = 400;

TEST (MsgpackReference, AgreesOnRandomValuesOfTheSubset)
{
    for (uint32_t seed = 1; seed <= kRounds; ++seed)
    {
        SCOPED_TRACE (::testing::Message() << "seed " << seed);
        const auto bytes = RandomMsgpack (seed, false).encode();
        ASSERT_TRUE (compareOn (bytes, true));
        if (::testing::Test::HasFailure())
            return;
    }
}

TEST (MsgpackReference, RefusesRandomValuesHoldingOtherTypes)
{
    int refused = 0;
    for (uint32_t seed = 1; seed <= kRounds; ++seed)
    {
        SCOPED_TRACE (::testing::Message() << "seed " << seed);
        RandomMsgpack generator (seed, true);
        const auto bytes = generator.encode();
        ASSERT_TRUE (compareOn (bytes, !generator.wroteUnsupported()));
        refused += generator.wroteUnsupported() ? 1 : 0;
        if (::testing::Test::HasFailure())
            return;
    }
    EXPECT_GT (refused, 0) << "the generator never produced an unsupported type";
}

TEST (MsgpackReference, BothFailOnEveryCutOfARandomValue)
{
    std::mt19937 random (99);
    for (uint32_t seed = 1; seed <= kRounds / 4; ++seed)
    {
        SCOPED_TRACE (::testing::Message() << "seed " << seed);
        const auto bytes = RandomMsgpack (seed, false).encode();
        // MessagePack is self-delimiting: no proper prefix of a value is a whole value.
        for (int i = 0; i < 8 && bytes.size() > 1; ++i)
        {
            const auto cut = std::uniform_int_distribution<size_t> (0, bytes.size() - 1) (random);
            EXPECT_FALSE (compareOn (bytes.substr (0, cut), true)) << "cut at " << cut;
            bool ok = true;
            decodeMsgpack (reinterpret_cast<const unsigned char*> (bytes.data()), cut, ok);
            EXPECT_FALSE (ok) << "cut at " << cut;
        }
        if (::testing::Test::HasFailure())
            return;
    }
}

TEST (MsgpackReference, AgreesOnRandomBytes)
{
    // Unstructured input. Whatever ours accepts, the reference must decode to the same value;
    // whatever the reference refuses, ours must refuse. (Ours also refuses forms outside its
    // subset that the reference reads, which the other tests cover.)
    std::mt19937 random (7);
    int bothDecoded = 0;
    for (int round = 0; round < 20000; ++round)
    {
        std::string bytes (std::uniform_int_distribution<size_t> (0, 24) (random), '\0');
        for (auto& c : bytes)
            c = static_cast<char> (random());
        SCOPED_TRACE (::testing::PrintToString (bytes));

        bool ok = false;
        const auto ours =
            decodeMsgpack (reinterpret_cast<const unsigned char*> (bytes.data()), bytes.size(), ok);
        try
        {
            std::size_t offset = 0; // bytes after the value are allowed, as in ours
            const auto reference = referenceUnpack (bytes, offset);
            if (ok)
            {
                ++bothDecoded;
                expectSame (reference.get(), ours);
            }
        }
        catch (const std::exception&)
        {
            EXPECT_FALSE (ok);
        }
        if (::testing::Test::HasFailure())
            return;
    }
    EXPECT_GT (bothDecoded, 1000);
}

} // namespace
