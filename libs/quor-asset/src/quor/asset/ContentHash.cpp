/*
 * Prints and computes the library's content hash for strings and for files. fileHash folds the
 * file block by block into the same running hash that contentHash uses for a whole string, so a
 * file and its bytes give equal text.
 */
#include "quor/asset/ContentHash.h"

#include <array>
#include <fstream>

namespace quor::asset
{

std::string hashText (std::uint64_t hash)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string text (16, '0');
    // Digits are filled from the last position while four bits are shifted off each time, so 0x1F
    // prints as "000000000000001f".
    for (int i = 15; i >= 0; --i, hash >>= 4)
        text[static_cast<std::size_t> (i)] = digits[hash & 15u];
    return text;
}

std::string contentHash (std::string_view bytes)
{
    return hashText (foldContentHash (kContentHashBasis, bytes));
}

std::string fileHash (const std::filesystem::path& file)
{
    std::ifstream in (file, std::ios::binary);
    if (!in.is_open() || !in.good())
        return {};

    std::array<char, 4096> buffer{};
    auto hash = kContentHashBasis;
    while (true)
    {
        in.read (buffer.data(), static_cast<std::streamsize> (buffer.size()));
        const auto count = static_cast<std::size_t> (in.gcount());
        // The bytes of the final short read are folded before the eof check, so the file's tail is
        // always counted.
        hash = foldContentHash (hash, std::string_view (buffer.data(), count));
        if (in.eof() || in.fail())
            break;
    }
    return hashText (hash);
}

} // namespace quor::asset
