/*
 * Builds a random identifier by walking a fixed pattern, replacing each x and y with a random
 * digit and copying every other character, including the fixed "4", as it is.
 */
#include "quor/core/Identifier.h"

#include <random>
#include <string_view>

namespace quor::core
{

std::string generateIdentifier()
{
    static constexpr std::string_view pattern = "xxxxxxxx-xxxx-4xxx-yxxx-xxxxxxxxxxxx";
    static constexpr std::string_view hexDigits = "0123456789abcdef";

    std::random_device device ("/dev/urandom");
    std::string id;
    id.reserve (pattern.size());

    for (const char c : pattern)
    {
        // The low four bits pick any of the 16 digits; for y, two bits added to 8 give indexes 8
        // to 11, so "8", "9", "a" or "b".
        if (c == 'x')
            id += hexDigits[device() & 15u];
        else if (c == 'y')
            id += hexDigits[8 + (device() & 3u)];
        else
            id += c;
    }
    return id;
}

} // namespace quor::core
