#include "quor/import/MsgpackDecoder.h"

#include <algorithm>

namespace quor::import
{
namespace
{

// Reading past the end clears ok and yields zeros, so every caller can read on unchecked and
// look at ok once.
struct Cursor
{
    const unsigned char* data = nullptr;
    size_t size = 0;
    size_t pos = 0;
    bool ok = true;

    size_t remaining() const { return pos < size ? size - pos : 0; }

    uint8_t byte()
    {
        if (pos >= size)
        {
            ok = false;
            return 0;
        }
        return data[pos++];
    }

    // A big-endian unsigned number of the given width.
    uint32_t bigEndian (int bytes)
    {
        uint32_t value = 0;
        for (int i = 0; i < bytes; ++i)
            value = (value << 8) | byte();
        return value;
    }
};

MsgValue decodeValue (Cursor& in, int depth);

MsgValue readText (Cursor& in, uint32_t length)
{
    auto value = MsgValue::makeText ({});
    const auto available = std::min<size_t> (length, in.remaining());
    value.text.assign (reinterpret_cast<const char*> (in.data + in.pos), available);
    in.pos += available;

    if (available < length)
    {
        // Cut short: the text keeps what was there and a zero byte marks the cut.
        value.text.push_back ('\0');
        in.ok = false;
    }
    return value;
}

MsgValue readArray (Cursor& in, uint32_t count, int depth)
{
    auto value = MsgValue::makeArray();
    // Every element takes at least one byte, so more than that many cannot follow.
    value.array.reserve (std::min<size_t> (count, in.remaining()));

    for (uint32_t i = 0; i < count && in.ok; ++i)
        value.array.push_back (decodeValue (in, depth + 1));
    return value;
}

MsgValue readMap (Cursor& in, uint32_t count, int depth)
{
    auto value = MsgValue::makeMap();

    for (uint32_t i = 0; i < count && in.ok; ++i)
    {
        auto key = decodeValue (in, depth + 1);
        auto element = decodeValue (in, depth + 1);
        // Only text keys are kept; a repeated key keeps the last value.
        if (key.isText())
            value.map.insert_or_assign (std::move (key.text), std::move (element));
    }
    return value;
}

MsgValue readContainer (Cursor& in, bool isMap, uint32_t count, int depth)
{
    if (depth >= kMaxMsgpackDepth)
    {
        in.ok = false;
        return {};
    }
    return isMap ? readMap (in, count, depth) : readArray (in, count, depth);
}

MsgValue decodeValue (Cursor& in, int depth)
{
    if (!in.ok)
        return {};

    const uint8_t b = in.byte();
    if (!in.ok)
        return {};

    if (b <= 0x7F)
        return MsgValue::makeInteger (b);
    if (b >= 0xE0)
        return MsgValue::makeInteger (static_cast<int8_t> (b));
    if (b >= 0x80 && b <= 0x8F)
        return readContainer (in, true, b & 0x0F, depth);
    if (b >= 0x90 && b <= 0x9F)
        return readContainer (in, false, b & 0x0F, depth);
    if (b >= 0xA0 && b <= 0xBF)
        return readText (in, b & 0x1F);

    switch (b)
    {
        case 0xC0:
            return {};
        case 0xC2:
            return MsgValue::makeBoolean (false);
        case 0xC3:
            return MsgValue::makeBoolean (true);
        case 0xCC:
            return MsgValue::makeInteger (in.bigEndian (1));
        case 0xCD:
            return MsgValue::makeInteger (in.bigEndian (2));
        case 0xCE:
            return MsgValue::makeInteger (in.bigEndian (4));
        case 0xD9:
            return readText (in, in.bigEndian (1));
        case 0xDA:
            return readText (in, in.bigEndian (2));
        case 0xDB:
            return readText (in, in.bigEndian (4));
        case 0xDC:
            return readContainer (in, false, in.bigEndian (2), depth);
        case 0xDE:
            return readContainer (in, true, in.bigEndian (2), depth);
        default:
            in.ok = false;
            return {};
    }
}

} // namespace

MsgValue decodeMsgpack (const unsigned char* data, size_t length, bool& ok)
{
    Cursor in{ data, data == nullptr ? 0 : length };
    auto value = decodeValue (in, 0);
    ok = in.ok;
    return value;
}

} // namespace quor::import
