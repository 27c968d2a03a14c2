#include "quor/core/LogText.h"

#include <cstdint>

namespace quor::core
{
namespace
{

// The length of the valid UTF-8 sequence at the start of `text` and its code point; length 0
// when the first byte starts no valid sequence (a stray continuation byte, an overlong form, a
// surrogate, a value past U+10FFFF or a sequence cut short).
struct Decoded
{
    std::size_t length = 0;
    char32_t codePoint = 0;
};

// What the first byte of a multi-byte sequence says: the sequence's length, the value bits it
// carries and the smallest code point that needs this length (anything below is overlong).
struct LeadByte
{
    std::size_t length = 0; // 0: the byte starts no sequence
    char32_t bits = 0;
    char32_t smallest = 0;
};

LeadByte leadByte (std::uint8_t lead)
{
    if ((lead & 0xe0) == 0xc0)
        return { 2, static_cast<char32_t> (lead & 0x1f), 0x80 };
    if ((lead & 0xf0) == 0xe0)
        return { 3, static_cast<char32_t> (lead & 0x0f), 0x800 };
    if ((lead & 0xf8) == 0xf0)
        return { 4, static_cast<char32_t> (lead & 0x07), 0x10000 };
    return {};
}

Decoded decodeOne (std::string_view text)
{
    const auto byte = [&] (std::size_t i) { return static_cast<std::uint8_t> (text[i]); };
    if (byte (0) < 0x80)
        return { 1, byte (0) };

    const auto lead = leadByte (byte (0));
    if (lead.length == 0 || text.size() < lead.length)
        return {};
    char32_t value = lead.bits;
    for (std::size_t i = 1; i < lead.length; ++i)
    {
        if ((byte (i) & 0xc0) != 0x80)
            return {};
        value = (value << 6) | (byte (i) & 0x3f);
    }
    const bool surrogate = value >= 0xd800 && value <= 0xdfff;
    if (value < lead.smallest || surrogate || value > 0x10ffff)
        return {};
    return { lead.length, value };
}

bool needsEscape (char32_t c)
{
    return c < 0x20 || c == 0x7f || (c >= 0x80 && c <= 0x9f) || c == 0x2028 || c == 0x2029;
}

std::string hex (unsigned value, int digits)
{
    static const char* const kDigits = "0123456789abcdef";
    std::string out (static_cast<std::size_t> (digits), '0');
    for (int i = digits - 1; i >= 0; --i, value >>= 4)
        out[static_cast<std::size_t> (i)] = kDigits[value & 0xf];
    return out;
}

std::string escaped (char32_t c)
{
    switch (c)
    {
        case '\n':
            return "\\n";
        case '\r':
            return "\\r";
        case '\t':
            return "\\t";
        default:
            break;
    }
    return c < 0x80 ? "\\x" + hex (c, 2) : "\\u" + hex (c, 4);
}

} // namespace

std::string logSafeText (std::string_view text, std::size_t maxCharacters)
{
    std::string out;
    out.reserve (text.size() < maxCharacters ? text.size() : maxCharacters);
    std::size_t at = 0;
    for (std::size_t shown = 0; at < text.size() && shown < maxCharacters; ++shown)
    {
        const auto one = decodeOne (text.substr (at));
        if (one.length == 0)
            out += "\\x" + hex (static_cast<std::uint8_t> (text[at]), 2);
        else if (needsEscape (one.codePoint))
            out += escaped (one.codePoint);
        else
            out.append (text.substr (at, one.length));
        at += one.length == 0 ? 1 : one.length;
    }
    if (at < text.size())
        out += "\xe2\x80\xa6 (" + std::to_string (text.size()) + " bytes)";
    return out;
}

} // namespace quor::core
