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

// The bidirectional embeddings, overrides and isolates: invisible in a window, and in a terminal
// they turn the rest of the line around, so a name holding one could disguise what a line says.
bool isDirectionControl (char32_t c)
{
    return (c >= 0x202a && c <= 0x202e) || (c >= 0x2066 && c <= 0x2069);
}

bool needsEscape (char32_t c)
{
    return c < 0x20 || c == 0x7f || (c >= 0x80 && c <= 0x9f) || c == 0x2028 || c == 0x2029 ||
           isDirectionControl (c);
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

// Walks the text one shown unit at a time: a character as it is, a control character's escape,
// or an invalid byte's escape. `take` gets each unit's text and the number of characters it
// shows, and returns false to stop there; the result is how many bytes of `text` were taken.
template <typename Take>
std::size_t forEachShown (std::string_view text, Take&& take)
{
    std::size_t at = 0;
    while (at < text.size())
    {
        const auto one = decodeOne (text.substr (at));
        bool more = true;
        if (one.length == 0)
            more = take ("\\x" + hex (static_cast<std::uint8_t> (text[at]), 2), std::size_t{ 4 });
        else if (needsEscape (one.codePoint))
        {
            const auto escape = escaped (one.codePoint);
            more = take (escape, escape.size());
        }
        else
            more = take (std::string (text.substr (at, one.length)), std::size_t{ 1 });
        if (!more)
            break;
        at += one.length == 0 ? 1 : one.length;
    }
    return at;
}

const std::string kEllipsis = "\xe2\x80\xa6";

} // namespace

std::string logSafeText (std::string_view text, std::size_t maxCharacters)
{
    std::string out;
    out.reserve (text.size() < maxCharacters ? text.size() : maxCharacters);
    std::size_t units = 0;
    const auto taken = forEachShown (text,
                                     [&] (const std::string& unit, std::size_t)
                                     {
                                         if (units == maxCharacters)
                                             return false;
                                         out += unit;
                                         ++units;
                                         return true;
                                     });
    if (taken < text.size())
        out += kEllipsis + " (" + std::to_string (text.size()) + " bytes)";
    return out;
}

std::string shownText (std::string_view text, std::size_t maxShown)
{
    std::string out;
    std::size_t shown = 0;
    std::size_t fitting = 0; // bytes of `out` that leave room for the ellipsis
    const auto taken = forEachShown (text,
                                     [&] (const std::string& unit, std::size_t characters)
                                     {
                                         if (shown + characters > maxShown)
                                             return false;
                                         out += unit;
                                         shown += characters;
                                         if (shown < maxShown)
                                             fitting = out.size();
                                         return true;
                                     });
    if (taken == text.size())
        return out;
    if (maxShown == 0)
        return {};
    out.resize (fitting);
    return out + kEllipsis;
}

} // namespace quor::core
