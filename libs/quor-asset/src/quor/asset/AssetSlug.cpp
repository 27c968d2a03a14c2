/*
 * Builds the plug-in key byte by byte with ASCII-only tests, so the result does not depend on the
 * C locale. Runs of other bytes are folded into single dashes.
 */
#include "quor/asset/AssetSlug.h"

namespace quor::asset
{
namespace
{
bool isAsciiAlnum (unsigned char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

char asciiLower (unsigned char c)
{
    return static_cast<char> (c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
}
} // namespace

std::string slugOf (std::string_view text)
{
    std::string slug;
    slug.reserve (text.size());
    for (const char byte : text)
    {
        const auto c = static_cast<unsigned char> (byte);
        if (isAsciiAlnum (c))
            slug += asciiLower (c);
        else if (!slug.empty() && slug.back() != '-')
            slug += '-';
    }
    while (!slug.empty() && slug.back() == '-')
        slug.pop_back();
    return slug;
}

std::string assetSlug (std::string_view vendor, std::string_view product)
{
    return slugOf (vendor) + "__" + slugOf (product);
}

} // namespace quor::asset
