/*
 * Finds one chunk of an in-memory NIKS container by walking its chunk headers from offset 12. For
 * the MessagePack chunks it decodes the value that follows the 4-byte version, and for PCHK it
 * copies the raw bytes. The public readers only pick the chunk id. The file forms read the whole
 * file through readFromFile and then run the matching byte form. Every path clears ok before doing
 * any work, so an early return always reports failure.
 */
#include "quor/import/NksReader.h"

#include "quor/import/MsgpackDecoder.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

namespace quor::import
{
namespace
{

constexpr size_t kHeaderSize = 12;     // "RIFF", container size, "NIKS"
constexpr size_t kMinimumSize = 20;    // the header and one chunk header
constexpr size_t kChunkHeaderSize = 8; // id and size
// Kept 64-bit so it compares directly with the 64-bit chunk size in findChunk.
constexpr uint64_t kVersionSize = 4;

struct ChunkData
{
    const unsigned char* data;
    size_t size; // includes the 4-byte version
};

uint32_t littleEndian32 (const unsigned char* p)
{
    return static_cast<uint32_t> (p[0]) | (static_cast<uint32_t> (p[1]) << 8) |
           (static_cast<uint32_t> (p[2]) << 16) | (static_cast<uint32_t> (p[3]) << 24);
}

// Only bytes 0–3 and 8–11 are checked; the container size at bytes 4–7 is not used, and chunk
// bounds come from the actual data length instead.
bool isNiksContainer (const unsigned char* data, size_t length)
{
    return data != nullptr && length >= kMinimumSize && std::memcmp (data, "RIFF", 4) == 0 &&
           std::memcmp (data + 8, "NIKS", 4) == 0;
}

// Walks the chunk headers without copying. All offsets are 64-bit so that a size near 4 GiB
// can never wrap around and pass the bounds check, whatever the width of size_t.
std::optional<ChunkData> findChunk (const unsigned char* data, size_t length, const char* id)
{
    if (!isNiksContainer (data, length))
        return std::nullopt;

    const uint64_t end = length;
    uint64_t p = kHeaderSize;
    // The walk stops once fewer than 8 bytes remain for a chunk header, so trailing bytes are
    // ignored.
    while (p + kChunkHeaderSize <= end)
    {
        const uint64_t size = littleEndian32 (data + p + 4);
        const uint64_t d = p + kChunkHeaderSize;
        // A chunk that runs past the end ends the whole search with nothing found, so a later
        // chunk with the wanted id is never reached.
        if (d + size > end)
            return std::nullopt;

        if (std::memcmp (data + p, id, 4) == 0)
        {
            // A matching chunk too short to hold its version gives nothing; the search does not go
            // on to a later chunk with the same id.
            if (size < kVersionSize)
                return std::nullopt;
            return ChunkData{ data + d, static_cast<size_t> (size) };
        }
        // Odd sizes skip one pad byte: a chunk at 12 with size 5 has its data at 20, and the next
        // header starts at 20 + 5 + 1 = 26.
        p = d + size + (size % 2);
    }
    return std::nullopt;
}

MsgValue readMsgpackChunk (const unsigned char* data, size_t length, const char* id, bool& ok)
{
    ok = false;
    const auto chunk = findChunk (data, length, id);
    if (!chunk)
        return {};
    // findChunk guarantees size >= 4, so this subtraction cannot underflow.
    return decodeMsgpack (chunk->data + kVersionSize, chunk->size - kVersionSize, ok);
}

// A file that cannot be read gives a default-constructed Result, which is nil or an empty chunk.
template <typename Result, typename Reader>
Result readFromFile (const std::filesystem::path& file, bool& ok, Reader reader)
{
    ok = false;
    std::vector<unsigned char> bytes;
    if (!readWholeFile (file, bytes))
        return {};
    return reader (bytes.data(), bytes.size(), ok);
}

} // namespace

MsgValue readNisiFromBytes (const unsigned char* data, size_t length, bool& ok)
{
    return readMsgpackChunk (data, length, "NISI", ok);
}

MsgValue readPlidFromBytes (const unsigned char* data, size_t length, bool& ok)
{
    return readMsgpackChunk (data, length, "PLID", ok);
}

MsgValue readNicaFromBytes (const unsigned char* data, size_t length, bool& ok)
{
    return readMsgpackChunk (data, length, "NICA", ok);
}

PchkChunk readPchkFromBytes (const unsigned char* data, size_t length, bool& ok)
{
    ok = false;
    const auto chunk = findChunk (data, length, "PCHK");
    if (!chunk)
        return {};

    PchkChunk result;
    // The bytes are copied out of the caller's buffer, so the returned chunk stays valid after
    // that buffer is freed.
    result.version = littleEndian32 (chunk->data);
    result.bytes.assign (chunk->data + kVersionSize, chunk->data + chunk->size);
    ok = true;
    return result;
}

MsgValue readNisiFromFile (const std::filesystem::path& file, bool& ok)
{
    return readFromFile<MsgValue> (file, ok, readNisiFromBytes);
}

MsgValue readPlidFromFile (const std::filesystem::path& file, bool& ok)
{
    return readFromFile<MsgValue> (file, ok, readPlidFromBytes);
}

MsgValue readNicaFromFile (const std::filesystem::path& file, bool& ok)
{
    return readFromFile<MsgValue> (file, ok, readNicaFromBytes);
}

PchkChunk readPchkFromFile (const std::filesystem::path& file, bool& ok)
{
    return readFromFile<PchkChunk> (file, ok, readPchkFromBytes);
}

} // namespace quor::import
