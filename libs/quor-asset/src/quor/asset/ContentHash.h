#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

// The library's content hash: 64-bit FNV-1a with the prime 0x100000001B3 and the offset basis
// 0x14650FB0739D0383. That basis is not the published one (0xCBF29CE484222325); ids and file
// names already stored in existing libraries depend on it, so it must never change. Printed as
// sixteen lower-case hexadecimal digits; files that name the algorithm write "fnv1a64".
namespace quor::asset
{

inline constexpr std::uint64_t kContentHashBasis = 0x14650FB0739D0383ull;
inline constexpr std::uint64_t kContentHashPrime = 0x100000001B3ull;

// Folds bytes into a running hash; start from kContentHashBasis.
constexpr std::uint64_t foldContentHash (std::uint64_t hash, std::string_view bytes)
{
    for (const char byte : bytes)
        hash = (hash ^ static_cast<unsigned char> (byte)) * kContentHashPrime;
    return hash;
}

// Sixteen lower-case hexadecimal digits, most significant first.
std::string hashText (std::uint64_t hash);

// The hash text of a byte sequence.
std::string contentHash (std::string_view bytes);

// The hash text of a file's whole content, read in 4096-byte blocks; empty when the file cannot
// be opened. An error in the middle ends the loop with the hash of what was read.
std::string fileHash (const std::filesystem::path& file);

} // namespace quor::asset
